/*
 * Splits a label's text at tabs into runs placed by x, with underlines for the marked characters.
 * The ampersand rule runs first, and its indexes are byte positions in the 8-bit text, so pieces
 * are converted to UTF-8 only for measuring and output.
 */
#include "ui/toolkit/label_text.h"

#include <algorithm>

#include "ui/toolkit/cp1252.h"

namespace ui {

// "&File && E&xit" becomes "File & Exit" with 0 and 8 underlined; a lone "&" at the end is
// dropped.
PrefixedText ApplyAmpersandRule(std::string_view text) {
    PrefixedText out;
    out.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.text += text[i];
            continue;
        }
        ++i;
        if (i == text.size()) {
            break;
        }
        if (text[i] != '&') {
            out.underlined.push_back(out.text.size());
        }
        out.text += text[i];
    }
    return out;
}

LabelTextLayout LayOutLabelText(std::string_view cp1252, const TextFont& font) {
    cp1252 = cp1252.substr(0, cp1252.find('\0'));
    const PrefixedText prefixed = ApplyAmpersandRule(cp1252);
    const std::string& text = prefixed.text;

    LabelTextLayout layout;
    layout.height = font.Height();
    if (text.empty()) {
        layout.width = font.TextWidth(" ");
        return layout;
    }

    const int tabStop = 8 * font.AverageCharWidth();
    const int underlineRow = font.UnderlineRow();
    int x = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\t', start), text.size());
        if (end > start) {
            const std::string_view segment(text.data() + start, end - start);
            TextRun run{x, Cp1252ToUtf8(segment)};
            for (const std::size_t index : prefixed.underlined) {
                // An index on a tab falls in no segment and gets no underline.
                if (index < start || index >= end) {
                    continue;
                }
                // The widths up to and through the character give its place within the run.
                const int before = font.TextWidth(Cp1252ToUtf8(segment.substr(0, index - start)));
                const int through = font.TextWidth(Cp1252ToUtf8(segment.substr(0, index - start + 1)));
                layout.underlines.push_back({x + before, underlineRow, through - before, 1});
            }
            x += font.TextWidth(run.utf8);
            layout.runs.push_back(std::move(run));
        }
        if (end == text.size()) {
            break;
        }
        if (tabStop > 0) {
            // Moves on even from an exact stop: with stops every 56, 50 goes to 56 and 56 to 112.
            x = (x / tabStop + 1) * tabStop;
        }
        start = end + 1;
    }
    layout.width = x;
    return layout;
}

}  // namespace ui
