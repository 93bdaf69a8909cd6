/*
 * Supplies repeatable noise and random numbers. Noise hashes the four lattice points around a
 * position into gradient directions and blends their contributions; Fractal stacks several such
 * layers. Random is separate: a 64-bit state that advances with each draw, so the order of calls
 * decides the values.
 */
#include "tools/art/noise.h"

#include <cmath>
#include <numbers>

namespace draw_art {

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h =
      seed ^ (static_cast<std::uint32_t>(x) * 0x8da6b343u) ^ (static_cast<std::uint32_t>(y) * 0xd8163841u);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

namespace {

// Runs from 0 to 1 with zero slope and curvature at both ends, so no creases show where lattice
// cells meet.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double Corner(std::int32_t ix, std::int32_t iy, double dx, double dy, std::uint32_t seed) {
  const double angle = (Hash(ix, iy, seed) & 0xffffu) * (2 * std::numbers::pi / 65536.0);
  return std::cos(angle) * dx + std::sin(angle) * dy;
}

}  // namespace

double Noise(double x, double y, std::uint32_t seed) {
  // Rounding down rather than towards zero keeps the cells even across the origin: x = -0.25 gives
  // cell -1 and dx 0.75.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const double dx = x - fx;
  const double dy = y - fy;
  const double u = Fade(dx);
  const double v = Fade(dy);
  const double top =
      Corner(ix, iy, dx, dy, seed) + u * (Corner(ix + 1, iy, dx - 1, dy, seed) - Corner(ix, iy, dx, dy, seed));
  const double bottom = Corner(ix, iy + 1, dx, dy - 1, seed) +
                        u * (Corner(ix + 1, iy + 1, dx - 1, dy - 1, seed) - Corner(ix, iy + 1, dx, dy - 1, seed));
  return top + v * (bottom - top);
}

double Fractal(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0;
  double amplitude = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(i) * 0x9e3779b9u);
    x = x * 2 + 17.31;
    y = y * 2 - 9.77;
    amplitude *= 0.5;
  }
  return sum;
}

std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// never 1.
double Random::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double Random::Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

}  // namespace draw_art
