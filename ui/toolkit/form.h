// A form: the client area of one window, its settings and its controls in creation order.
// It paints damaged areas into its own framebuffer and routes mouse input to its controls;
// the window that shows it (ui/toolkit/window.h) only feeds it events and presents what it painted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/bitmap.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/picture.h"

namespace ui {

struct FormSettings {
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    Point position;  // the outer top-left corner on the screen
    Color color = kWhite;
    Color textColor = kBlack;
    bool sizeable = false;
    bool minimizeBox = true;
    bool maximizeBox = false;
    std::vector<PictureData> iconPngs;  // one image per size
};

enum class MouseButton { Left, Middle, Right, Other };

class Form : public TObject, public ControlParent {
public:
    Form();
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const FormSettings& Settings() const { return settings_; }
    void SetSettings(FormSettings settings);
    Rect ClientRect() const { return {0, 0, settings_.clientWidth, settings_.clientHeight}; }

    // The window's font; labels draw in it.
    void SetFont(std::unique_ptr<TextFont> font);
    const TextFont* Font() const override { return font_.get(); }
    Color BackgroundColor() const override { return settings_.color; }
    Color TextColor() const override { return settings_.textColor; }

    // Adds a control on top of those already there.
    template <class C>
    C* AddControl(std::unique_ptr<C> control) {
        C* added = control.get();
        Adopt(std::move(control));
        return added;
    }
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
    // The topmost control holding `p`, or null where only the form lies.
    Control* ControlAt(Point p) const;

    // Multiplies the client size and every control's edges by numerator / denominator.
    void ScaleBy(int numerator, int denominator);

    void Invalidate(const Rect& area) override;
    void InvalidateAll() { Invalidate(ClientRect()); }
    const std::vector<Rect>& Damage() const { return damage_; }
    // Paints the damaged areas: the form's colour, then each control in creation order, clipped.
    // Returns the areas painted; the damage is then clear.
    std::vector<Rect> Paint();
    const Bitmap& Framebuffer() const { return framebuffer_; }

    // Mouse input in client coordinates. `clicks` is the window system's count of quick
    // presses in a row: an even count is the second press of a double-click.
    void MouseDown(Point p, MouseButton button, int clicks);
    void MouseUp(Point p, MouseButton button);
    // Forgets a press whose release will not come.
    void CancelMouseCapture();

    EventHandler OnCreate;
    EventHandler OnDestroy;
    void DoCreate();
    // Runs OnDestroy once, and only for a form whose creation handler has run.
    void DoDestroy();

private:
    void Adopt(std::unique_ptr<Control> control);

    FormSettings settings_;
    std::unique_ptr<TextFont> font_;
    std::vector<std::unique_ptr<Control>> controls_;
    Bitmap framebuffer_;
    std::vector<Rect> damage_;

    // The control a held left press went down on, while its release may still be a click.
    Control* pressed_ = nullptr;

    bool created_ = false;
};

}  // namespace ui
