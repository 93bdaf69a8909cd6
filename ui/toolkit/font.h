// The window's font: what the label measures and draws its text with.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "ui/toolkit/bitmap.h"

namespace ui {

class TextFont {
public:
    virtual ~TextFont() = default;

    // The height of one line, which is also the height of the digit "0".
    virtual int Height() const = 0;
    // Width of a UTF-8 text drawn on one line.
    virtual int TextWidth(const std::string& utf8) const = 0;
    // The average width of the letters a-z and A-Z, rounded.
    virtual int AverageCharWidth() const = 0;
    // The row of an underline, counted from the top of the line.
    virtual int UnderlineRow() const = 0;
    // Draws a UTF-8 text on one line with the line's top-left corner at `at`.
    virtual void DrawText(Canvas& canvas, Point at, const std::string& utf8, Color color) const = 0;
};

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The face of `family` at `pixels` high, else the face that stands in for it where it is one of
// Windows' own (see font.cpp), else the first sans-serif face in fontconfig's order. Monospace and
// bitmap faces are passed over, whatever the user's font settings put first.
// Falls back on any face fontconfig gives where no other is left; throws FontError when none opens.
std::unique_ptr<TextFont> OpenFont(const std::string& family, int pixels);

}  // namespace ui
