// Deterministic JPEG and PNG encoding of the drawn pictures.
#pragma once

#include <string>
#include <vector>

#include "tools/art/image.h"

namespace draw_art {

// Baseline JFIF with 1x1 sampling for all three components, a restart marker after every MCU row, an Exif
// APP1 segment carrying `description`, and the integer DCT. Empty on failure.
std::vector<unsigned char> EncodeJpeg(const RgbImage& image, int quality, const std::string& description);

// 8-bit RGBA PNG with no time or text chunks. Empty on failure.
std::vector<unsigned char> EncodePng(const RgbaImage& image);

}  // namespace draw_art
