// JPEG pictures, decoded by libjpeg the first time they are painted and kept from then on.
#pragma once

#include <vector>

#include "ui/toolkit/picture.h"

namespace ui {

// How JPEG pictures are decoded; the application sets it once at start from the display.
enum class JpegOutput {
    Rgb24,     // 24-bit RGB
    Palette8,  // 8 bits per pixel through libjpeg's colour quantiser, at most 236 colours
};
void SetJpegOutput(JpegOutput output);
JpegOutput CurrentJpegOutput();

// Decodes JPEG data at full size with the floating-point inverse DCT and block smoothing on.
// Returns an empty bitmap for data that cannot be decoded.
Bitmap DecodeJpeg(PictureData data, JpegOutput output);

class JpegImage final : public Graphic {
public:
    explicit JpegImage(PictureData data) : data_(data.begin(), data.end()) {}

    void Draw(Canvas& canvas, Point at) override;
    bool Decoded() const { return decoded_; }
    // The decoded picture; decodes it first if need be.
    const Bitmap& Pixels();

private:
    std::vector<unsigned char> data_;
    bool decoded_ = false;
    Bitmap pixels_;
};

// Registers the JPEG picture format under "jpeg" and "jpg" while it lives.
class JpegPictureFormat {
public:
    JpegPictureFormat();
    ~JpegPictureFormat();
    JpegPictureFormat(const JpegPictureFormat&) = delete;
    JpegPictureFormat& operator=(const JpegPictureFormat&) = delete;
};

}  // namespace ui
