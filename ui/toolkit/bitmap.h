// The software framebuffer and the clipped drawing that controls do into it.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/toolkit/geometry.h"

namespace ui {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = kWhite);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    Color Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
    Color* Row(int y) { return pixels_.data() + Index(0, y); }
    const Color* Row(int y) const { return pixels_.data() + Index(0, y); }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Color> pixels_;
};

// Draws into a bitmap, never outside its clip rectangle.
class Canvas {
public:
    Canvas(Bitmap& target, const Rect& clip);

    const Rect& Clip() const { return clip_; }
    // The same target with the clip narrowed to `area`.
    Canvas Narrowed(const Rect& area) const;

    void FillRect(const Rect& area, Color color);
    // Copies `source` one to one with its top-left pixel at `at`.
    void Draw(Point at, const Bitmap& source);
    // Mixes `color` over the target by 8-bit coverage, one byte per pixel, `stride` bytes a row.
    void Blend(Point at, int width, int height, const std::uint8_t* coverage, int stride, Color color);

private:
    Bitmap* target_;
    Rect clip_;
};

}  // namespace ui
