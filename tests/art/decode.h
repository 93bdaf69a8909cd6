// Decoding helpers for the art tests: pictures through the program's own decoders, and a walk of
// the JPEG headers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/art/art.h"

namespace art_test {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* At(int x, int y) const {
    return &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   static_cast<std::size_t>(channels)];
  }
};

struct JpegLayout {
  bool jfif = false;
  bool progressive = true;
  int components = 0;
  bool all_sampling_1x1 = false;
  unsigned restart_interval = 0;
  bool exif = false;
};

// As the window decodes it for a 24-bit display. Empty if the data does not decode.
std::optional<Image> DecodeJpeg(art::Bytes data);
std::optional<JpegLayout> ReadJpegLayout(art::Bytes data);

// The marker codes (the byte after 0xFF) of the segments before the first scan, SOI first.
std::vector<int> JpegMarkers(art::Bytes data);

// RGBA, 8 bits per channel. Empty if the data does not decode.
std::optional<Image> DecodePng(art::Bytes data);

}  // namespace art_test
