// Plain 8-bit images the drawing tool renders and encodes.
#pragma once

#include <cstdint>
#include <vector>

namespace draw_art {

// Rows top to bottom, 3 bytes (R, G, B) per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Rows top to bottom, 4 bytes (R, G, B, A) per pixel, not premultiplied.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace draw_art
