// Any bytes as a label's Windows-1252 text: the code page, the ampersand rule and tab stops.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/ui/toolkit/fixed_font.h"
#include "ui/toolkit/cp1252.h"
#include "ui/toolkit/label_text.h"

namespace {

// Aborts because a fuzz target reports a failure by crashing; unlike assert, this also works in
// builds with NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Checks the structure only: a lead byte, then the continuation bytes it announces. For E2 82 AC
// the lead gives length 3, and 82 and AC both match the pattern 10xxxxxx.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Length 0 means a byte that cannot start a character, such as a lone 0x80. The second
        // test keeps the inner loop from reading past the end.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const ui::PrefixedText prefixed = ui::ApplyAmpersandRule(text);
    Check(prefixed.text.size() <= text.size());
    // The indexes refer to the text after the rule has been applied, which may be shorter than the
    // input.
    for (const std::size_t index : prefixed.underlined) {
        Check(index < prefixed.text.size());
    }
    const std::string utf8 = ui::Cp1252ToUtf8(text);
    Check(IsUtf8(utf8));

    // A font with tab stops, and one whose characters have no width at all.
    for (const ui_test::FixedFont& font : {ui_test::FixedFont(13, 7), ui_test::FixedFont(1, 0)}) {
        const ui::LabelTextLayout layout = ui::LayOutLabelText(text, font);
        Check(layout.height == font.Height() && layout.width >= 0);
        // Right edge of the previous run: runs must come from left to right without overlapping,
        // and the last one must end within the layout's width.
        int x = 0;
        for (const ui::TextRun& run : layout.runs) {
            Check(run.x >= x && IsUtf8(run.utf8) && !run.utf8.empty());
            x = run.x + font.TextWidth(run.utf8);
        }
        Check(x <= layout.width);
        for (const ui::Rect& line : layout.underlines) {
            Check(line.left >= 0 && line.width >= 0 && line.Right() <= layout.width && line.height == 1);
        }
    }
    return 0;
}
