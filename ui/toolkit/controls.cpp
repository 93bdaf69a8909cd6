/*
 * Setters store the new state and report the damaged rectangles to the parent; Paint draws from
 * that state. A label's text is laid out in AdjustSize, and Paint replays the result. Without a
 * parent, damage reports are dropped and a label has no font, so it needs AdjustSize again once it
 * has one.
 */
#include "ui/toolkit/controls.h"

namespace ui {

void Control::SetBounds(const Rect& bounds) {
    if (bounds == bounds_) {
        return;
    }
    const Rect old = bounds_;
    bounds_ = bounds;
    Invalidate(old);
    Invalidate(bounds_);
}

void Control::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

void Control::Invalidate(const Rect& area) {
    if (parent_ != nullptr) {
        parent_->Invalidate(area);
    }
}

void PictureControl::SetPicture(std::unique_ptr<Graphic> picture) {
    // The former picture is destroyed here, so a pointer taken earlier from Picture() is no longer
    // valid. Null makes the control paint nothing.
    picture_ = std::move(picture);
    Invalidate(Bounds());
}

void PictureControl::Paint(Canvas& canvas) {
    if (picture_) {
        picture_->Draw(canvas, {Bounds().left, Bounds().top});
    }
}

void Label::SetCaption(const std::string& cp1252) {
    if (cp1252 == caption_) {
        return;
    }
    caption_ = cp1252;
    // Needed because SetBounds reports nothing when the new text measures the same as the old.
    Invalidate(Bounds());
    AdjustSize();
}

const TextFont* Label::Font() const { return Parent() != nullptr ? Parent()->Font() : nullptr; }

void Label::AdjustSize() {
    const TextFont* font = Font();
    if (font == nullptr) {
        layout_ = {};
        return;
    }
    layout_ = LayOutLabelText(caption_, *font);
    SetBounds({Bounds().left, Bounds().top, layout_.width, layout_.height});
}

void Label::Paint(Canvas& canvas) {
    const TextFont* font = Font();
    if (Parent() == nullptr || font == nullptr) {
        return;
    }
    const Color background = Parent()->BackgroundColor();
    const Color text = Parent()->TextColor();
    canvas.FillRect(Bounds(), background);
    // The layout is relative to this corner, so moving the label needs no new layout.
    const Point origin{Bounds().left, Bounds().top};
    for (const TextRun& run : layout_.runs) {
        font->DrawText(canvas, {origin.x + run.x, origin.y}, run.utf8, text);
    }
    for (const Rect& line : layout_.underlines) {
        canvas.FillRect({origin.x + line.left, origin.y + line.top, line.width, line.height}, text);
    }
}

}  // namespace ui
