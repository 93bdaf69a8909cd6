/*
 * Renders the icon from shapes in a unit square, with y pointing down. Folder and Disc each give
 * the colour of one point; DrawIcon averages many such points per pixel into two separate layers,
 * derives blurred shadows from the layers' alpha, and stacks ground shadow, folder, disc shadow
 * and disc. Colours stay premultiplied through averaging and blending and are divided by alpha
 * only when the bytes are written. Line widths depend on the pixel size, so small icons are not
 * just scaled-down large ones.
 */
#include "tools/art/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace draw_art {
namespace {

struct Vec {
  double x, y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// Premultiplied colour with alpha, components 0..1.
struct Paint {
  double r = 0, g = 0, b = 0, a = 0;
};

// Takes channels as 0 to 255 and alpha as 0 to 1: white at alpha 0.5 becomes 0.5 in all four
// components.
Paint Solid(double r, double g, double b, double a = 1) { return {r / 255 * a, g / 255 * a, b / 255 * a, a}; }

Paint Over(Paint top, Paint under) {
  const double k = 1 - top.a;
  return {top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}

Paint Mix(Paint a, Paint b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// An S-curve from 0 at lo to 1 at hi, flat at both ends. lo may be the larger bound, which
// reverses the slope, as Disc does for its hub glow; equal bounds would divide by zero.
double Smooth(double lo, double hi, double v) {
  const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Signed distance to a closed polygon: negative inside.
double PolygonDistance(const std::vector<Vec>& poly, Vec p) {
  // d holds a squared distance until the return, so the loop needs no square root.
  double d = Dot(p - poly[0], p - poly[0]);
  double sign = 1;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i, ++i) {
    const Vec e = poly[j] - poly[i];
    const Vec w = p - poly[i];
    const double t = std::clamp(Dot(w, e) / Dot(e, e), 0.0, 1.0);
    const Vec b{w.x - e.x * t, w.y - e.y * t};
    d = std::min(d, Dot(b, b));
    const bool c1 = p.y >= poly[i].y;
    const bool c2 = p.y < poly[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    // Counts crossings: each edge that spans p's height and lies to one side of p flips the sign,
    // so an odd count leaves it negative, meaning inside. The half-open test on y keeps a vertex
    // shared by two edges from counting twice.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

// The folder is drawn inset and grown back by its corner radius, which rounds its corners.
const std::vector<Vec> kFolderBack = {{0.09, 0.20}, {0.10, 0.13}, {0.31, 0.12}, {0.36, 0.18},
                                      {0.82, 0.17}, {0.80, 0.77}, {0.10, 0.81}};
const std::vector<Vec> kPaper = {{0.15, 0.23}, {0.76, 0.20}, {0.75, 0.55}, {0.16, 0.56}};
const std::vector<Vec> kFolderFront = {{0.08, 0.36}, {0.85, 0.31}, {0.81, 0.79}, {0.11, 0.84}};
constexpr double kCorner = 0.025;

constexpr Vec kDiscCentre{0.69, 0.69};
constexpr double kDiscRadius = 0.28;
constexpr double kHubRadius = 0.095;
constexpr double kHoleRadius = 0.032;

// `pixel` is one pixel's size in icon units, for lines that must stay visible at 16 pixels.
Paint Folder(Vec p, double pixel) {
  // At 16 pixels the line is one pixel, 0.0625 units; at 128 pixels a pixel is only 0.0078, so
  // 0.012 applies.
  const double line = std::max(pixel, 0.012);
  Paint out;

  const double back = PolygonDistance(kFolderBack, p) - kCorner;
  if (back < 0) {
    const double shade = Smooth(0.1, 0.8, p.y);
    Paint fill = Mix(Solid(160, 184, 236), Solid(88, 128, 214), shade);
    if (back > -line) fill = Solid(52, 92, 186);
    out = Over(fill, out);
  }

  // No kCorner is taken off here, so the sheet keeps sharp corners. It must come after the back
  // and before the front, which covers its lower part.
  const double paper = PolygonDistance(kPaper, p);
  if (paper < 0) {
    Paint fill = Solid(250, 251, 253);
    if (paper > -line * 0.8) fill = Solid(170, 180, 200);
    out = Over(fill, out);
  }

  const double front = PolygonDistance(kFolderFront, p) - kCorner;
  if (front < 0) {
    // Pale at the top right, deepening towards the bottom left.
    const double depth = Smooth(0.1, 1.1, (p.y - 0.33) / 0.5 * 0.65 + (0.85 - p.x) / 0.77 * 0.6);
    Paint fill = Mix(Solid(205, 217, 243), Solid(62, 110, 208), depth);
    // A light line just below the front's top edge, where the light catches its fold.
    const Vec a = kFolderFront[0];
    const Vec b = kFolderFront[1];
    const double edge_y = a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x);
    if (std::abs(p.y - edge_y - 0.01 - line) < line * 0.6) fill = Mix(fill, Solid(255, 255, 255), 0.6);
    // The outline comes last so that it replaces both the gradient and the light line.
    if (front > -line) fill = Solid(44, 84, 178);
    out = Over(fill, out);
  }
  return out;
}

Paint Disc(Vec p, double pixel) {
  // Below 32 pixels the hole would be a smudge and a full-pixel rim would swallow the disc.
  const bool small = pixel > 1.0 / 32;
  // At 24 pixels the rim is 0.7 / 24 = 0.029 wide; a size of exactly 32 already counts as large
  // and gets the hole.
  const double line = small ? pixel * 0.7 : std::max(pixel, 0.012);
  const double hole = small ? 0 : kHoleRadius;
  const Vec d = p - kDiscCentre;
  const double r = std::sqrt(Dot(d, d));
  if (r > kDiscRadius || r < hole) return {};
  if (r > kDiscRadius - line) return Solid(128, 142, 168);
  if (r < kHubRadius) {
    if (!small && r < kHoleRadius + line) return Solid(40, 76, 160);
    const double glow = Smooth(kHubRadius, kHoleRadius, r);
    return Mix(Solid(61, 109, 207), Solid(104, 150, 230), glow * Smooth(-0.05, 0.05, -d.x - d.y));
  }
  if (r < kHubRadius + line * 0.8) return Solid(150, 170, 210);

  const double angle = std::atan2(d.y, d.x);
  const double radial = Smooth(kHubRadius, kDiscRadius, r);
  // Light catches the pits in bands that turn with the angle; two hues alternate around the disc.
  const double blue = std::pow(std::max(0.0, std::cos(2 * (angle - 0.5))), 3.0);
  // The cosine of twice the angle peaks at two opposite points of the disc, so each hue gets two
  // bands. Negative values are cut to 0 first, since the even power would turn them into extra
  // bands.
  const double cyan = std::pow(std::max(0.0, std::cos(2 * (angle + 0.75))), 4.0);
  Paint fill = Mix(Solid(246, 248, 251), Solid(222, 228, 238), radial);
  fill = Mix(fill, Solid(160, 192, 248), blue * (0.45 + 0.45 * radial));
  fill = Mix(fill, Solid(140, 228, 244), cyan * (0.4 + 0.45 * radial));
  return fill;
}

// `mask` (size x size) blurred by a Gaussian and moved by (shift_x, shift_y) pixels.
std::vector<double> BlurredMask(const std::vector<double>& mask, int size, double sigma, double shift_x,
                                double shift_y) {
  const int reach = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<double> kernel(static_cast<std::size_t>(2 * reach + 1));
  double total = 0;
  for (int i = -reach; i <= reach; ++i) {
    kernel[static_cast<std::size_t>(i + reach)] = std::exp(-(i * i) / (2 * sigma * sigma));
    total += kernel[static_cast<std::size_t>(i + reach)];
  }
  // With weights summing to 1, the inside of a large solid area keeps its value.
  for (double& k : kernel) k /= total;
  auto at = [&](const std::vector<double>& m, double x, double y) {
    // Bilinear, zero outside.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    double sum = 0;
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        const int xi = static_cast<int>(fx) + i;
        const int yi = static_cast<int>(fy) + j;
        if (xi < 0 || yi < 0 || xi >= size || yi >= size) continue;
        const double w = (i ? x - fx : 1 - (x - fx)) * (j ? y - fy : 1 - (y - fy));
        sum += w * m[static_cast<std::size_t>(yi) * static_cast<std::size_t>(size) + static_cast<std::size_t>(xi)];
      }
    }
    return sum;
  };
  // A Gaussian splits into a horizontal and a vertical pass, which costs 2 * (2 * reach + 1)
  // samples per pixel instead of the square of that width. The shift goes into the first pass
  // only; repeating it in the second would move the mask twice.
  std::vector<double> across(mask.size()), out(mask.size());
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i)
        s += kernel[static_cast<std::size_t>(i + reach)] * at(mask, x + i - shift_x, y - shift_y);
      across[static_cast<std::size_t>(y * size + x)] = s;
    }
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i) s += kernel[static_cast<std::size_t>(i + reach)] * at(across, x, y + i);
      out[static_cast<std::size_t>(y * size + x)] = s;
    }
  }
  return out;
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); }

}  // namespace

RgbaImage DrawIcon(int size) {
  RgbaImage image{size, size, {}};
  if (size <= 0) return image;
  const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  // Small icons take 16 x 16 = 256 points per pixel, larger ones 8 x 8 = 64.
  const int samples = size <= 32 ? 16 : 8;
  const double pixel = 1.0 / size;

  std::vector<Paint> folder(count), disc(count);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Paint f, d;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const Vec p{(x + (sx + 0.5) / samples) * pixel, (y + (sy + 0.5) / samples) * pixel};
          const Paint fs = Folder(p, pixel);
          const Paint ds = Disc(p, pixel);
          f = {f.r + fs.r, f.g + fs.g, f.b + fs.b, f.a + fs.a};
          d = {d.r + ds.r, d.g + ds.g, d.b + ds.b, d.a + ds.a};
        }
      }
      const double n = samples * samples;
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x);
      folder[i] = {f.r / n, f.g / n, f.b / n, f.a / n};
      disc[i] = {d.r / n, d.g / n, d.b / n, d.a / n};
    }
  }

  std::vector<double> all(count), disc_alpha(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Coverage of folder and disc together, so their overlap does not darken the ground shadow.
    all[i] = Over(disc[i], folder[i]).a;
    disc_alpha[i] = disc[i].a;
  }
  const double blur = std::max(0.4, size * 0.03);
  const std::vector<double> ground_shadow = BlurredMask(all, size, blur, size * 0.008, size * 0.02);
  const std::vector<double> disc_shadow = BlurredMask(disc_alpha, size, blur * 0.8, -size * 0.015, size * 0.01);

  image.pixels.reserve(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    // The shadow's faint tail is cut off so that the ground around the icon stays fully transparent.
    Paint out = Solid(10, 20, 50, 0.38 * Smooth(0.03, 1.0, ground_shadow[i]));
    out = Over(folder[i], out);
    // Multiplying by the folder's alpha keeps this shadow on the folder; without it the disc would
    // cast a second one on the empty ground.
    out = Over(Solid(10, 30, 80, 0.3 * disc_shadow[i] * folder[i].a), out);
    out = Over(disc[i], out);
    // Skips the division by alpha below, which would be 0 / 0 here.
    if (out.a <= 0) {
      image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
      continue;
    }
    image.pixels.push_back(ToByte(out.r / out.a));
    image.pixels.push_back(ToByte(out.g / out.a));
    image.pixels.push_back(ToByte(out.b / out.a));
    image.pixels.push_back(ToByte(out.a));
  }
  return image;
}

}  // namespace draw_art
