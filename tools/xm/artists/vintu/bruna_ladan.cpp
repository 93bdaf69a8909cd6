#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The brown barn: a mixolydian hoedown with a fiddle, a banjo that picks in the verses and rolls
// in the choruses, a bass walking root to fifth and an organ chopping the off-beats, played hard
// left and right as an Amiga plays four channels, and tuned a little sharp.
// Form: the fiddle's one-bar kick-off; the verse and the chorus, each a strain played twice with a
// second ending; the verse again, the banjo rolling under it and its second strain written out
// anew over a walking bass; the chorus; a break where banjo and fiddle trade bars; the chorus once
// more, its second strain a tone up; and a two-bar tag that stops the band cold.
ComposedSong bruna_ladan() {
    Arrangement a({.tonic = 7, .mode = Mode::Mixolydian,
                   .speed = 4, .bpm = 84, .tuning_cents = 16},
                  12);
    a.gain = 2.27;
    enum { Drums, Shaker, Spoons, Bass, OrganA, OrganB, OrganC, Fiddle, Banjo, Echo, Double, Cymbal };
    // 16-bit samples at 22 kHz. A barn's kit: a short knocking kick (a hard beater on a small
    // head), a snare with a woody shell and wires that stop short, a shaker and a struck crash;
    // each sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 120, .end_hz = 66, .drop_s = 0.02, .decay_s = 0.1, .click = 0.6, .click_hz = 3300,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 215, .body_overtone = 1.63, .body_decay_s = 0.06, .body_level = 0.9, .tail_hz = 3100,
                 .tail_width = 0.5, .tail_decay_s = 0.08, .tail_level = 1.4, .crack = 0.35};
    kit.shaker = {.length_s = 0.085, .beads_hz = 7400};
    kit.crash = {.decay_s = 0.7, .pitch = 0.92, .ring = 3, .metal = 0.8, .sizzle = 0.6, .sizzle_hz = 7500,
                 .source = synth::MetalSource::Plate};
    kit.dirt = 0.5;
    kit.room = 0.08;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 926), 52, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, kit, 61), 40, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 62), 20, false);
    const int bs = a.add(library().bass({.name = "bass", .brightness = 3, .attack_brightness = 9, .tilt = 1.2, .decay = 14,
                                         .sustain = 24, .seed = 63}),
                         48, true, -3);
    const int org = a.add(library().organ({.name = "barn organ", .drawbars = {1, 0.6, 0.4, 0.5, 0, 0.3, 0, 0.2},
                                           .vibrato = {0, 0, 2, 40}, .seed = 64}),
                          16, true, 6);
    const int fid = a.add(library().lead({.name = "fiddle", .brightness = 12, .tilt = 0.9, .breath = 0.4, .attack = 3,
                                          .vibrato = {0, 14, 4, 30}, .seed = 65}),
                          32, true, 4);
    const int bj = a.add(library().pluck({.name = "banjo", .seconds = 0.5, .damping = 0.6, .brightness = 0.9, .seed = 66}), 28, true, 13);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, kit, 67), 20, false);
    const int acc = a.add(library().organ({.name = "accordion", .drawbars = {1, 0.8, 0.5, 0.4, 0.3, 0.2}, .vibrato = {0, 0, 8, 20},
                                           .seed = 68}),
                          24, true, -6);
    const int spoons = a.add(synth::knock("spoons", 2300, 0.018, 0.6, 69), 22, false);
    const std::vector<int> organ_ch = {OrganA, OrganB, OrganC};
    amiga_stereo(a, 104, {Drums, Bass});
    a.place(Banjo, 0xD8);  // the banjo across from the fiddle
    library().habits(a, {"hoedown in the barn"});
    a.swing(1, 2);
    using written::Hit;
    const std::vector<Hit> drums = {{'k', kick}, {'K', kick, a.volume_of(kick) * 5 / 4}, {'s', snare},
                                    {'S', snare, a.volume_of(snare) * 5 / 4}, {'g', snare, a.volume_of(snare) * 2 / 5},
                                    {'r', snare, -1, xm::fx::kExtended, 0x92}};
    const std::vector<Hit> shake = {{'s', shaker}, {'S', shaker, a.volume_of(shaker) * 5 / 4}, {'q', shaker, a.volume_of(shaker) / 2}};
    const std::vector<Hit> spoon = {{'x', spoons}, {'g', spoons, a.volume_of(spoons) / 2}};
    const std::vector<Hit> cymbal = {{'x', crash}};
    const TuneStyle held = {.tail_slide = 0};

    // The fiddle's tunes, the bow shuffling on the repeated notes. The verse, a strain of eight bars
    // played twice: the third sawn twice and climbing to the fifth, answered stepping down to the
    // tonic; the hook again, and a half close on D, which the second time round turns home to G.
    const std::string b1 = "2B4 1B4 1B4 2C5 2D5 2D5 2B4 4D5", b2 = "2C5 1C5 1C5 2B4 2A4 2G4 2A4 4B4";
    const std::string strain = b1 + " | " + b2 + " | 2C5 2C5 2A4 2A4 2F4 2G4 4A4 | 4B4 2A4 2G4 4G4 2r 2D5 | " + b1 + " | " + b2 +
                               " | 2C5 2B4 2A4 2B4 2C5 2E5 4C5 | ";
    const std::string verse_tune = strain + "4A4 2B4 2C5 6D5 2r";
    const std::string verse_home_tune = strain + "4A4 2B4 2C5 8B4";
    // The second verse's second strain, written out: from the top G down, and home through E
    // major, A minor and D seven.
    const std::string verse_turn_tune = "6G5* 2F5 2E5 2D5 4B4 | " + b2 + " | 2C5 2C5 2A4 2A4 2F4 2G4 4A4 | 4G4 2A4 2B4 6C5 2r | "
                                        "2B4 2B4 2G#4 2A4 2B4 2D5 4E5 | 2E5 2E5 2D5 2C5 2B4 2C5 4A4 | 2A4 2A4 2B4 2C5 4D5 4C5 | 4B4 4A4 6G4 2r";
    // The chorus, a strain played twice: the sixth sawn and run up to G, answered a step lower;
    // the first time up through D major to A, the second through E minor, B flat and C to D, home.
    const std::string c1 = "2E5! 1E5 1E5 2E5 2D5 2E5 2F5 4G5", c2 = "4E5 2D5 2C5 3D5 1C5 4E5";
    const std::string chorus_head = c1 + " | " + c2 + " | 2D5 2D5 2D5 2C5 2D5 2E5 4D5 | 4B4 2C5 2D5 6D5 2r | ";
    const std::string chorus_tune = chorus_head + c1 + " | " + c2 + " | 2F#5 2F#5 2F#5 2E5 2F#5 2G5 4A5 | 4F#5 2E5 2D5 4D5 2A4 2D5";
    const std::string chorus_home_tune =
        chorus_head + "2~G5 2G5 2F#5 2E5 4G5 4E5 | 2F5 2F5 2F5 2D5 4F5 4D5 | 4E5 4G5 4F#5 4D5 | 4D5 4B4 8G4*";

    // The banjo. In the verses it picks the chord in eighths, the thumb on the bass strings; in
    // the choruses it rolls in sixteenths, the high G of its fifth string ringing through.
    const std::string pG = "2G3 2D4 2B3 2D4 2G3 2D4 2B3 2G4", pF = "2F3 2C4 2A3 2C4 2F3 2C4 2A3 2F4";
    const std::string pAm = "2A3 2E4 2C4 2E4 2A3 2E4 2C4 2A4", pD = "2D3 2A3 2F#3 2A3 2D3 2A3 2F#3 2C4";
    const std::string pC = "2C3 2G3 2E4 2G3 2C3 2G3 2E4 2C4", pE7 = "2E3 2B3 2G#3 2D4 2E3 2B3 2G#3 2D4";
    const std::string rG = "1G3 1D4 1G4 1B3 1D4 1G4 1B3 1D4 1G3 1D4 1G4 1B3 1D4 1G4 1D4 1B3";
    const std::string rF = "1F3 1C4 1G4 1A3 1C4 1G4 1A3 1C4 1F3 1C4 1G4 1A3 1C4 1G4 1C4 1A3";
    const std::string rC = "1C3 1E4 1G4 1C4 1E4 1G4 1C4 1E4 1C3 1E4 1G4 1C4 1E4 1G4 1E4 1C4";
    const std::string rD = "1D3 1F#4 1A4 1D4 1F#4 1A4 1D4 1F#4 1D3 1F#4 1A4 1D4 1F#4 1G4 1F#4 1D4";
    const std::string rAm = "1A2 1C4 1G4 1A3 1C4 1E4 1A3 1C4 1A2 1C4 1G4 1A3 1C4 1E4 1C4 1A3";
    const std::string rEm = "1E3 1B3 1G4 1E4 1B3 1G4 1E4 1B3 1E3 1B3 1G4 1E4 1B3 1G4 1B3 1E4";
    const std::string rBb = "1Bb2 1D4 1F4 1Bb3 1D4 1F4 1Bb3 1D4 1Bb2 1D4 1F4 1Bb3 1D4 1F4 1D4 1Bb3";
    const std::string rE7 = "1E3 1G#3 1D4 1E4 1G#3 1D4 1B3 1G#3 1E3 1G#3 1D4 1E4 1G#3 1D4 1B3 1G#3";
    const std::string rD7 = "1D3 1F#3 1C4 1D4 1F#3 1C4 1A3 1F#3 1D3 1F#3 1C4 1D4 1F#3 1C4 1A3 1F#3";
    const std::string rCD = "1C3 1E4 1G4 1C4 1E4 1G4 1C4 1E4 1D3 1F#4 1A4 1D4 1F#4 1A4 1F#4 1D4";

    // The bass: root and fifth, walking into the next chord.
    const std::string verse_bass = written::bars({"4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2B1 2D2", "4F1 4C2 4F1 4C2", "4G1 4D2 4G1 2A1 2B1",
                                                  "4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2F1 2E1", "4A1 4E2 4A1 2B1 2C2", "4D2 4A1 4D2 2C2 2B1"});
    const std::string verse_home_bass = written::bars({"4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2B1 2D2", "4F1 4C2 4F1 4C2", "4G1 4D2 4G1 2A1 2B1",
                                                       "4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2F1 2E1", "4A1 4E2 4A1 2B1 2C2",
                                                       "4D2 4A1 4G1 2A1 2B1"});
    const std::string verse_turn_bass = written::bars({"4G1 4D2 4G1 4D2", "4G1 2A1 2B1 4G1 2A1 2B1", "4F1 4C2 4F1 4A1", "4C2 4G1 4C2 2D2 2E2",
                                                       "4E2 4B1 4E2 4G#1", "4A1 4E2 4A1 4C2", "4D2 4A1 4D2 4F#1", "4G1 4D2 2G1 2A1 2B1 2D2"});
    const std::string chorus_bass = written::bars({"4C2 4G1 4C2 4G1", "4C2 4G1 4C2 2D2 2E2", "4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2A1 2B1",
                                                   "4C2 4G1 4C2 4G1", "4C2 4G1 4C2 2B1 2A1", "4D2 4A1 4D2 4A1", "4D2 4A1 4D2 2E2 2F#2"});
    const std::string chorus_home_bass = written::bars({"4C2 4G1 4C2 4G1", "4C2 4G1 4C2 2D2 2E2", "4G1 4D2 4G1 4D2", "4G1 4D2 4G1 2A1 2B1",
                                                        "4E2 4B1 4E2 4B1", "4Bb1 4F1 4Bb1 4F1", "4C2 4G1 4D2 4A1", "4G1 4D2 4G1 4D2"});
    // The organ chops the off-beats.
    auto chop = [](const std::string& chord) { return "2r 2" + chord + " 2r 2" + chord + " 2r 2" + chord + " 2r 2" + chord; };
    const std::string oC = chop("C4/E4/G4"), oG = chop("B3/D4/G4"), oD = chop("A3/D4/F#4"), oEm = chop("B3/E4/G4");
    const std::string oBb = chop("Bb3/D4/F4"), oCD = "2r 2C4/E4/G4 2r 2C4/E4/G4 2r 2A3/D4/F#4 2r 2A3/D4/F#4";
    const std::string chorus_organ = written::bars({oC, oC, oG, oG, oC, oC, oD, oD});
    const std::string chorus_home_organ = written::bars({oC, oC, oG, oG, oEm, oBb, oCD, oG});

    // The drums: the kick and the snare on one channel, the shaker, the spoons.
    const std::string dV = "k...s...k...s...", dVturn = "k...s...k.k.s..g", dVfill = "k...s...k.s.s.ss";
    const std::string dC = "k...s.k.k...s.sg", dCturn = "k...s.k.k...s.ss", dCfill = "k...s.k.s.s.ssrS";
    const std::string verse_drums = written::bars({dV, dV, dV, dVturn, dV, dV, dV, dVturn});
    const std::string verse_home_drums = written::bars({dV, dV, dV, dVturn, dV, dV, dV, dVfill});
    const std::string chorus_drums = written::bars({dC, dC, dC, dCturn, dC, dC, dC, dCturn});
    const std::string chorus_home_drums = written::bars({dC, dC, dC, dCturn, dC, dC, dC, dCfill});
    const std::string sV = "sqsqsqsqsqsqsqsq", sC = "SsssSsssSsssSsSs";
    const std::string spoonsC = "..x...x...x..xx.";

    auto verse_in = [&](const std::string& tune, const std::string& banjo, const std::string& bass, const std::string& beat) {
        Section s = a.section(8, "1");
        a.release(s, {OrganA, OrganB, OrganC, Echo, Spoons});
        a.tune(s, Bass, bs, bass, held);
        a.tune(s, Banjo, bj, banjo);
        written::beat(a, s, Drums, drums, beat);
        written::beat(a, s, Shaker, shake, written::times(8, sV));
        a.tune(s, Fiddle, fid, tune);
        return s;
    };
    // Each round of the chorus its own: the second with the accordion along an octave under, the
    // third with the banjo picking its first strain and the drums pushing.
    auto chorus_in = [&](const std::string& tune, bool home, int round) {
        Section s = a.section(8, "1");
        a.release(s, {Echo});
        a.tune(s, Bass, bs, home ? chorus_home_bass : chorus_bass, held);
        if (round == 3 && !home)
            a.tune(s, Banjo, bj, written::bars({pC, pC, pG, pG, pC, pC, pD, pD}));
        else
            a.tune(s, Banjo, bj, home ? written::bars({rC, rC, rG, rG, rEm, rBb, rCD, rG}) : written::bars({rC, rC, rG, rG, rC, rC, rD, rD}));
        written::chords(a, s, organ_ch, org, home ? chorus_home_organ : chorus_organ, held);
        written::beat(a, s, Drums, drums, round == 3 && !home ? written::bars({dCturn, dC, dCturn, dC, dCturn, dC, dCturn, dCfill})
                                                               : home ? chorus_home_drums : chorus_drums);
        written::beat(a, s, Shaker, shake, written::times(8, sC));
        written::beat(a, s, Spoons, spoon, written::times(8, spoonsC));
        written::beat(a, s, Cymbal, cymbal, "x...............");
        a.tune(s, Fiddle, fid, tune);
        a.echo(s, Fiddle, Echo, 3, 35, 0xE8);
        if (round == 2) a.doubled(s, Fiddle, Double, acc, -12, 70, 0x30);
        return s;
    };
    const std::string picked = written::bars({pG, pG, pF, pG, pG, pG, pAm, pD});
    const std::string picked_home = written::bars({pG, pG, pF, pG, pG, pG, pAm, "2D3 2A3 2F#3 2A3 2G3 2D4 2B3 2G4"});

    // The kick-off: the fiddle alone, a bar that runs down into the verse.
    const Section kickoff = a.section(1, "1");
    a.tune(kickoff, Fiddle, fid, "2D5 2B4 2D5 2B4 1C5 1B4 1A4 1G4 2A4 2B4");
    written::beat(a, kickoff, Drums, drums, "............g.gg");

    const Section verse = verse_in(verse_tune, picked, verse_bass, verse_drums);
    a.restart_at(verse);
    verse_in(verse_home_tune, picked_home, verse_home_bass, verse_home_drums);
    chorus_in(chorus_tune, false, 1);
    chorus_in(chorus_home_tune, true, 1);

    // The second time round: the banjo rolls under the verse's first strain, and its second
    // strain is written out anew over a walking bass, the spoons in.
    verse_in(verse_tune, written::bars({rG, rG, rF, rG, rG, rG, rAm, rD}), verse_bass, written::bars({dV, dV, dV, dVturn, dV, dV, dV, dVturn}));
    const Section turn = verse_in(verse_turn_tune, written::bars({pG, pG, pF, pC, pE7, pAm, pD, pG}), verse_turn_bass,
                                  written::bars({dV, dVturn, dV, dVturn, dV, dVturn, dV, "k.s.s.s.k.s.ssrS"}));
    written::beat(a, turn, Spoons, spoon, written::times(8, "....x.......x..g"));
    chorus_in(chorus_tune, false, 2);
    chorus_in(chorus_home_tune, true, 2);

    // The break: the banjo asks, the fiddle answers, a bar each; the last answer turns to E.
    const Section brk = a.section(8, "1");
    a.release(brk, {OrganA, OrganB, OrganC, Echo, Double, Spoons});
    written::beat(a, brk, Drums, drums, written::bars({"k.......k.......", "k...g...k...s...", "k.......k.......", "k...g...k...s...",
                                                       "k.......k.......", "k...g...k...s...", "k.......k.......", "k.s.s.s.s.s.ssrS"}));
    written::beat(a, brk, Shaker, shake, written::times(8, "s.s.s.s.s.s.s.s."));
    a.tune(brk, Bass, bs, written::bars({"4G1 4D2 4G1 4D2", "4F1 4C2 4F1 4C2", "4C2 4G1 4C2 4G1", "4G1 4D2 4G1 2A1 2B1", "4G1 4D2 4G1 4D2",
                                         "4F1 4C2 4F1 4C2", "4D2 4A1 4D2 4A1", "4E2 4B1 4E2 4B1"}),
           held);
    a.tune(brk, Banjo, bj,
           "2B4 2C5 2D5 2B4 2G4 2A4 4B4 | 16r | 2C5 2D5 2E5 2C5 2G4 2A4 4C5 | 16r | "
           "2B4 2C5 2D5 2B4 2G4 2A4 4B4 | 16r | 2A4 2B4 2C5 2A4 2F#4 2G4 4A4 | 16r");
    a.tune(brk, Fiddle, fid,
           "16r | 2A4 2A4 2C5 2D5 2E5 2E5 4F5* | 16r | 4D5 2C5 2B4 6G4 2r | "
           "16r | 2A4 2A4 2C5 2D5 2E5 2E5 4F5* | 16r | 2B4 2B4 2G#4 2B4 2D5 2D5 4E5");

    // The last chorus: its first strain at home, then its second a tone up, the chorus's D major
    // taken as the new key's fourth; the accordion along an octave under.
    chorus_in(chorus_tune, false, 3);
    const Section high = chorus_in(chorus_home_tune, true, 3);
    a.modulate(high, 2);
    a.doubled(high, Fiddle, Double, acc, -12, 80, 0x30);

    // The tag: a run over D seven, and the band stops together on two hits of the tonic.
    const Section tag = a.section(2, "1");
    a.modulate(tag, 2);
    a.release(tag, {OrganA, OrganB, OrganC, Echo, Double, Spoons});
    written::beat(a, tag, Drums, drums, "k.s.k.s.ksssrrrr | K.......K.......");
    written::beat(a, tag, Cymbal, cymbal, "................ | x.......x.......");
    a.tune(tag, Bass, bs, "4D2 4F#2 4A1 4C2 | 4G1 4r 4G1 4r", held);
    written::chords(a, tag, organ_ch, org, "16r | 4B3/D4/G4 4r 4B3/D4/G4 4r", held);
    a.tune(tag, Banjo, bj, "2F#4 2G4 2A4 2B4 2C5 2B4 2A4 2F#4 | 4D5! 4r 8D5!");
    a.tune(tag, Fiddle, fid, "2A4 2B4 2C5 2D5 2E5 2D5 2C5 2A4 | 4G4! 4r 8G4!*");
    return finish(a);
}

}  // namespace songs::vintu
