// Chords as a tracker's arpeggio written note by note, and pattern texts joined bar by bar.
#include "tools/xm/compose/arpeggios.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/synth/synth.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Arpeggios : ::testing::Test {
    songs::Arrangement a{{.file_name = "t.xm", .title = "t", .tonic = 2, .mode = songs::Mode::Minor}, 2};
    int tone = a.add(synth::instrument("tone", synth::tone_sample("tone", {}), synth::adsr(0, 4, 40), 0x100), 40, true);
    songs::Section s = a.section(2, "1");
};

TEST_F(Arpeggios, EachNoteCarriesItsOwnArpeggioForAsLongAsItSounds) {
    songs::written::arpeggios(a, s, 0, tone, "6D4+37 2r 4F4!+47 4_ | 8A3 8:1+3C", {.tail_slide = 0});
    struct Expected {
        int row, note, effect, param;
    };
    const Expected cases[] = {
        {0, 51, xm::fx::kArpeggio, 0x37},   // struck with its arpeggio
        {5, 0, xm::fx::kArpeggio, 0x37},    // the arpeggio goes on over the rows it sounds
        {6, xm::kKeyOff, 0, 0},             // a rest releases it and stops the arpeggio
        {7, 0, 0, 0},
        {8, 54, xm::fx::kArpeggio, 0x47},   // the next chord's own
        {15, 0, xm::fx::kArpeggio, 0x47},   // a tie keeps the arpeggio of the note it lengthens
        {16, 46, 0, 0},                     // a plain note plays plain
        {23, 0, 0, 0},
        {24, 51, xm::fx::kArpeggio, 0x3C},  // a scale step, hex digits above nine
        {31, 0, xm::fx::kArpeggio, 0x3C},
    };
    for (const Expected& e : cases) {
        const xm::Cell& c = a.cell(e.row, 0);
        EXPECT_EQ(e.note, c.note) << "row " << e.row;
        EXPECT_EQ(e.effect, c.effect) << "row " << e.row;
        EXPECT_EQ(e.param, c.param) << "row " << e.row;
    }
    // The accent after the pitch is the tune's: the volume column says it.
    EXPECT_NE(0, a.cell(8, 0).volume);
    EXPECT_EQ(0, a.cell(0, 0).volume);

    const std::string bad[] = {
        "16D4+3",    // one digit
        "16D4+37x",  // something after the digits
        "16D4+3g",   // not a hex digit
        "40D4+37",   // past the end of the section
    };
    for (const std::string& text : bad) EXPECT_THROW(songs::written::arpeggios(a, s, 1, tone, text), std::invalid_argument) << text;
}

TEST(Bars, JoinBarsWithBarLines) {
    EXPECT_EQ("a | b | c", songs::written::bars({"a", "b", "c"}));
    EXPECT_EQ("x", songs::written::bars({"x"}));
    EXPECT_EQ("", songs::written::bars({}));
    EXPECT_EQ("k... | k... | k...", songs::written::times(3, "k..."));
    EXPECT_EQ("", songs::written::times(0, "k..."));
}

}  // namespace
