/*
 * Decodes PNG bytes to 32-bit ARGB words through libpng's simplified API, giving an empty image on
 * failure or too many pixels.
 */
#include "ui/toolkit/png_image.h"

#include <png.h>

#include <bit>
#include <cstring>

namespace ui {

ArgbImage DecodePng(PictureData data) {
    ArgbImage image;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (data.empty() || !png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        png_image_free(&png);
        return image;
    }
    if (static_cast<long long>(png.width) * png.height > kMaxPicturePixels) {
        png_image_free(&png);
        return image;
    }
    png.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(png.width) * png.height);
    // BGRA bytes in memory are one 0xAARRGGBB word on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    // A row stride of 0 means tightly packed rows; libpng frees its own state here, so success
    // needs no png_image_free.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return image;
    }
    // Set only now, so a failed read returns no half-filled image.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels = std::move(pixels);
    return image;
}

}  // namespace ui
