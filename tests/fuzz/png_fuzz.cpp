// Any bytes as a PNG picture with alpha.
#include <cstdint>
#include <cstdlib>

#include "ui/toolkit/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ui::ArgbImage image = ui::DecodePng(ui::PictureData(data, size));
    // Each side is widened before multiplying, so large dimensions cannot overflow int. An image
    // of 0 by 0 with no pixels passes.
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
        image.pixels.size() > static_cast<std::size_t>(ui::kMaxPicturePixels)) {
        std::abort();
    }
    return 0;
}
