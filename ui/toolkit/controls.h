// The controls a form holds: none is a system window; the form paints them and hands them its mouse input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/toolkit/bitmap.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/label_text.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/picture.h"

namespace ui {

using EventHandler = std::function<void(TObject* sender)>;

// What a control needs of the form that holds it: where to report damage, and the font and
// colours it inherits.
class ControlParent {
public:
    virtual void Invalidate(const Rect& area) = 0;
    virtual const TextFont* Font() const = 0;
    virtual Color BackgroundColor() const = 0;
    virtual Color TextColor() const = 0;

protected:
    ~ControlParent() = default;
};

class Control : public TObject {
public:
    explicit Control(std::string name) : name_(std::move(name)) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    const Rect& Bounds() const { return bounds_; }
    // Moves or resizes the control and repaints what it covered and what it covers now.
    void SetBounds(const Rect& bounds);

    // Paints the control; `canvas` is clipped to the control's rectangle and the damaged area.
    virtual void Paint(Canvas& canvas) = 0;
    // The form has changed the control's size; a control that sizes itself does so again.
    virtual void AdjustSize() {}

    EventHandler OnClick;
    void Click();

protected:
    void Invalidate(const Rect& area);
    const ControlParent* Parent() const { return parent_; }

private:
    friend class Form;
    std::string name_;
    Rect bounds_;
    ControlParent* parent_ = nullptr;
};

// Draws its picture at the picture's own size at its top-left corner, and nothing else.
class PictureControl final : public Control {
public:
    using Control::Control;

    void SetPicture(std::unique_ptr<Graphic> picture);
    Graphic* Picture() const { return picture_.get(); }
    void Paint(Canvas& canvas) override;

private:
    std::unique_ptr<Graphic> picture_;
};

// An opaque one-line label sized to its 8-bit text, in its form's font and colours.
class Label final : public Control {
public:
    using Control::Control;

    const std::string& Caption() const { return caption_; }
    // Equal text changes nothing; other text resizes the label and repaints its old and new rectangles.
    void SetCaption(const std::string& cp1252);

    void AdjustSize() override;
    void Paint(Canvas& canvas) override;

private:
    const TextFont* Font() const;

    std::string caption_;
    LabelTextLayout layout_;
};

}  // namespace ui
