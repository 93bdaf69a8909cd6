// The title label's text rules: Windows-1252 conversion, the ampersand rule, tabs, and the
// rounding the layout is scaled with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/toolkit/fixed_font.h"
#include "ui/toolkit/cp1252.h"
#include "ui/toolkit/display.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/label_text.h"

namespace {

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; elsewhere the byte is its own code
// point. The cases cluster in that range and at its borders.
TEST(Cp1252, CharactersOfTheCodePage) {
    struct Case {
        unsigned char byte;
        char32_t expected;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x82, 0x201A}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x94, 0x201D}, {0x96, 0x2013},
        {0x97, 0x2014}, {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, 0x00C4},
        {0xE4, 0x00E4}, {0xFF, 0x00FF},
        // Left unassigned by the code page: passed through as C1 controls.
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
    };
    for (const Case& c : cases) {
        // The byte is widened to int because a stream would print an unsigned char as a character,
        // even with std::hex.
        EXPECT_EQ(ui::Cp1252ToUnicode(c.byte), c.expected) << "byte 0x" << std::hex << int{c.byte};
    }
}

TEST(Cp1252, Utf8Encoding) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    // The literals are split after \xE4 because a hex escape takes in every hex digit that
    // follows, and the c of the next piece is one. The results run from one byte for ASCII to
    // three for 0x80, which is U+20AC. Ampersands and tabs pass through, as their rules are
    // applied elsewhere.
    const Case cases[] = {
        {"", ""},
        {"vintu - rostiga r\xE4" "cken", "vintu - rostiga r\xC3\xA4" "cken"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x99", "\xE2\x84\xA2"},
        {"\x9F", "\xC5\xB8"},
        {"\x81", "\xC2\x81"},
        {"\xFF", "\xC3\xBF"},
        {"a&b\tc", "a&b\tc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
    }
}

// The underlined values are indexes into the shown text, not into the caption. In "&&&x" the first
// two ampersands become one literal at index 0 and the third marks x at index 1. The shown text is
// still one byte per character, so indexes equal character positions.
TEST(AmpersandRule, Table) {
    struct Case {
        std::string caption;
        std::string shown;
        std::vector<std::size_t> underlined;
    };
    const Case cases[] = {
        {"", "", {}},
        {"plain", "plain", {}},
        {"&Play", "Play", {0}},
        {"a&&b", "a&b", {}},
        {"&&&x", "&x", {1}},
        {"&&&&", "&&", {}},
        {"a&b&c", "abc", {1, 2}},
        {"end&", "end", {}},
        {"&", "", {}},
        {"drm&qef", "drmqef", {3}},
        {"x&\xE4", "x\xE4", {1}},
    };
    for (const Case& c : cases) {
        const ui::PrefixedText result = ui::ApplyAmpersandRule(c.caption);
        EXPECT_EQ(result.text, c.shown) << c.caption;
        EXPECT_EQ(result.underlined, c.underlined) << c.caption;
    }
}

TEST(LabelTextLayout, WidthWithTabsAndEmptyText) {
    // Six pixels a character: a tab stop every 48 pixels.
    const ui_test::FixedFont font(13, 6);
    struct Case {
        std::string caption;
        int width;
    };
    // A tab advances to the next multiple of 48: in "a\tb" the pen goes from 6 to 48 and b ends at
    // 54. Eight letters already end at 48, so the tab after them goes on to 96. The last case has
    // six characters but seven UTF-8 bytes, and its width of 36 shows that characters are counted.
    const Case cases[] = {
        {"", 6},                  // measured as one space
        {"&", 6},                 // nothing shown: as empty
        {"abc", 18},
        {"a&&b", 18},
        {"&abc", 18},
        {"a\tb", 48 + 6},
        {"\t", 48},
        {"abcdefgh\tx", 96 + 6},  // a tab on a stop moves to the next one
        {"a\t\tb", 96 + 6},
        {"r\xE4" "cken", 36},
    };
    for (const Case& c : cases) {
        const ui::LabelTextLayout layout = ui::LayOutLabelText(c.caption, font);
        EXPECT_EQ(layout.width, c.width) << c.caption;
        // The height is the font's, even when nothing is shown.
        EXPECT_EQ(layout.height, 13) << c.caption;
    }
    // The text ends at its first NUL.
    EXPECT_EQ(ui::LayOutLabelText(std::string("ab\0cd", 5), font).width, 12);
}

TEST(LabelTextLayout, RunsAndUnderlines) {
    const ui_test::FixedFont font(13, 6);
    // The tab ends the first run, and the second starts at the stop at 48. The marked b is
    // character 1, so its line starts at x = 6; d begins the second run. Both lines lie on row 13
    // - 2 = 11, the font's underline row, and are one character wide.
    const ui::LabelTextLayout layout = ui::LayOutLabelText("a&bc\t&d\xE4", font);
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_EQ(layout.runs[0].x, 0);
    EXPECT_EQ(layout.runs[0].utf8, "abc");
    EXPECT_EQ(layout.runs[1].x, 48);
    EXPECT_EQ(layout.runs[1].utf8, "d\xC3\xA4");
    const std::vector<ui::Rect> expected = {{6, 11, 6, 1}, {48, 11, 6, 1}};
    EXPECT_EQ(layout.underlines, expected);
    EXPECT_EQ(layout.width, 48 + 12);
}

TEST(MulDiv, RoundsToNearestHalvesAwayFromZero) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // 280 * 16 / 13 is 344.6 and gives 345, while 13 * 3 / 2 is 19.5 and gives 20, or -20 when
    // negative. A zero denominator yields -1, which is also a possible true result, so a caller
    // can't detect the error from the value alone.
    const Case cases[] = {
        {218, 16, 13, 268}, {243, 16, 13, 299}, {280, 16, 13, 345}, {117, 16, 13, 144},
        {13, 3, 2, 20},     {-13, 3, 2, -20},   {11, 120, 96, 14},  {11, 112, 96, 13},
        {11, 96, 96, 11},   {7, 1, 0, -1},      {5, -1, 2, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(XftDpi, FromResourceDatabaseText) {
    struct Case {
        std::string resources;
        int dpi;
    };
    // The entry is found among other resources and also under the wildcard name, and a fraction
    // comes back as a whole number. A missing, non-numeric or negative value gives 0, so 0 means
    // that no usable setting was found and must not be used as a scale.
    const Case cases[] = {
        {"Xft.dpi:\t120\n", 120},
        {"Xft.antialias:\t1\nXft.dpi:\t96.4\nXft.hinting:\t1\n", 96},
        {"*dpi: 144\n", 144},
        {"Xft.hinting: 1\n", 0},
        {"", 0},
        {"Xft.dpi: wide\n", 0},
        {"Xft.dpi: -5\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::XftDpiFromResources(c.resources), c.dpi) << c.resources;
    }
}

}  // namespace
