/*
 * Keeps a list of damaged rectangles, repaints just those into the framebuffer, and turns a left
 * press and release on the same control into a click. Changes of settings, font or controls feed
 * the list through Invalidate, and Paint empties it. The order of controls_ is the stacking order:
 * painting walks it forwards, hit testing backwards.
 */
#include "ui/toolkit/form.h"

#include <algorithm>
#include <utility>

namespace ui {

Form::Form() = default;

Form::~Form() = default;

void Form::SetSettings(FormSettings settings) {
    settings_ = std::move(settings);
    framebuffer_ = Bitmap(settings_.clientWidth, settings_.clientHeight, settings_.color);
    // The old rectangles were clipped to the previous client size and may reach outside the new
    // bitmap.
    damage_.clear();
    InvalidateAll();
}

void Form::SetFont(std::unique_ptr<TextFont> font) {
    font_ = std::move(font);
    for (const auto& control : controls_) {
        control->AdjustSize();
    }
    InvalidateAll();
}

void Form::Adopt(std::unique_ptr<Control> control) {
    control->parent_ = this;
    control->AdjustSize();
    Invalidate(control->Bounds());
    controls_.push_back(std::move(control));
}

Control* Form::ControlAt(Point p) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->Bounds().Contains(p)) {
            return it->get();
        }
    }
    return nullptr;
}

void Form::ScaleBy(int numerator, int denominator) {
    if (numerator <= 0 || denominator <= 0 || numerator == denominator) {
        return;
    }
    FormSettings scaled = settings_;
    scaled.clientWidth = MulDiv(settings_.clientWidth, numerator, denominator);
    scaled.clientHeight = MulDiv(settings_.clientHeight, numerator, denominator);
    SetSettings(std::move(scaled));
    for (const auto& control : controls_) {
        const Rect& b = control->Bounds();
        // Edges are scaled, not widths, so neighbours still touch: at 3/2, columns 0..1 and 1..2
        // become 0..2 and 2..3, where scaled widths would give 2 each and overshoot.
        const int left = MulDiv(b.left, numerator, denominator);
        const int top = MulDiv(b.top, numerator, denominator);
        const int right = MulDiv(b.Right(), numerator, denominator);
        const int bottom = MulDiv(b.Bottom(), numerator, denominator);
        control->SetBounds({left, top, right - left, bottom - top});
        control->AdjustSize();
    }
}

void Form::Invalidate(const Rect& area) {
    const Rect r = Intersect(area, ClientRect());
    if (r.Empty()) {
        return;
    }
    for (const Rect& d : damage_) {
        if (d.Contains(r)) {
            return;
        }
    }
    // Partly overlapping rectangles both stay, so their common part is painted twice.
    std::erase_if(damage_, [&](const Rect& d) { return r.Contains(d); });
    damage_.push_back(r);
}

std::vector<Rect> Form::Paint() {
    std::vector<Rect> painted;
    // Taking the list first leaves damage reported during painting for the next call.
    painted.swap(damage_);
    for (const Rect& area : painted) {
        Canvas canvas(framebuffer_, area);
        canvas.FillRect(area, settings_.color);
        for (const auto& control : controls_) {
            Canvas clipped = canvas.Narrowed(control->Bounds());
            if (!clipped.Clip().Empty()) {
                control->Paint(clipped);
            }
        }
    }
    return painted;
}

// Clicks of 1 or 3 arm the control under the pointer, while 2 disarms it.
void Form::MouseDown(Point p, MouseButton button, int clicks) {
    if (button != MouseButton::Left) {
        return;
    }
    // The second press of a double-click raises a double-click, which nothing handles.
    pressed_ = clicks % 2 != 0 ? ControlAt(p) : nullptr;
}

void Form::MouseUp(Point p, MouseButton button) {
    if (button != MouseButton::Left) {
        return;
    }
    // Cleared before Click, so the handler runs with no press pending.
    Control* target = std::exchange(pressed_, nullptr);
    if (target != nullptr && target->Bounds().Contains(p)) {
        target->Click();
    }
}

void Form::CancelMouseCapture() {
    pressed_ = nullptr;
}

void Form::DoCreate() {
    created_ = true;
    if (OnCreate) {
        OnCreate(this);
    }
}

void Form::DoDestroy() {
    if (!created_) {
        return;
    }
    // Reset before the handler, so a nested call returns at once.
    created_ = false;
    if (OnDestroy) {
        OnDestroy(this);
    }
}

}  // namespace ui
