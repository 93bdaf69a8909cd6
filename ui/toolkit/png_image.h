// PNG images with alpha, as the program icon is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/toolkit/picture.h"

namespace ui {

struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, row after row
};

// Returns an empty image for data that cannot be decoded.
ArgbImage DecodePng(PictureData data);

}  // namespace ui
