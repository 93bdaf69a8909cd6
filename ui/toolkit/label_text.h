// How the title label lays out its 8-bit text on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/font.h"
#include "ui/toolkit/geometry.h"

namespace ui {

// The text with the ampersand rule applied: a single "&" is dropped and the character after it
// marked for underlining; "&&" stands for one "&". `underlined` indexes `text`.
struct PrefixedText {
    std::string text;
    std::vector<std::size_t> underlined;
    friend bool operator==(const PrefixedText&, const PrefixedText&) = default;
};
PrefixedText ApplyAmpersandRule(std::string_view text);

struct TextRun {
    int x = 0;
    std::string utf8;
};

struct LabelTextLayout {
    std::vector<TextRun> runs;
    std::vector<Rect> underlines;  // one pixel high, relative to the label's top-left corner
    int width = 0;
    int height = 0;
};

// Lays out Windows-1252 text on one line: the ampersand rule, a tab stop every eight average
// character widths, and an empty line measured as one space. The text ends at its first NUL.
LabelTextLayout LayOutLabelText(std::string_view cp1252, const TextFont& font);

}  // namespace ui
