/*
 * Each drawing call cuts its rectangle to the canvas's clip first, then writes through raw row
 * pointers with no further bounds check. The clip is cut to the target's bounds at construction
 * and only narrowed afterwards, which keeps those pointers inside the pixel buffer.
 */
#include "ui/toolkit/bitmap.h"

namespace ui {

// Negative sizes count as 0. The buffer is sized from the clamped members, so they must stay
// declared before pixels_.
Bitmap::Bitmap(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

Canvas::Canvas(Bitmap& target, const Rect& clip) : target_(&target), clip_(Intersect(clip, target.Bounds())) {}

Canvas Canvas::Narrowed(const Rect& area) const {
    Canvas narrowed = *this;
    narrowed.clip_ = Intersect(clip_, area);
    return narrowed;
}

void Canvas::FillRect(const Rect& area, Color color) {
    const Rect r = Intersect(area, clip_);
    for (int y = r.top; y < r.Bottom(); ++y) {
        std::fill_n(target_->Row(y) + r.left, r.width, color);
    }
}

void Canvas::Draw(Point at, const Bitmap& source) {
    const Rect r = Intersect({at.x, at.y, source.Width(), source.Height()}, clip_);
    for (int y = r.top; y < r.Bottom(); ++y) {
        // Skips the source pixels the clip cut off: drawn at x = -3 with the clip starting at 0,
        // each row begins at source column 3.
        const Color* from = source.Row(y - at.y) + (r.left - at.x);
        std::copy_n(from, r.width, target_->Row(y) + r.left);
    }
}

void Canvas::Blend(Point at, int width, int height, const std::uint8_t* coverage, int stride, Color color) {
    const Rect r = Intersect({at.x, at.y, width, height}, clip_);
    // Adding 127 rounds to nearest: 200 over 100 at coverage 128 gives 38427 / 255 = 150. Coverage
    // 255 yields the new colour exactly.
    const auto mix = [](unsigned under, unsigned over, unsigned a) { return (over * a + under * (255 - a) + 127) / 255; };
    for (int y = r.top; y < r.Bottom(); ++y) {
        const std::uint8_t* cover = coverage + static_cast<std::ptrdiff_t>(y - at.y) * stride + (r.left - at.x);
        Color* row = target_->Row(y);
        for (int x = r.left; x < r.Right(); ++x, ++cover) {
            const unsigned a = *cover;
            if (a == 0) {
                continue;
            }
            const Color under = row[x];
            row[x] = Rgb(static_cast<std::uint8_t>(mix(Red(under), Red(color), a)),
                         static_cast<std::uint8_t>(mix(Green(under), Green(color), a)),
                         static_cast<std::uint8_t>(mix(Blue(under), Blue(color), a)));
        }
    }
}

}  // namespace ui
