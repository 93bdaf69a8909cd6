#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/arpeggios.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// Horseradish: hot and quick, phrygian, at speed 3 so the chip's arpeggios whirr; six channels
// panned hard, as an Amiga tracker would.
// Form: no intro, the band comes in on the hook. The verse: two bars of E and two of F, each on its
// bass riff, the chip joining as it goes down through D minor and A minor home; the chorus (E minor,
// F, E minor, E; then C, D minor, F and the Spanish E major that pulls home); the verse again, the
// hats and the block busier; the chorus; a middle in half time that walks down from A minor two bars
// a chord; the chip's solo over the verse's rock, the band dropping out at its end; the chorus
// twice, the second chorus again and then the last with the drums pushing and the hats open; and a
// cold stop on the band's unison hits.
ComposedSong pepparrot() {
    Arrangement a({.tonic = 4, .mode = Mode::Phrygian,
                   .speed = 3, .bpm = 76, .tuning_cents = 15},
                  6);
    a.gain = 3.9;
    enum { Drums, Bass, Lead, Top, Chip, Stab };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass at 8.4
    // kHz. A small drum machine: a short bridged-T kick that barely drops, three quick hands, square-
    // wave hats that tick; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 150, .end_hz = 62, .drop_s = 0.012, .decay_s = 0.09, .click = 0.7, .click_hz = 4200,
                .circuit = synth::KickCircuit::BridgedT};
    kit.clap = {.claps = 3, .gap_s = 0.006, .gap_jitter_s = 0.003, .hands_hz = 1900, .hands_width = 1.8, .tail_s = 0.06,
                .body_hz = 240, .body_decay_s = 0.02, .body_level = 0.35};
    kit.closed_hat = {.decay_s = 0.016, .pitch = 1.15, .ring = 2, .metal = 0.4, .sizzle = 0.6, .sizzle_hz = 7000,
                      .source = synth::MetalSource::Squares};
    kit.crash = {.decay_s = 0.45, .pitch = 0.95, .ring = 3, .metal = 0.6, .sizzle = 0.7, .sizzle_hz = 7000,
                 .source = synth::MetalSource::Squares};
    kit.open_hat = {.decay_s = 0.1, .pitch = 1.1, .ring = 2, .metal = 0.45, .sizzle = 0.7, .sizzle_hz = 7000,
                    .source = synth::MetalSource::Squares};
    kit.high_tom = {.hz = 210, .bend = 0.3, .decay_s = 0.1, .stick_hz = 3000};
    kit.dirt = 0.15;
    kit.room = 0.03;
    const int kick = a.add(low.drum("tight kick", synth::Drum::Kick, kit, 922), 20, false);
    const int clap = a.add(lib.drum("clap", synth::Drum::Clap, kit, 81), 40, false);
    const int hat = a.add(metal.drum("hat", synth::Drum::ClosedHat, kit, 82), 22, false);
    const int blk = a.add(synth::knock("woodblock", 880, 0.02, 0.2, 83), 24, false);
    const int bs = a.add(low.bass({.name = "pluck bass", .brightness = 6, .attack_brightness = 16, .odd = true,
                                   .decay = 10, .sustain = 16, .seed = 84}),
                         18, true, -5);
    const int chip = a.add(lib.organ({.name = "chip", .drawbars = {1, 0, 0.3, 0, 0.14, 0, 0.06, 0, 0.03}, .leakage = 0, .seed = 85}), 12, true, 8);
    const int ld = a.add(lib.lead({.name = "square", .brightness = 10, .tilt = 1.0, .odd = true, .breath = 0, .attack = 1,
                                   .vibrato = {1, 0, 3, 36}, .seed = 86}),
                         25, true, 3);
    const int stab = a.add(lib.pluck({.name = "stab", .seconds = 0.3, .damping = 0.8, .brightness = 1.0, .seed = 87}), 20, true, 12);
    const int crash = a.add(metal.drum("crash", synth::Drum::Crash, kit, 88), 20, false);
    const int open_hat = a.add(metal.drum("open hat", synth::Drum::OpenHat, kit, 89), 20, false);
    const int tom = a.add(lib.drum("tom", synth::Drum::HighTom, kit, 90), 34, false);
    // Left, right, right, left, left, right.
    amiga_stereo(a, 104);
    a.swing(1, 1);
    library().habits(a, {"hot hot hot!"});
    using written::Hit;
    const std::vector<Hit> drums = {{'k', kick}, {'K', kick, a.volume_of(kick) * 5 / 4}, {'c', clap},
                                    {'C', clap, a.volume_of(clap) * 5 / 4}, {'r', clap, -1, xm::fx::kExtended, 0x91},
                                    {'t', tom}, {'x', crash}};
    const std::vector<Hit> top = {{'h', hat}, {'H', hat, a.volume_of(hat) * 3 / 2}, {'q', hat, a.volume_of(hat) / 2},
                                  {'o', open_hat}, {'b', blk}, {'x', crash}};
    const TuneStyle plain = {.tail_slide = 0};

    // The lead. The hook: the tonic hammered, the flat second and back, a breath; answered on the
    // tonic; the hook a step up over F, and its answer. The verse's second half sings the hook's
    // rhythm over D minor and walks down home.
    const std::string hook = "2E5 2E5 1F5 1G5 2F5 2E5 2B4 4r";
    const std::string call = hook + " | 2G5 1F5 1E5 2F5 2D5 4E5 4r | 2F5 2F5 1G5 1A5 2G5 2F5 2C5 4r | 2A5 1G5 1F5 2G5 2E5 4F5 4r";
    const std::string verse_tune = call + " | 2D5 2D5 1E5 1F5 2E5 2D5 2A4 4r | 2C5 1B4 1A4 2B4 2G4 4A4 4r | 2A4 2C5 2D5 2C5 4A4 4F4 | 4G4 4F4 8E4";
    const std::string verse_answer =
        call + " | 2D5 2D5 1E5 1F5 2E5 2D5 2A4 4r | 2E5 2E5 2F5 2G5 4F5 4E5 | 4D5 2C5 2D5 4F5 4C5 | 4B4 4D5 8~E5";
    const std::string verse2_answer =
        call + " | 2D5 2D5 1E5 1F5 2E5 2D5 2A4 4r | 2E5 2E5 2F5 2G5 4F5 4E5 | 4C5 2A4 2C5 2D5 2C5 4A4 | 4B4 4D5 6~E5 1F5 1E5";
    // The chorus (E minor, F, E minor, E; C, D minor, F and the Spanish E major home): "hot, hot,
    // hot" on the top of each chord, the verse's hook in the middle, the top A and down to G sharp.
    const std::string chorus_tune = written::bars({"2G5 2G5 4G5 3E5 1F5 4B4", "2F5 2F5 4F5 3C5 1E5 4A4", hook,
                                                   "6E5 1F5 1E5 8r", "2G5 2G5 4G5 3E5 1F5 4C5", "2F5 2F5 4F5 3D5 1E5 4A4",
                                                   "2C5 2D5 2F5 2G5 8~A5*", "8G#5 4F5 4D5"});
    // The middle in half time: each bar of the tune spread over two.
    const std::string middle_tune = written::bars({"8A4 4B4 4C5", "16E5*", "8D5 4C5 4B4", "16G4*", "8C5 4D5 4C5", "8A4 8F4", "16B4*", "8r 4C5 4D5",
                                                   "8A4 4B4 4C5", "16E5*", "8D5 4C5 4B4", "16G4*", "4A4 4C5 4F5 4E5", "8D5 8C5", "16B4*",
                                                   "8r 4D5 4E5"});
    // The chip's solo over the verse's rock, twice round: a riff on E that comes back a step up over
    // F, run in sixteenths the second time.
    const std::string solo_tune = written::bars(
        {"2E4 2F4 2E4 2D4 2E4 2F4 2G4 2E4", "2F4 2E4 2D4 2C4 2D4 2E4 2F4 2D4", "2F4 2G4 2F4 2E4 2F4 2G4 2A4 2F4",
         "4A4 4G4 8F4", "2D4 2E4 2F4 2E4 2D4 2C4 2D4 2F4", "2E4 2D4 2C4 2B3 2C4 2D4 2E4 2C4", "2F4 2E4 2D4 2C4 2A3 2C4 2D4 2F4",
         "8E4 8r", "1E4 1F4 1E4 1F4 2E4 2D4 2E4 2F4 2G4 2E4", "2F4 2E4 2D4 2C4 2D4 2E4 2F4 2D4",
         "1F4 1G4 1F4 1G4 2F4 2E4 2F4 2G4 2A4 2F4", "4G4 4E4 8F4", "2D4 2E4 2F4 2G4 2A4 2G4 2F4 2E4", "2E4 2D4 2C4 2D4 2E4 2F4 2G4 2E4",
         "1F4 1G4 1F4 1E4 2D4 2C4 2B3 2C4 2D4 2B3", "8E4 8r"});

    // The bass: a riff on each chord, the pedal E under the verse's rock.
    const std::string rE = "2E2 1E2 1E3 2E2 1E2 1F2 2E2 1E2 1E3 2D3 2B2", rE2 = "2E2 1E2 1E3 2E2 1E2 1F2 2E2 1E2 1F3 2E3 2B2";
    const std::string rEup = "2E2 1E2 1E3 2E2 1E2 1F2 2E2 2F2 1G2 1A2 1B2 1D3";
    const std::string rDm = "2D2 1D2 1D3 2D2 1D2 1E2 2D2 1D2 1D3 2C3 2A2", rAm = "2A1 1A1 1A2 2A1 1A1 1B1 2A1 1A1 1A2 2G2 2E2";
    const std::string rF = "2F2 1F2 1F3 2F2 1F2 1G2 2F2 1F2 1F3 2E3 2C3";
    const std::string verse_bass = written::bars({rE, rE2, rF, rF, rDm, rAm, rF, rEup});
    const std::string verse_bass_end = written::bars({rE, rE2, rF, rF, rDm, rAm, rF, "2E2 1E2 1E3 2E2 1E2 1F2 2E2 6r"});
    const std::string chorus_bass = written::bars({"2E2 2E3 2E2 2E3 2E2 2E3 2B2 2E2", "2F2 2F3 2F2 2F3 2F2 2F3 2C3 2F2",
                                                   "2E2 2E3 2E2 2E3 2E2 2E3 2D3 2B2", "2E2 2E3 2E2 2E3 2E2 1E3 1D3 1C3 1B2 1A2 1G2",
                                                   "2C2 2C3 2C2 2C3 2C2 2C3 2B2 2G2", "2D2 2D3 2D2 2D3 2D2 2D3 2C3 2A2",
                                                   "2F2 2F3 2F2 2F3 2F2 2F3 2E3 2C3", "2E2 2E3 2E2 2E3 2G#2 2B2 2D3 2E3"});
    const std::string middle_bass = written::bars({"6A1 2A1 8A2", "6A1 2E2 4A2 4E2", "6G1 2G1 8G2", "6G1 2D2 4G2 4D2", "6F1 2F1 8F2",
                                                   "6F1 2C2 4F2 4C2", "6E1 2E1 8E2", "6E1 2B1 4E2 4G#2", "6A1 2A1 8A2", "6A1 2E2 4A2 4E2",
                                                   "6G1 2G1 8G2", "6G1 2D2 4G2 4D2", "6F1 2F1 8F2", "6F1 2C2 4F2 4C2", "6E1 2E1 8E2",
                                                   "6E1 2B1 4D2 4E2"});

    // The chip: chord stabs in the verse's second half, held arpeggios in the chorus with a breath
    // after its first line, and in the middle.
    auto stabs_of = [](const std::string& chord) { return "6" + chord + " 2r 6" + chord + " 2r"; };
    const std::string verse_chip = written::bars({"16r", "16r", "16r", "16r", stabs_of("D4+37"),
                                                  stabs_of("A3+37"), stabs_of("F4+47"), "6E4+37 2r 4E4+37 4E4+47"});
    const std::string chorus_chip = "16E4+37 | 16F4+47 | 16E4+37 | 8E4+37 8r | 16C4+47 | 16D4+37 | 16F4+47 | 16E4+47";
    const std::string middle_chip = "32r | 32r | 32r | 32r | 32A3+37 | 32G3+47 | 32F3+47 | 16E3+47 | 16E3+47";
    // The middle's first time down the walk is plucked, the chip resting; the stab answers the
    // chorus's hook on the off-beats.
    const std::string middle_stab = written::bars({"4A3 4C4 4E4 4C4", "4A3 4C4 4E4 4B3", "4G3 4B3 4D4 4B3", "4G3 4B3 4D4 4A3",
                                                   "4F3 4A3 4C4 4A3", "4F3 4A3 4C4 4G3", "4E3 4G#3 4B3 4G#3", "4E3 4G#3 4B3 4D4"});
    const std::string chorus_stab = written::bars({"2r 2E5 2r 2G5 2r 2E5 2B4 2r", "2r 2F5 2r 2A5 2r 2F5 2C5 2r", "2r 2E5 2r 2G5 2r 2B5 2G5 2r",
                                                   "2r 2E5 2r 2G5 2B5 2G5 2E5 2r", "2r 2E5 2r 2G5 2r 2E5 2C5 2r",
                                                   "2r 2F5 2r 2A5 2r 2F5 2D5 2r", "2r 2F5 2r 2A5 2r 2C6 2A5 2r", "2r 2G#5 2r 2B5 2r 2E5 2G#5 2r"});

    // Drums: kick, clap and tom on one channel; hats, the block and the crash on another.
    const std::string dV = "k..kc.k...k.ck..", dVturn = "k..kc.k...k.ck.c", dVfill = "k..kc.k.t.t.tcrr";
    const std::string dC = "k...c.k.k...c..c", dCturn = "k...c.k.k.k.c.cc", dCfill = "k.k.c.k.t.ttCCCC";
    const std::string verse_drums = written::bars({dV, dV, dV, dVturn, dV, dV, dV, dVfill});
    const std::string chorus_drums = written::bars({dC, dC, dC, dCturn, dC, dC, dC, dCfill});
    const std::string hV = "h.q.h.hqh.q.h.o.", hVbusy = "hqhqh.bqhqhqh.ob", hC = "h.qhh.hqh.qhh.oq";

    auto verse_in = [&](const std::string& tune, const std::string& hats, bool last) {
        Section s = a.section(8, "1");
        a.tune(s, Bass, bs, last ? verse_bass_end : verse_bass, plain);
        written::arpeggios(a, s, Chip, chip, verse_chip, plain);
        written::beat(a, s, Drums, drums, verse_drums);
        written::beat(a, s, Top, top, "x" + written::times(8, hats).substr(1));
        a.tune(s, Lead, ld, tune);
        return s;
    };
    // The chorus grows as it comes round: the stab's answers from the second time on (the third
    // the second again, note for note), and the last with the drums pushing and the hats opening up.
    const std::string chorus_drums_pushed = written::bars({dC, dCturn, dC, dCturn, dC, dCturn, dC, dCfill});
    const std::string hCopen = "h.qhohqhh.qhohoq";
    auto chorus_in = [&](int round) {
        Section s = a.section(8, "1");
        a.tune(s, Bass, bs, chorus_bass, plain);
        written::arpeggios(a, s, Chip, chip, chorus_chip, plain);
        written::beat(a, s, Drums, drums, round == 4 ? chorus_drums_pushed : chorus_drums);
        written::beat(a, s, Top, top, "x" + written::times(8, round == 4 ? hCopen : hC).substr(1));
        if (round > 1) a.tune(s, Stab, stab, chorus_stab);
        a.tune(s, Lead, ld, chorus_tune);
        return s;
    };

    const Section first = verse_in(verse_tune, hV, false);
    a.restart_at(first);
    verse_in(verse_answer, hV, false);
    chorus_in(1);
    verse_in(verse_tune, hVbusy, false);
    verse_in(verse2_answer, hVbusy, false);
    const Section second_chorus = chorus_in(2);

    // The middle: half time, two bars on each chord of the walk down from A minor.
    const Section middle = a.section(16, "1");
    a.tune(middle, Bass, bs, middle_bass, plain);
    written::arpeggios(a, middle, Chip, chip, middle_chip, plain);
    a.tune(middle, Stab, stab, middle_stab, plain);
    written::beat(a, middle, Drums, drums, written::times(7, "k.......c.......") + " | k.......c.....k. | " +
                                               written::times(7, "k.......c.......") + " | k.....k.c.t.tCrr");
    written::beat(a, middle, Top, top, written::times(15, "b..b..b...b..b..") + " | b..b..b.b.b.bbbb");
    a.tune(middle, Lead, ld, middle_tune);
    // It drops back to half the band's weight and climbs again towards the solo.
    a.shape(middle, {Drums, Top, Bass, Chip, Lead}, 50, 80);

    // The chip's solo, the lead resting, the stab echoing it; in its last bar the band drops out
    // after one hit and leaves the chip's E alone before the chorus.
    const Section solo = a.section(16, "1");
    a.release(solo, {Lead});
    a.tune(solo, Bass, bs, verse_bass + " | " + written::bars({rE, rE2, rF, rF, rDm, rAm, rF, "4E2 12r"}), plain);
    written::beat(a, solo, Drums, drums,
                  verse_drums + " | " + written::bars({dV, dV, dV, dVturn, dV, dV, dV, "k..............."}));
    written::beat(a, solo, Top, top, written::times(15, hVbusy) + " | ................");
    a.tune(solo, Chip, chip, solo_tune, plain);
    a.echo(solo, Chip, Stab, 3, 40, 32);
    a.shape(solo, {Drums, Top, Bass}, 75, 100);

    a.again(second_chorus);
    chorus_in(4);

    // The stop: the band in unison on the off-beats, the last hit on the fourth beat.
    const Section stop = a.section(2, "1");
    a.release(stop, {Chip, Stab});
    written::beat(a, stop, Drums, drums, "k..k..k.k....... | k..k..k.....C...");
    written::beat(a, stop, Top, top, "................ | ............x...");
    a.tune(stop, Bass, bs, "3E2 3E2 2F2 2E2 6r | 3E2 3E2 6F2 4E3", plain);
    a.tune(stop, Lead, ld, "3E5 3E5 2F5 4E5 4r | 3E5 3E5 6F5 4E5!");
    return finish(a);
}

}  // namespace songs::vintu
