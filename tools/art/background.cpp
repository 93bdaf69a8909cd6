#include "tools/art/background.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/art/noise.h"

namespace draw_art {
namespace {

// The ink is laid down on a finer grid than the picture and averaged down at the end.
constexpr int kSub = 2;
constexpr int kGridWidth = kBackgroundWidth * kSub;
constexpr int kGridHeight = kBackgroundHeight * kSub;

class Grid {
 public:
  Grid() : cells_(static_cast<std::size_t>(kGridWidth) * kGridHeight, 0.0) {}

  double& At(int x, int y) { return cells_[static_cast<std::size_t>(y) * kGridWidth + static_cast<std::size_t>(x)]; }
  double At(int x, int y) const {
    return cells_[static_cast<std::size_t>(y) * kGridWidth + static_cast<std::size_t>(x)];
  }

  // Bilinear, in grid cells, holding the border value beyond the edges.
  double Sample(double x, double y) const {
    x = std::clamp(x, 0.0, kGridWidth - 1.0);
    y = std::clamp(y, 0.0, kGridHeight - 1.0);
    const int x0 = std::min(static_cast<int>(x), kGridWidth - 2);
    const int y0 = std::min(static_cast<int>(y), kGridHeight - 2);
    const double fx = x - x0;
    const double fy = y - y0;
    const double top = At(x0, y0) + fx * (At(x0 + 1, y0) - At(x0, y0));
    const double bottom = At(x0, y0 + 1) + fx * (At(x0 + 1, y0 + 1) - At(x0, y0 + 1));
    return top + fy * (bottom - top);
  }

  // A Gaussian dab with the given peak; centre and sigma in picture pixels.
  void Dab(double cx, double cy, double sigma, double peak) {
    const double gx = cx * kSub;
    const double gy = cy * kSub;
    const double gs = sigma * kSub;
    const int reach = static_cast<int>(std::ceil(gs * 3));
    const int x_lo = std::max(0, static_cast<int>(std::floor(gx)) - reach);
    const int x_hi = std::min(kGridWidth - 1, static_cast<int>(std::ceil(gx)) + reach);
    const int y_lo = std::max(0, static_cast<int>(std::floor(gy)) - reach);
    const int y_hi = std::min(kGridHeight - 1, static_cast<int>(std::ceil(gy)) + reach);
    const double k = -1.0 / (2 * gs * gs);
    for (int y = y_lo; y <= y_hi; ++y) {
      const double dy = y + 0.5 - gy;
      for (int x = x_lo; x <= x_hi; ++x) {
        const double dx = x + 0.5 - gx;
        At(x, y) += peak * std::exp((dx * dx + dy * dy) * k);
      }
    }
  }

  Grid Blurred(double sigma) const {
    const double gs = sigma * kSub;
    const int reach = static_cast<int>(std::ceil(gs * 3));
    std::vector<double> kernel(static_cast<std::size_t>(2 * reach + 1));
    double total = 0;
    for (int i = -reach; i <= reach; ++i) {
      kernel[static_cast<std::size_t>(i + reach)] = std::exp(-(i * i) / (2 * gs * gs));
      total += kernel[static_cast<std::size_t>(i + reach)];
    }
    for (double& k : kernel) k /= total;
    Grid across;
    for (int y = 0; y < kGridHeight; ++y) {
      for (int x = 0; x < kGridWidth; ++x) {
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
          sum += kernel[static_cast<std::size_t>(i + reach)] * At(std::clamp(x + i, 0, kGridWidth - 1), y);
        }
        across.At(x, y) = sum;
      }
    }
    Grid out;
    for (int y = 0; y < kGridHeight; ++y) {
      for (int x = 0; x < kGridWidth; ++x) {
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
          sum += kernel[static_cast<std::size_t>(i + reach)] * across.At(x, std::clamp(y + i, 0, kGridHeight - 1));
        }
        out.At(x, y) = sum;
      }
    }
    return out;
  }

 private:
  std::vector<double> cells_;
};

double Smooth(double lo, double hi, double v) {
  const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Point {
  double x, y;
};

// A point a stroke passes through, with the stroke's half-width (as a Gaussian sigma) and ink density there.
struct Knot {
  double x, y, width, density;
};

struct Stroke {
  int strands;    // parallel threads of ink that make up the stroke
  double wander;  // how far the threads drift from the centre line, in widths
  std::uint32_t seed;
  std::vector<Knot> knots;
};

// Ink dabbed at random in an ellipse, building a billowing cloud.
struct Cloud {
  double cx, cy, rx, ry;
  int dabs;
  double sigma_lo, sigma_hi;
  double density;
  std::uint32_t seed;
};

Knot CatmullRom(const Knot& a, const Knot& b, const Knot& c, const Knot& d, double t) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  auto mix = [&](double p0, double p1, double p2, double p3) {
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (3 * p1 - p0 - 3 * p2 + p3) * t3);
  };
  const double s = t * t * (3 - 2 * t);
  return {mix(a.x, b.x, c.x, d.x), mix(a.y, b.y, c.y, d.y), b.width + s * (c.width - b.width),
          b.density + s * (c.density - b.density)};
}

// The stroke's centre line as closely spaced knots.
std::vector<Knot> Trace(const std::vector<Knot>& knots) {
  std::vector<Knot> line;
  const int last = static_cast<int>(knots.size()) - 1;
  for (int i = 0; i < last; ++i) {
    const Knot& a = knots[static_cast<std::size_t>(std::max(i - 1, 0))];
    const Knot& b = knots[static_cast<std::size_t>(i)];
    const Knot& c = knots[static_cast<std::size_t>(i + 1)];
    const Knot& d = knots[static_cast<std::size_t>(std::min(i + 2, last))];
    const double span = std::hypot(c.x - b.x, c.y - b.y);
    const int steps = std::max(4, static_cast<int>(span * 4));
    for (int s = 0; s < steps; ++s) line.push_back(CatmullRom(a, b, c, d, static_cast<double>(s) / steps));
  }
  line.push_back(knots.back());
  return line;
}

void Draw(Grid& grid, const Stroke& stroke) {
  const std::vector<Knot> line = Trace(stroke.knots);
  Random random(stroke.seed);
  for (int strand = 0; strand < stroke.strands; ++strand) {
    const bool core = strand == 0;
    const double width_scale = core ? 0.9 : random.Uniform(0.3, 0.75);
    const double density_scale = core ? 0.6 : random.Uniform(0.25, 0.7);
    const double drift = core ? 0.15 : stroke.wander;
    const double phase = random.Uniform(0, 100);
    double along = 0;
    double next_dab = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
      const Knot& p = line[i - 1];
      const Knot& q = line[i];
      const double length = std::hypot(q.x - p.x, q.y - p.y);
      if (length <= 0) continue;
      const Point normal{-(q.y - p.y) / length, (q.x - p.x) / length};
      while (next_dab <= along + length) {
        const double f = (next_dab - along) / length;
        const double width = p.width + f * (q.width - p.width);
        const double density = p.density + f * (q.density - p.density);
        const double sigma = std::max(0.35, width * width_scale);
        const double offset = width * drift * 2 * Noise(next_dab / 22.0 + phase, phase * 0.37, stroke.seed);
        const double step = std::max(0.25, sigma * 0.3);
        const double peak = density * density_scale * step / (sigma * std::sqrt(2 * std::numbers::pi));
        grid.Dab(p.x + f * (q.x - p.x) + normal.x * offset, p.y + f * (q.y - p.y) + normal.y * offset, sigma, peak);
        next_dab += step;
      }
      along += length;
    }
  }
}

void Draw(Grid& grid, const Cloud& cloud) {
  Random random(cloud.seed);
  for (int i = 0; i < cloud.dabs; ++i) {
    // Denser towards the middle: each offset is the sum of two uniform draws.
    const double u = random.Uniform(-1, 1) + random.Uniform(-1, 1);
    const double v = random.Uniform(-1, 1) + random.Uniform(-1, 1);
    const double sigma = random.Uniform(cloud.sigma_lo, cloud.sigma_hi);
    grid.Dab(cloud.cx + u * 0.5 * cloud.rx, cloud.cy + v * 0.5 * cloud.ry, sigma,
             cloud.density * random.Uniform(0.4, 1.0));
  }
}

// A divergence-free flow, the curl of a noise field, in picture pixels per unit of time; `scale` is the size of
// its eddies.
Point Flow(double x, double y, double scale, std::uint32_t seed) {
  const double h = 0.5;
  auto potential = [&](double px, double py) { return Fractal(px / scale, py / scale, seed, 2); };
  const double dpdy = (potential(x, y + h) - potential(x, y - h)) / (2 * h);
  const double dpdx = (potential(x + h, y) - potential(x - h, y)) / (2 * h);
  return {scale * dpdy, -scale * dpdx};
}

// The flow sampled once per grid cell, since tracing reads it many times over.
class FlowField {
 public:
  FlowField(double scale, std::uint32_t seed) {
    for (int y = 0; y < kGridHeight; ++y) {
      for (int x = 0; x < kGridWidth; ++x) {
        const Point v = Flow((x + 0.5) / kSub, (y + 0.5) / kSub, scale, seed);
        vx_.At(x, y) = v.x;
        vy_.At(x, y) = v.y;
      }
    }
  }

  Point At(double x, double y) const {
    return {vx_.Sample(x * kSub - 0.5, y * kSub - 0.5), vy_.Sample(x * kSub - 0.5, y * kSub - 0.5)};
  }

 private:
  Grid vx_, vy_;
};

// Where each point's ink came from, following the flow backwards, as the ink drifted in water.
Grid Swirl(const Grid& source, const FlowField& flow, double strength, int steps) {
  Grid out;
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      double px = (x + 0.5) / kSub;
      double py = (y + 0.5) / kSub;
      for (int s = 0; s < steps; ++s) {
        const Point v = flow.At(px, py);
        px += strength * v.x / steps;
        py += strength * v.y / steps;
      }
      out.At(x, y) = source.Sample(px * kSub - 0.5, py * kSub - 0.5);
    }
  }
  return out;
}

// How much stray ink the composition lets through: little where the buttons and the title sit, along the label's
// rows beside the one stroke that crosses them, and at the sides.
double Allowance(double x, double y) {
  const double buttons = Smooth(140, 152, x) * Smooth(66, 76, y);
  const double label = Smooth(86, 94, y) * (1 - Smooth(66, 76, x) * (1 - Smooth(130, 140, x)));
  const double sides = 1 - Smooth(40, 56, x) * (1 - Smooth(220, 236, x));
  return 1 - 0.85 * std::max({buttons, label, sides});
}

// Fine streaks of ink carried out of the dense parts along the flow's stream lines.
void Streaks(Grid& grid, const Grid& source, int count, const FlowField& flow, double amount, std::uint32_t seed) {
  Random random(seed);
  int made = 0;
  for (int tries = 0; made < count && tries < count * 200; ++tries) {
    const double x = random.Uniform(0, kBackgroundWidth);
    const double y = random.Uniform(0, kBackgroundHeight);
    if (random.Uniform() >= std::min(1.0, source.Sample(x * kSub - 0.5, y * kSub - 0.5))) continue;
    ++made;
    const double direction = random.Uniform() < 0.5 ? -1.0 : 1.0;
    const int steps = static_cast<int>(random.Uniform(40, 110));
    const double strength = amount * random.Uniform(0.4, 1.0);
    double px = x;
    double py = y;
    for (int s = 0; s < steps; ++s) {
      const double f = static_cast<double>(s) / steps;
      grid.Dab(px, py, 0.7 + 2.0 * f, strength * (1 - f) * Allowance(px, py));
      const Point v = flow.At(px, py);
      const double speed = std::hypot(v.x, v.y);
      if (speed < 1e-6) break;
      px += direction * 0.6 * v.x / speed;
      py += direction * 0.6 * v.y / speed;
    }
  }
}

struct Stop {
  double at;
  double r, g, b;
};

// White ground through teal grey into the blue-green black of dense ink.
constexpr std::array<Stop, 5> kInkRamp{{
    {0.00, 250, 251, 251},
    {0.30, 172, 192, 198},
    {0.60, 88, 129, 142},
    {0.85, 40, 58, 64},
    {1.00, 16, 24, 26},
}};

std::array<double, 3> InkColour(double ink) {
  ink = std::clamp(ink, 0.0, 1.0);
  for (std::size_t i = 1; i < kInkRamp.size(); ++i) {
    const Stop& a = kInkRamp[i - 1];
    const Stop& b = kInkRamp[i];
    if (ink <= b.at) {
      const double f = (ink - a.at) / (b.at - a.at);
      return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
    }
  }
  return {kInkRamp.back().r, kInkRamp.back().g, kInkRamp.back().b};
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Ink in water settles into translucent sheets, each drifted a little differently; where sheets overlap the ink
// is darker. Each sheet is the ink above some level, with a soft edge and uneven thickness.
Grid Settle(const Grid& ink) {
  struct Sheet {
    double level, weight, swirl_scale, swirl_strength, unevenness;
    std::uint32_t seed;
  };
  constexpr Sheet kSheets[] = {
      {0.04, 0.30, 18, 2.2, 0.3, 41}, {0.14, 0.40, 24, 1.5, 0.3, 42},  {0.40, 0.55, 26, 0.9, 0.45, 43},
      {0.85, 0.70, 24, 0.6, 0.7, 44}, {1.60, 0.90, 22, 0.5, 0.85, 45},
  };
  Grid density;
  for (const Sheet& sheet : kSheets) {
    const Grid drifted = Swirl(ink, FlowField(sheet.swirl_scale, sheet.seed), sheet.swirl_strength, 12);
    for (int y = 0; y < kGridHeight; ++y) {
      for (int x = 0; x < kGridWidth; ++x) {
        const double px = (x + 0.5) / kSub;
        const double py = (y + 0.5) / kSub;
        const double billow =
            1 + sheet.unevenness * (2 * Smooth(-0.4, 0.4, Fractal(px / 16, py / 16, sheet.seed + 100, 3)) - 1);
        const double cover = Smooth(sheet.level * 0.3, sheet.level * 1.7, drifted.At(x, y) * billow);
        density.At(x, y) += sheet.weight * cover;
      }
    }
  }
  return density;
}

// Thin threads where the ink folded over itself, only in and around the ink (`near`: the ink, widely blurred).
void AddThreads(Grid& density, const Grid& near) {
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) {
      const double px = (x + 0.5) / kSub;
      const double py = (y + 0.5) / kSub;
      const double wx = px + 10 * Fractal(px / 28, py / 28, 61, 2);
      const double wy = py + 10 * Fractal(px / 28, py / 28, 62, 2);
      const double fold = Fractal(wx / 22, wy / 22, 63, 3);
      density.At(x, y) += 0.45 * std::exp(-(fold * fold) / (0.03 * 0.03)) * Smooth(0.15, 1.2, near.At(x, y));
    }
  }
}

// The ink as colour, with a soft glow around it, averaged down to the picture's pixels.
RgbImage Develop(const Grid& body, const Grid& glow) {
  RgbImage image{kBackgroundWidth, kBackgroundHeight, {}};
  image.pixels.reserve(static_cast<std::size_t>(kBackgroundWidth) * kBackgroundHeight * 3);
  for (int y = 0; y < kBackgroundHeight; ++y) {
    for (int x = 0; x < kBackgroundWidth; ++x) {
      std::array<double, 3> sum{};
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const int gx = x * kSub + sx;
          const int gy = y * kSub + sy;
          const double amount = 0.85 * body.At(gx, gy) + 0.25 * glow.At(gx, gy);
          const std::array<double, 3> colour = InkColour(1 - std::exp(-0.9 * amount));
          for (std::size_t c = 0; c < 3; ++c) sum[c] += colour[c];
        }
      }
      for (double v : sum) image.pixels.push_back(ToByte(v / (kSub * kSub)));
    }
  }
  return image;
}

}  // namespace

RgbImage DrawBackground() {
  const std::vector<Cloud> clouds = {
      {110, 3, 28, 13, 46, 3.5, 8.0, 0.9, 11},  // the mass along the top edge
      {88, 52, 18, 8, 30, 2.5, 6.5, 0.9, 12},   // the dark area below it
  };
  // Each stroke: threads, their drift, seed, then the knots it passes through (x, y, width, density).
  const std::vector<Stroke> strokes = {
      // along the top edge, binding the mass
      {5, 0.5, 21, {{76, 1, 3, 0.4}, {95, 5, 7, 1.1}, {120, 7, 8, 1.2}, {138, 2, 3.5, 0.6}}},
      // thin stroke from the top edge into the dark area
      {4, 0.6, 22,
       {{43, -4, 0.7, 0.5}, {48, 10, 1.0, 0.7}, {56, 25, 1.6, 0.9}, {67, 39, 2.6, 1.0}, {80, 49, 4.5, 1.2}}},
      // broad band down to the right, fading out
      {6, 0.7, 23,
       {{88, 54, 7, 1.0}, {104, 66, 9, 1.0}, {117, 76, 8.5, 0.75}, {124, 83, 7, 0.35}, {128, 88, 5, 0.08},
        {130, 91, 3, 0}}},
      // narrower stroke leaving the bottom edge
      {4, 0.5, 24,
       {{55, 60, 1.5, 0.6}, {66, 74, 2.5, 0.8}, {78, 88, 3.2, 0.9}, {89, 102, 3.5, 1.0}, {98, 120, 3.5, 1.0}}},
      // the arm sweeping right and hooking up to the top edge
      {5, 0.6, 25,
       {{136, 17, 4.5, 1.0}, {155, 30, 5, 0.9}, {178, 39, 4.5, 0.8}, {200, 40, 4, 0.7}, {216, 33, 3, 0.55},
        {221, 18, 2.2, 0.35}, {222, 2, 1.5, 0.2}, {223, -6, 1, 0.1}}},
  };
  // Too faint to settle into sheets: drawn apart, so they stay thin.
  const std::vector<Stroke> faint_strokes = {
      // the faint grey streak on the right
      {3, 0.8, 26, {{198, 69, 1.0, 0.15}, {220, 65, 1.2, 0.25}, {242, 61, 1.0, 0.2}, {262, 57, 0.8, 0.05}}},
      // faint wisps where the picture is otherwise white
      {2, 1.0, 27, {{160, 102, 1.5, 0.06}, {200, 92, 2, 0.08}, {240, 104, 1.5, 0.04}}},
      {2, 1.0, 28, {{18, 66, 1.5, 0.06}, {26, 80, 2, 0.07}, {30, 98, 1.5, 0.03}}},
      {2, 1.0, 29, {{248, 14, 1.5, 0.05}, {258, 26, 2, 0.06}, {266, 40, 1.5, 0.03}}},
  };

  Grid ink;
  for (const Cloud& cloud : clouds) Draw(ink, cloud);
  for (const Stroke& stroke : strokes) Draw(ink, stroke);
  Grid faint_ink;
  for (const Stroke& stroke : faint_strokes) Draw(faint_ink, stroke);
  Draw(faint_ink, Cloud{114, 100, 24, 8, 14, 4.0, 8.0, 0.035, 13});  // haze below the band

  Grid density = Settle(ink);
  const Grid faint = Swirl(faint_ink, FlowField(40, 46), 0.4, 6);
  for (int y = 0; y < kGridHeight; ++y) {
    for (int x = 0; x < kGridWidth; ++x) density.At(x, y) += faint.At(x, y);
  }
  Streaks(density, ink, 260, FlowField(46, 71), 0.06, 72);
  const Grid glow = density.Blurred(5.0);
  AddThreads(density, glow);
  return Develop(density.Blurred(1.2), glow);
}

}  // namespace draw_art
