#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/arpeggios.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// Rusty railings: a grinding D minor riff on four channels, as an Amiga tracker plays it: drums on
// one, the bass riff on the second, the lead on the third, hats, the struck rail and the chords'
// arpeggios sharing the fourth, all panned hard.
// Form: the riff alone for two bars; a sixteen-bar verse vamping on D minor; the chorus; the verse
// again, its hats doubled and its tune turned; the chorus; a bridge held on the Neapolitan E flat
// in half time; a break where the hollow lead takes the verse over the bare riff, its first four
// bars twice round; the chorus twice, the second time slid and ornamented; and round into the verse
// again.
ComposedSong rostiga_racken() {
    Arrangement a({.tonic = 2, .mode = Mode::Minor,
                   .speed = 6, .bpm = 125, .tuning_cents = 14},
                  4);
    a.gain = 2.2;
    enum { Drums, Bass, Lead, Top };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick at 8.4 kHz. A drum
    // machine played hard: a swept kick with a hard click, a machine snare with a short snappy tail,
    // square-wave hats and a floor tom; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 230, .end_hz = 52, .drop_s = 0.016, .decay_s = 0.11, .click = 0.6, .click_hz = 3400,
                .circuit = synth::KickCircuit::Swept};
    kit.snare = {.body_hz = 182, .body_overtone = 1.72, .body_decay_s = 0.05, .body_level = 0.9, .tail_hz = 3200,
                 .tail_width = 0.6, .tail_decay_s = 0.075, .tail_level = 1.5, .crack = 0.5, .circuit = synth::SnareCircuit::Machine};
    kit.closed_hat = {.decay_s = 0.022, .pitch = 0.95, .ring = 5, .metal = 0.9, .sizzle = 0.3, .sizzle_hz = 7500,
                      .source = synth::MetalSource::Squares};
    kit.crash = {.decay_s = 0.5, .pitch = 0.8, .ring = 4, .metal = 0.9, .sizzle = 0.6, .sizzle_hz = 6500,
                 .source = synth::MetalSource::Squares};
    kit.open_hat = {.decay_s = 0.12, .pitch = 0.95, .ring = 5, .metal = 0.9, .sizzle = 0.4, .sizzle_hz = 7000,
                    .source = synth::MetalSource::Squares};
    kit.low_tom = {.hz = 88, .bend = 0.4, .decay_s = 0.16, .stick_hz = 2100};
    kit.dirt = 0.35;
    kit.room = 0.04;
    const int kick = a.add(low.drum("kick", synth::Drum::Kick, kit, 917), 22, false);
    const int snare = a.add(lib.drum("snare", synth::Drum::Snare, kit, 11), 44, false);
    const int hat = a.add(metal.drum("hat", synth::Drum::ClosedHat, kit, 12), 22, false);
    const int rail = a.add(synth::clang("rail", 310, {1, 2.32, 4.25, 6.63, 9.38}, 0.5, 13), 22, false);
    const int bs = a.add(low.bass({.name = "bass", .brightness = 6, .attack_brightness = 14, .seed = 14}), 16, true, -6);
    const int pd = a.add(lib.pad({.name = "pad", .brightness = 5, .detune = 0.5, .attack = 24, .seed = 15}), 10, true, 9);
    const int ld = a.add(lib.lead({.name = "lead", .brightness = 9, .tilt = 1.0, .breath = 0, .attack = 2,
                                   .vibrato = {0, 30, 3, 18}, .seed = 16}),
                         25, true, 2);
    const int crash = a.add(metal.drum("crash", synth::Drum::Crash, kit, 17), 20, false);
    const int open_hat = a.add(metal.drum("open hat", synth::Drum::OpenHat, kit, 19), 20, false);
    const int tom = a.add(lib.drum("floor tom", synth::Drum::LowTom, kit, 20), 40, false);
    const int gl = a.add(lib.lead({.name = "hollow lead", .brightness = 5, .tilt = 1.2, .odd = true, .breath = 0,
                                   .attack = 4, .vibrato = {0, 40, 2, 12}, .seed = 18}),
                         19, true, 14);
    amiga_stereo(a, 112);
    library().habits(a, {"oil your railings"});
    using written::Hit;
    const std::vector<Hit> drums = {{'k', kick}, {'K', kick, a.volume_of(kick) * 5 / 4}, {'s', snare},
                                    {'S', snare, a.volume_of(snare) * 5 / 4}, {'g', snare, a.volume_of(snare) * 2 / 5},
                                    {'r', snare, -1, xm::fx::kExtended, 0x93}, {'t', tom}, {'c', crash}};
    const std::vector<Hit> top = {{'h', hat}, {'H', hat, a.volume_of(hat) * 3 / 2}, {'q', hat, a.volume_of(hat) / 2},
                                  {'o', open_hat}, {'R', rail}, {'z', rail, a.volume_of(rail) / 2}};
    const TuneStyle plain = {.tail_slide = 0};

    // The riff, on each chord it meets; the last bar of a phrase climbs back to the top D.
    const std::string rDm = "2D2 1D2 2D3 1D2 2F3 2D2 1F2 2D2 1A1 2C2";
    const std::string rDmUp = "2D2 1D2 2D3 1D2 2F3 2D2 1F2 1G2 1A2 1C3 2D3";
    const std::string rBb = "2Bb1 1Bb1 2Bb2 1Bb1 2A2 2Bb1 1D2 2Bb1 1F1 2A1";
    const std::string rC = "2C2 1C2 2C3 1C2 2Bb2 2C2 1E2 2C2 1G1 2Bb1";
    const std::string rA = "2A1 1A1 2A2 1A1 2G2 2A1 1C#2 2A1 1E1 2G1";
    const std::string rAup = "2A1 1A1 2A2 1A1 2G2 2A1 1C#2 1E2 1G2 1A2 2C#3";
    const std::string rF = "2F1 1F1 2F2 1F1 2E2 2F1 1A1 2F1 1C2 2E2";
    const std::string rGm = "2G1 1G1 2G2 1G1 2F2 2G1 1Bb1 2G1 1D2 2F2";
    const std::string verse_bass = written::bars({rDm, rDm, rDm, rDmUp, rBb, rBb, rC, rC, rDm, rDm, rDm, rDmUp, rBb, rC, rA, rAup});
    const std::string chorus_bass = written::bars({rF, rF, rC, rC, rDm, rBb, rGm, rAup});

    // Drums: the groove, its turn at the end of four bars, and a fill into each new part.
    const std::string gA = "k...s..k..k.s...", gB = "k...s..k..kks.gs", gFill = "k...s..kt.t.trSS";
    const std::string gC = "k...S..kk.k.S..k", gCrash = "c...S..kk.k.S..k", gCFill = "k.k.S..kS.t.tSSS";
    const std::string verse_drums = written::bars({gA, gA, gA, gB, gA, gA, gA, gB, gA, gA, gA, gB, gA, gA, gA, gFill});
    // The second verse crashes in on its downbeats, each half.
    const std::string gACrash = "c...s..k..k.s...";
    const std::string verse_drums2 = written::bars({gACrash, gA, gA, gB, gA, gA, gA, gB, gACrash, gA, gA, gB, gA, gA, gA, gFill});
    const std::string chorus_drums = written::bars({gCrash, gC, gC, gC, gC, gC, gC, gCFill});
    // The top channel: hats with the rail struck into them.
    const std::string hA = "h.hqh.hqh.hqh.o.", hRail = "h.hqh.hqh.R.h.o.", hB = "hqhqHqhqhqhqHqoq", hBRail = "hqhqHqhqhqRqHqoq";

    // The verse tune: a figure hammered on the fifth and down, answered on the third above; its
    // first four bars come back as they were before the last answer.
    const char* const kFigure = "2A4 1A4 1G4 2A4 2C5 3D5 1C5 2A4 2G4";
    const std::string verse = written::bars({kFigure, "3F4 1G4 2A4 1F4 3D4 1E4 1D4 2E4 2F4", kFigure, "3F4 1E4 2D4 2C4 6D4 2r",
                                             "2D5 1D5 1C5 2D5 2F5 3D5 1C5 2Bb4 2A4", "4Bb4 2A4 2G4 6F4 2r",
                                             "2E5 1E5 1D5 2E5 2G5 3E5 1D5 2C5 2Bb4", "4C5 2Bb4 2A4 6G4 2r",
                                             kFigure, "3F4 1G4 2A4 1F4 3D4 1E4 1D4 2E4 2F4", kFigure, "3F4 1E4 2D4 2C4 6D4 2r",
                                             "2D5 1D5 1C5 2D5 2F5 3D5 1C5 2Bb4 2A4", "2E5 1E5 1D5 2E5 2G5 3E5 1D5 2C5 2Bb4",
                                             "6A4 1Bb4 1A4 2G4 2F4 2E4 2C#4", "12A4* 4r"});
    // Its second time: slid into, the figure's end turned, the answer pushed higher.
    const char* const kFigure2 = "2A4 1A4 1G4 2A4 2C5 1D5 1E5 1D5 1C5 2A4 2G4";
    const std::string verse2 = written::bars({kFigure2, "3F4 1G4 2A4 2F4 4~D4 2E4 2F4", kFigure2, "3F4 1E4 2D4 2C4 6D4 2r",
                                              "2D5 1D5 1C5 2D5 2F5 3D5 1C5 2Bb4 2A4", "4Bb4 1C5 1Bb4 2A4 6~D5 2r",
                                              "2E5 1E5 1D5 2E5 2G5 3E5 1D5 2C5 2Bb4", "4C5 1D5 1C5 2Bb4 6~E5 2r",
                                              kFigure2, "3F4 1G4 2A4 2F4 4~D4 2E4 2F4", kFigure2, "3F4 1E4 2D4 2C4 6D4 2r",
                                              "2F5 1F5 1E5 2F5 2D5 3F5 1E5 2D5 2C5", "2G5 1G5 1F5 2E5 2C5 3E5 1D5 2C5 2Bb4",
                                              "6A4 1Bb4 1A4 2G4 2F4 2E4 2C#4", "12~A4* 4r"});
    // The chorus: the tonic's third rung three times, stepping down through the borrowed C sharp.
    const std::string chorus = written::bars({"3F5 1F5 2F5 1A4 3C5 1D5 1C5 1D5 3E5", "3F5 1G5 2F5 2E5 8C5", "3E5 1E5 2E5 1G4 3C5 1D5 1C5 1D5 3E5",
                                              "3E5 1F5 2E5 2D5 6C5 2r", "3D5 1C5 2D5 2F5 4E5 2D5 2C5", "3D5 1E5 2F5 2D5 4Bb4 2A4 2Bb4",
                                              "3G4 1A4 2Bb4 2D5 4C5 2Bb4 2A4", "8E5* 2D5 2C#5 2B4 2A4"});
    const std::string chorus_slid = written::bars({"3F5 1F5 2F5 1A4 3~C5 1D5 1C5 1D5 3E5", "3F5 1G5 2F5 2E5 4~C5 1D5 1C5 2A4",
                                                   "3E5 1E5 2E5 1G4 3~C5 1D5 1C5 1D5 3E5", "3E5 1F5 2E5 2D5 6~G5 2r",
                                                   "3F5 1E5 2D5 2F5 4E5 1F5 1E5 2C5", "3D5 1E5 2F5 2D5 4~Bb4 2A4 2Bb4",
                                                   "3G4 1A4 2Bb4 2D5 4C5 1D5 1C5 2A4", "8~E5* 2D5 2C#5 2B4 2A4"});
    // The chords of the chorus as the fourth channel's arpeggios, a stab on each beat.
    auto stabs = [](const std::string& root, const char* xy) {
        const std::string n = root + "+" + xy;
        return "3" + n + " 1r 3" + n + " 1r 2" + n + " 2" + n + " 3" + n + " 1r";
    };
    const std::string chorus_held = written::bars({"16F4+47", "8F4+47 8F4+47", "16C4+47", "8C4+47 8C4+47", "16D4+37", "16Bb3+47",
                                                   "16G3+37", "8A3+47 4A3+47 4A3+47"});
    const std::string chorus_drums2 = written::bars({gCrash, gC, gC, "k...S..kk.k.S.kk", gC, gC, "k...S..kk.kkS..k", gCFill});
    const std::string chorus_top = written::bars({stabs("F4", "47"), stabs("F4", "47"), stabs("C4", "47"), stabs("C4", "47"),
                                                  stabs("D4", "37"), stabs("Bb3", "47"), stabs("G3", "37"), "16A3+47"});

    // Two bars of the riff alone, a ghost leading the drums in.
    const Section intro = a.section(2, "1");
    a.tune(intro, Bass, bs, written::bars({rDm, rDmUp}), plain);
    written::beat(a, intro, Drums, drums, "................|............g.gS");

    auto verse_in = [&](const std::string& tune, const std::string& hats, const std::string& hats_rail, const std::string& beat) {
        Section s = a.section(16, "1");
        a.tune(s, Bass, bs, verse_bass, plain);
        written::beat(a, s, Drums, drums, beat);
        written::beat(a, s, Top, top, written::bars({hats, hats, hats, hats_rail, hats, hats, hats, hats_rail, hats, hats, hats,
                                                     hats_rail, hats, hats, hats_rail, "h.h.h.h.R...R.R."}));
        a.tune(s, Lead, ld, tune);
        return s;
    };
    auto chorus_in = [&](const std::string& tune, const std::string& beat, const std::string& chords) {
        Section s = a.section(8, "1");
        a.tune(s, Bass, bs, chorus_bass, plain);
        written::beat(a, s, Drums, drums, beat);
        written::arpeggios(a, s, Top, pd, chords, plain);
        a.tune(s, Lead, ld, tune);
        return s;
    };

    const Section first = verse_in(verse, hA, hRail, verse_drums);
    a.restart_at(first);
    const Section chorus1 = chorus_in(chorus, chorus_drums, chorus_top);
    verse_in(verse2, hB, hBRail, verse_drums2);
    chorus_in(chorus, chorus_drums2, chorus_held);

    // The bridge: the bass holds E flat under the half-time drums; the lead sings long notes over
    // the rail and a slow arpeggio.
    const Section bridge = a.section(8, "1");
    a.tune(bridge, Bass, bs,
           "4Eb2 2Eb2 2Bb1 4Eb2 2Bb1 2Eb2 | 4Eb2 2Eb2 2Bb1 4Eb2 2F2 2G2 | 4Eb2 2Eb2 2Bb1 4Eb2 2Bb1 2Eb2 | "
           "4Eb2 2Eb2 2Bb1 4Eb2 2D2 2C2 | 4Bb1 2Bb1 2F1 4Bb1 2F1 2Bb1 | 4Bb1 2Bb1 2F1 4Bb1 2C2 2D2 | " + rA + " | " + rAup,
           plain);
    written::beat(a, bridge, Drums, drums,
                  written::bars({"k.......s.......", "k.........k.s...", "k.......s.......", "k.........k.s..g", "k.......s.......",
                                 "k.........k.s...", "k...s...k...s...", "k.s.k.s.t.t.tSSS"}));
    written::arpeggios(a, bridge, Top, pd,
                       "8Eb4+47 4r 4Eb4+47 | 8Eb4+47 8Eb4+47 | 8Eb4+47 4r 4Eb4+47 | 8Eb4+47 8Eb4+47 | "
                       "8Bb3+47 4r 4Bb3+47 | 8Bb3+47 8Bb3+47 | 8A3+47 8A3+47 | 16A3+47",
                       plain);
    a.tune(bridge, Lead, ld, "8D5 4Bb4 4G4 | 8G4 2Bb4 2C5 4Eb5 | 12D5* 4Bb4 | 8G4 8Bb4 | 8D5 4F5 4Eb5 | 8D5 2C5 2Bb4 4F4 | "
                             "8E5 4D5 4C#5 | 12E5* 4r");

    // The break: the hollow lead takes the verse over the bare riff and the rail, its first four
    // bars played three times round, as a tracker loops a pattern; then up through B flat and C.
    const Section brk = a.section(4, "1");
    a.tune(brk, Bass, bs, written::bars({rDm, rDm, rDm, rDmUp}), plain);
    written::beat(a, brk, Drums, drums, written::bars({"k.......k.k.....", "k.......k.k.....", "k.......k.k.....", "k.......k.k...g."}));
    written::beat(a, brk, Top, top, written::bars({"R.........z.....", "..........R.....", "R.........z.....", "R...R...R...zzzz"}));
    a.tune(brk, Lead, gl, written::bars({kFigure, "3F4 1G4 2A4 2F4 4D4 2E4 2F4", kFigure, "3F4 1E4 2D4 2C4 6D4 2r"}));
    a.again(brk);
    a.again(brk);
    const Section brk_turn = a.section(4, "1");
    a.tune(brk_turn, Bass, bs, written::bars({rBb, rC, rA, rAup}), plain);
    written::beat(a, brk_turn, Drums, drums,
                  written::bars({"k...s..k..k.s...", "k...s..k..k.s...", "k...s..k..kks.gs", "k...s..kt.t.trSS"}));
    written::beat(a, brk_turn, Top, top,
                  written::bars({"h.hqh.hqh.hqh.o.", "h.hqh.hqh.hqh.o.", "h.hqh.hqh.R.h.o.", "h.h.h.h.R...R.R."}));
    a.tune(brk_turn, Lead, gl, written::bars({"2D5 1D5 1C5 2D5 2F5 3D5 1C5 2Bb4 2A4", "2E5 1E5 1D5 2E5 2G5 3E5 1D5 2C5 2Bb4",
                                              "6A4 1Bb4 1A4 2G4 2F4 2E4 2C#4", "8E4 4F4 4G4"}));

    // The chorus twice: as it came first, then slid.
    a.again(chorus1);
    chorus_in(chorus_slid, chorus_drums, chorus_held);
    return finish(a);
}

}  // namespace songs::vintu
