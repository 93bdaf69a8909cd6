// Points, rectangles and colours of the client area: x to the right, y downwards, in pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Covers the columns left .. left + width - 1 and the rows top .. top + height - 1.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom(); }
    bool Contains(const Rect& r) const {
        return r.Empty() || (r.left >= left && r.top >= top && r.Right() <= Right() && r.Bottom() <= Bottom());
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.left, b.left);
    const int top = std::max(a.top, b.top);
    const int right = std::min(a.Right(), b.Right());
    const int bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) {
        return {};
    }
    return {left, top, right - left, bottom - top};
}

// number * numerator / denominator rounded to the nearest integer, halves away from zero.
// A zero denominator gives -1.
constexpr int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const std::int64_t product = std::int64_t{number} * numerator;
    const std::int64_t d = denominator;
    const bool negative = (product < 0) != (d < 0);
    const std::int64_t magnitude = ((product < 0 ? -product : product) * 2 + (d < 0 ? -d : d)) / (2 * (d < 0 ? -d : d));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// 0x00RRGGBB.
using Color = std::uint32_t;

constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (Color{r} << 16) | (Color{g} << 8) | Color{b};
}
constexpr std::uint8_t Red(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t Green(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t Blue(Color c) { return static_cast<std::uint8_t>(c); }

inline constexpr Color kWhite = Rgb(255, 255, 255);
inline constexpr Color kBlack = Rgb(0, 0, 0);

}  // namespace ui
