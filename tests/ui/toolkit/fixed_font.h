// A font of fixed metrics for layout arithmetic: every character is `advance` pixels wide.
#pragma once

#include <string>

#include "ui/toolkit/font.h"

namespace ui_test {

class FixedFont final : public ui::TextFont {
public:
    FixedFont(int height, int advance) : height_(height), advance_(advance) {}

    int Height() const override { return height_; }
    int AverageCharWidth() const override { return advance_; }
    int UnderlineRow() const override { return height_ - 2; }
    int TextWidth(const std::string& utf8) const override {
        int characters = 0;
        for (const char c : utf8) {
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        return characters * advance_;
    }
    // Each character a solid block one pixel narrower than its advance.
    void DrawText(ui::Canvas& canvas, ui::Point at, const std::string& utf8, ui::Color color) const override {
        for (int i = 0; i < TextWidth(utf8) / advance_; ++i) {
            canvas.FillRect({at.x + i * advance_, at.y + 2, advance_ - 1, height_ - 4}, color);
        }
    }

private:
    int height_;
    int advance_;
};

}  // namespace ui_test
