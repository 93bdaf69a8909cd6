// Pictures held by picture controls, read by the format their data is registered under.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/toolkit/bitmap.h"

namespace ui {

using PictureData = std::span<const unsigned char>;

// The decoders refuse pictures of more pixels than this (16 Mi, 64 MiB decoded) as undecodable:
// a picture's header alone must not be able to ask for gigabytes.
inline constexpr long long kMaxPicturePixels = 1ll << 24;

class Graphic {
public:
    virtual ~Graphic() = default;
    // Draws the picture at its own size with its top-left pixel at `at`.
    virtual void Draw(Canvas& canvas, Point at) = 0;
};

using GraphicReader = std::unique_ptr<Graphic> (*)(PictureData data);

// Makes pictures of the extension `extension` readable; a later registration of it replaces
// this one until it is unregistered. Names are compared without regard to case.
void RegisterPictureFormat(std::string_view extension, GraphicReader reader);
void UnregisterPictureFormat(std::string_view extension, GraphicReader reader);

class UnknownPictureFormat : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UnknownPictureFormat when no format is registered under `extension`.
std::unique_ptr<Graphic> ReadPicture(std::string_view extension, PictureData data);

}  // namespace ui
