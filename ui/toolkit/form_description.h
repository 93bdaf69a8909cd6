// A form's stored description, one declarative table, and the reading of it when the form is built.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/picture.h"

namespace ui {

// An event handler in a description: `Invoke<F, &F::Method>` calls the form's method.
template <class F>
using FormEvent = void (*)(F& form, TObject* sender);

template <class F, auto Method>
void Invoke(F& form, TObject* sender) {
    (form.*Method)(sender);
}

enum class ControlKind { Picture, Label };

template <class F>
struct ControlDescription {
    const char* name = "";
    ControlKind kind = ControlKind::Picture;
    Rect bounds;
    // The form's field that refers to the control: `picture` for a picture, `label` for a label.
    PictureControl* F::*picture = nullptr;
    Label* F::*label = nullptr;
    // A picture's stored data and the format it is read by.
    const char* pictureFormat = "";
    PictureData (*pictureData)() = nullptr;
    FormEvent<F> onClick = nullptr;
};

struct FontDescription {
    const char* family = "";
    int pixelHeight = 0;          // at the designed pixels per inch
    int designPixelsPerInch = 96;
    int designTextHeight = 0;     // the text height the layout was designed for
    Color color = kBlack;
};

template <class F>
struct FormDescription {
    const char* caption = "";
    int clientWidth = 0;
    int clientHeight = 0;
    Point position;
    Color color = kWhite;
    FontDescription font;
    bool sizeable = false;
    bool minimizeBox = true;
    bool maximizeBox = false;
    std::span<const PictureData> (*iconPngs)() = nullptr;
    FormEvent<F> onCreate = nullptr;
    FormEvent<F> onDestroy = nullptr;
    std::span<const ControlDescription<F>> controls;
};

// What building a form needs to know of the display.
struct DisplayMetrics {
    int pixelsPerInch = 96;
    std::function<std::unique_ptr<TextFont>(const std::string& family, int pixels)> openFont = OpenFont;
};

// The font is made for the display, its text height measured, and where that differs from the
// designed one the client size and every control's edges are scaled by measured / designed.
// Pictures are read, not decoded. Throws UnknownPictureFormat or FontError.
template <class F>
void BuildForm(F& form, const FormDescription<F>& description, const DisplayMetrics& display) {
    FormSettings settings;
    settings.caption = description.caption;
    settings.clientWidth = description.clientWidth;
    settings.clientHeight = description.clientHeight;
    settings.position = description.position;
    settings.color = description.color;
    settings.textColor = description.font.color;
    settings.sizeable = description.sizeable;
    settings.minimizeBox = description.minimizeBox;
    settings.maximizeBox = description.maximizeBox;
    if (description.iconPngs != nullptr) {
        const auto icons = description.iconPngs();
        settings.iconPngs.assign(icons.begin(), icons.end());
    }
    form.SetSettings(std::move(settings));

    const FontDescription& font = description.font;
    const int fontPixels = MulDiv(font.pixelHeight, display.pixelsPerInch, font.designPixelsPerInch);
    form.SetFont(display.openFont(font.family, fontPixels));

    for (const ControlDescription<F>& entry : description.controls) {
        Control* control = nullptr;
        if (entry.kind == ControlKind::Picture) {
            auto picture = std::make_unique<PictureControl>(entry.name);
            picture->SetBounds(entry.bounds);
            if (entry.pictureData != nullptr) {
                picture->SetPicture(ReadPicture(entry.pictureFormat, entry.pictureData()));
            }
            PictureControl* added = form.AddControl(std::move(picture));
            if (entry.picture != nullptr) {
                form.*entry.picture = added;
            }
            control = added;
        } else {
            auto label = std::make_unique<Label>(entry.name);
            label->SetBounds(entry.bounds);
            Label* added = form.AddControl(std::move(label));
            if (entry.label != nullptr) {
                form.*entry.label = added;
            }
            control = added;
        }
        if (entry.onClick != nullptr) {
            control->OnClick = [&form, handler = entry.onClick](TObject* sender) { handler(form, sender); };
        }
    }
    if (description.onCreate != nullptr) {
        form.OnCreate = [&form, handler = description.onCreate](TObject* sender) { handler(form, sender); };
    }
    if (description.onDestroy != nullptr) {
        form.OnDestroy = [&form, handler = description.onDestroy](TObject* sender) { handler(form, sender); };
    }

    const int measured = form.Font()->Height();
    if (measured != font.designTextHeight) {
        form.ScaleBy(measured, font.designTextHeight);
    }
}

}  // namespace ui
