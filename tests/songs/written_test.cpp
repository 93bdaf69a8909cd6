// The notation for parts written out row by row: drum rows, chords voice by voice, effect columns.
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using songs::written::Hit;

struct Written : ::testing::Test {
    songs::Arrangement a{{.file_name = "t.xm", .title = "t", .tonic = 0, .mode = songs::Mode::Minor}, 4};
    int tone = a.add(synth::instrument("tone", synth::tone_sample("tone", {}), synth::adsr(0, 4, 40), 0x100), 40, true);
    int knock = a.add(synth::knock("knock", 400, 0.02, 0.1, 1), 40, false);
    songs::Section s = a.section(2, "1");
};

TEST_F(Written, DrumRowsPlayTheirMarks) {
    const std::vector<Hit> kit = {{'k', knock}, {'g', knock, 12}, {'r', knock, -1, xm::fx::kExtended, 0x93}, {'t', knock, -1, 0, 0, 37}};
    songs::written::beat(a, s, 0, kit, "k...g...........|........r..t...^|");
    struct Expected {
        int row, note, instrument, volume, effect, param;
    };
    const Expected cases[] = {
        {0, 49, knock, 0, 0, 0},                         // the instrument's own volume: nothing in the column
        {1, 0, 0, 0, 0, 0},                              // a dot leaves the row empty
        {4, 49, knock, 0x10 + 12, 0, 0},                 // a ghost at its own volume
        {24, 49, knock, 0, xm::fx::kExtended, 0x93},     // a roll carries its retrigger
        {27, 37, knock, 0, 0, 0},                        // a hit on a note of its own
        {31, xm::kKeyOff, 0, 0, 0, 0},                   // a key-off
    };
    for (const Expected& e : cases) {
        const xm::Cell& c = a.cell(e.row, 0);
        EXPECT_EQ(e.note, c.note) << "row " << e.row;
        EXPECT_EQ(e.instrument, c.instrument) << "row " << e.row;
        EXPECT_EQ(e.volume, c.volume) << "row " << e.row;
        EXPECT_EQ(e.effect, c.effect) << "row " << e.row;
        EXPECT_EQ(e.param, c.param) << "row " << e.row;
    }
    // From a later bar of the section on.
    songs::written::beat(a, s, 1, kit, "k...", 1);
    EXPECT_EQ(knock, a.cell(16, 1).instrument);
    EXPECT_EQ(0, a.cell(0, 1).note);

    const std::string bad[] = {
        "k..|",               // a bar line inside a bar
        "x",                  // a mark the kit does not have
        std::string(33, 'k'),  // past the end of the section
    };
    for (const std::string& text : bad) EXPECT_THROW(songs::written::beat(a, s, 2, kit, text), std::invalid_argument) << text;
}

TEST_F(Written, ChordsPlayEachVoiceOnItsChannel) {
    const std::vector<int> voices = {1, 2, 3};
    songs::written::chords(a, s, voices, tone, "8C4/Eb4/G4? 4_ 4r | 8~D4/F4 8:1/:3/:5'", {.tail_slide = 0});
    // The first chord: every voice struck together, the mark after the last pitch softening all three.
    const int soft = 0x10 + a.volume_of(tone) * 66 / 100;
    const int first[] = {49, 52, 56};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(first[v], a.cell(0, voices[v]).note) << v;
        EXPECT_EQ(soft, a.cell(0, voices[v]).volume) << v;
        EXPECT_EQ(0, a.cell(8, voices[v]).note) << v;  // tied on
        EXPECT_EQ(xm::kKeyOff, a.cell(12, voices[v]).note) << v;  // all released
    }
    // Two voices slide (the third, with no pitch of its own, rests); then scale steps of C minor.
    EXPECT_EQ(51, a.cell(16, 1).note);
    EXPECT_EQ(54, a.cell(16, 2).note);
    EXPECT_EQ(0, a.cell(16, 3).note);
    const int steps[] = {49, 52, 68};
    for (int v = 0; v < 3; ++v) EXPECT_EQ(steps[v], a.cell(24, voices[v]).note) << v;

    EXPECT_THROW(songs::written::chords(a, s, {1, 2}, tone, "8C4/E4/G4"), std::invalid_argument);  // more voices than channels
    EXPECT_THROW(songs::written::chords(a, s, voices, tone, "C4/E4"), std::invalid_argument);      // no length
    EXPECT_THROW(songs::written::chords(a, s, voices, tone, "4C4 |"), std::invalid_argument);      // a bar line inside a bar
}

TEST_F(Written, EffectColumnsRunOverTheirRows) {
    a.tune(s, 0, tone, "16C4 | 16C4", {.tail_slide = 0});
    songs::written::effects(a, s, 0, "4:037");
    EXPECT_EQ(0, a.cell(4, 0).effect);
    EXPECT_EQ(0x37, a.cell(0, 0).param);
    EXPECT_EQ(0x37, a.cell(3, 0).param);
    songs::written::effects(a, s, 0, "2- 2:A0F 12:446", 1);
    EXPECT_EQ(0, a.cell(17, 0).effect);
    EXPECT_EQ(xm::fx::kVolumeSlide, a.cell(18, 0).effect);
    EXPECT_EQ(0x0F, a.cell(19, 0).param);
    EXPECT_EQ(xm::fx::kVibrato, a.cell(31, 0).effect);
    EXPECT_EQ(0x46, a.cell(31, 0).param);
    EXPECT_EQ(49, a.cell(16, 0).note);  // the notes stay as they were

    const char* bad[] = {"4037", "4:37", "4:0G7", "40:037", "2- |"};
    for (const char* text : bad) EXPECT_THROW(songs::written::effects(a, s, 0, text), std::invalid_argument) << text;
}

}  // namespace
