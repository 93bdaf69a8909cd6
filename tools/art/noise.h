// Seeded, platform-independent noise and random numbers, so every run draws the same pictures.
#pragma once

#include <cstdint>

namespace draw_art {

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Gradient noise, roughly in [-0.7, 0.7], smooth, with a period of one unit between lattice points.
double Noise(double x, double y, std::uint32_t seed);

// Sum of `octaves` noise layers, each at twice the frequency and half the amplitude of the last.
double Fractal(double x, double y, std::uint32_t seed, int octaves);

// A small generator (SplitMix64); std's distributions differ between standard libraries.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform();                      // [0, 1)
  double Uniform(double lo, double hi);  // [lo, hi)

 private:
  std::uint64_t state_;
};

}  // namespace draw_art
