// Any bytes as a JPEG picture, decoded to 24-bit colour and through the 8-bit palette.
#include <cstdint>
#include <cstdlib>

#include "ui/toolkit/jpeg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ui::PictureData picture(data, size);
    for (const ui::JpegOutput output : {ui::JpegOutput::Rgb24, ui::JpegOutput::Palette8}) {
        const ui::Bitmap bitmap = ui::DecodeJpeg(picture, output);
        if (bitmap.Width() < 0 || bitmap.Height() < 0 ||
            static_cast<long long>(bitmap.Width()) * bitmap.Height() > ui::kMaxPicturePixels) {
            std::abort();
        }
    }
    return 0;
}
