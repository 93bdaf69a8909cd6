#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The white stone: slow, bright lydian; a flute over a harp that rocks between F and G on a held
// F, a glass pad and bells, spread wide.
// Form: the glass pad's F fading in alone, a bell over it, the harp's rocking joining; a
// sixteen-bar verse with bells and no shaker, the kit silent for its first half, only the rim and
// a soft kick in its second (the lydian vamp twice on its pedal, then down through A minor, D minor
// and the borrowed B flat); the chorus, full, the kit stopping short at its fourth bar; the verse
// again with the harp under it, an echo, and the shaker from its second half; the chorus; a bridge
// that drifts to E flat and finds its way back by G, the drums gone and the band hushed until the
// toms gather it up; the chorus twice, the harp running in sixteenths under the first, the second
// a tone higher with the bells answering; and the rocking again, the flute's first line over it,
// fading away.
ComposedSong vita_stenen() {
    Arrangement a({.tonic = 5, .mode = Mode::Lydian,
                   .speed = 7, .bpm = 108, .tuning_cents = 9},
                  10);
    a.gain = 1.5;
    enum { Beat, Shake, Toms, Bass, PadA, PadB, PadC, Flute, Harp, Echo };
    // 16-bit samples at 22 kHz. A soft kit: a round, low kick (a felt beater, no click), a woody
    // rim, a long shaker, a tuned tom and a wide, dark struck cymbal that opens the chorus; each
    // sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 80, .end_hz = 56, .drop_s = 0.05, .decay_s = 0.2, .click = 0.08, .click_hz = 900,
                .circuit = synth::KickCircuit::Membrane};
    kit.rim = {.body_hz = 820, .body_overtone = 1.8, .body_decay_s = 0.012, .body_level = 1.1, .tail_hz = 3200,
               .tail_width = 1.2, .tail_decay_s = 0.015, .tail_level = 0.3, .crack = 0.2};
    kit.shaker = {.length_s = 0.06, .beads_hz = 5200};
    kit.low_tom = {.hz = 131, .bend = 0.2, .decay_s = 0.25, .stick_hz = 1800};
    kit.crash = {.decay_s = 1.1, .pitch = 0.7, .ring = 2.5, .metal = 0.6, .sizzle = 0.8, .sizzle_hz = 9000,
                 .source = synth::MetalSource::Plate};
    kit.dirt = 0.1;
    kit.room = 0.25;
    const int kick = a.add(library().drum("soft kick", synth::Drum::Kick, kit, 931), 32, false);
    const int rim = a.add(library().drum("rim", synth::Drum::Rim, kit, 21), 24, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 22), 24, false);
    const int bs = a.add(library().bass({.name = "round bass", .brightness = 2.5, .attack_brightness = 5, .tilt = 2.0,
                                         .decay = 30, .sustain = 36, .seed = 23}),
                         24, true, -4);
    const int pd = a.add(library().pad({.name = "glass pad", .brightness = 7, .tilt = 1.6, .detune = 0.6, .attack = 40, .seed = 24}),
                         29, true, 7);
    const int bl = a.add(library().bell({.name = "bell", .strike = 0.5, .length = 90, .seed = 25}), 26, true, 12);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 3, .tilt = 1.8, .breath = 0.18, .attack = 6, .seed = 26, .dry = true}),
                         36, true, 3);
    const int hp = a.add(library().pluck({.name = "harp", .seconds = 0.9, .damping = 0.3, .brightness = 0.6, .seed = 27}), 30, true, -2);
    const int tom = a.add(library().drum("low tom", synth::Drum::LowTom, kit, 28), 30, false);
    const int cymbal = a.add(library().drum("cymbal", synth::Drum::Crash, kit, 29), 40, false);
    const std::vector<int> pads = {PadA, PadB, PadC};
    // Wide: the pad's voices apart, the harp hard left and the bells where it rests
    // hard right, the toms left, the shaker and the flute's echo right, the flute a little left of
    // the kick and the bass in the middle.
    const std::pair<int, int> places[] = {{Beat, 128}, {Shake, 196}, {Toms, 72}, {Bass, 128}, {PadA, 4},
                                          {PadB, 250}, {PadC, 72}, {Flute, 96}, {Harp, 6}, {Echo, 250}};
    for (const auto& [channel, pan] : places) a.place(channel, pan);
    a.swing(1, 2);
    library().habits(a, {"a stone by the lake"});
    using written::Hit;
    const std::vector<Hit> beat = {{'k', kick}, {'r', rim}, {'R', rim, a.volume_of(rim) * 5 / 4}, {'g', rim, a.volume_of(rim) / 2}};
    const std::vector<Hit> shake = {{'s', shaker}, {'S', shaker, a.volume_of(shaker) * 5 / 4}, {'q', shaker, a.volume_of(shaker) / 2}};
    const std::vector<Hit> toms = {{'t', tom}, {'T', tom, a.volume_of(tom) * 5 / 4}, {'c', cymbal}};
    const TuneStyle held = {.tail_slide = 0};

    // The harp's rocking: F, and G over the F the bass holds.
    const std::string hF = "2F3 2C4 2A4 2E5 2C5 2A4 2G4 2C4", hG = "2F3 2D4 2B4 2D5 2B4 2G4 2D4 2B3";
    const std::string hAm = "2A3 2E4 2A4 2C5 2B4 2A4 2E4 2C4", hDm = "2D3 2A3 2D4 2F4 2E4 2D4 2A3 2F3";
    const std::string hBb = "2Bb2 2F3 2Bb3 2D4 2C4 2Bb3 2F3 2D3", hC = "2C3 2G3 2C4 2E4 2D4 2C4 2G3 2E3";
    const std::string hGG = "2G3 2D4 2G4 2B4 2A4 2G4 2D4 2B3";
    const std::string harp_verse = written::bars({hF, hF, hG, hG, hF, hF, hG, hG, hAm, hAm, hDm, hDm, hBb, hBb, hC, hC});
    // The bass: the F held under the vamp, then down by the chords.
    const std::string bF = "6F1 2C2 4F2 2C2 2F1", bFup = "6F1 2C2 4F2 2G2 2A2", bGF = "6F1 2D2 4G2 2D2 2F1",
                      bGFup = "6F1 2D2 4G2 2A2 2B2", bAm = "6A1 2E2 4A2 2E2 2A1", bAm2 = "6A1 2E2 4A2 2G2 2E2",
                      bDm = "6D2 2A1 4D2 2A1 2D2", bDm2 = "6D2 2A1 4D2 2C2 2A1", bBb = "6Bb1 2F2 4Bb1 2F2 2Bb1",
                      bC = "6C2 2G1 4C2 2D2 2E2", bG = "6G1 2D2 4G1 2D2 2G1", bG2 = "6G1 2D2 4G1 2A1 2B1";
    const std::string verse_bass = written::bars({bF, bFup, bGF, bGFup, bF, bFup, bGF, bGFup, bAm, bAm2, bDm, bDm2, bBb, bBb, bC, bC});
    // The glass pad: the vamp's two chords a bar or two each, voiced close.
    const std::string verse_pads = "32A3/C4/E4 | 32B3/D4/G4 | 32A3/C4/E4 | 32B3/D4/G4 | 32A3/C4/E4 | 32A3/D4/F4 | 32Bb3/D4/F4 | 32G3/C4/E4";

    // The verse: the third rung twice and down to the root, the vamp's B natural, the four bars
    // played twice over the pedal; then down the chords and up to the top C.
    const std::string verse = written::bars({"4A4 2A4 1G4 1A4 6F4 2C4", "3F4 1G4 2A4 2C5 8A4*", "4B4 2B4 1A4 1B4 6G4 2D4",
                                             "3G4 1A4 2B4 2D5 8B4*", "4A4 2A4 1G4 1A4 6F4 2C4", "3F4 1G4 2A4 2C5 8A4*",
                                             "4B4 2B4 1A4 1B4 6G4 2D4", "3G4 1A4 2B4 2D5 8B4*",
                                             "4E5 2E5 1D5 1C5 6A4 2B4", "3C5 1B4 2A4 2G4 8E4*", "4F5 2F5 1E5 1D5 6A4 2B4",
                                             "3D5 1C5 2A4 2G4 8F4*", "4D5 2D5 1C5 1Bb4 4F4 2G4 2A4", "3Bb4 1C5 2D5 2F5 8D5*",
                                             "4E5 2E5 1D5 1C5 4G4 2A4 2B4", "12C5* 4r"});
    // Its second time slid into, and turned at the end.
    const std::string verse2 = written::bars({"4A4 2A4 1G4 1A4 6F4 2C4", "3F4 1G4 2A4 2C5 8~A4*", "4B4 2B4 1A4 1B4 6G4 2D4",
                                              "3G4 1A4 2B4 2D5 8~B4*", "4A4 2A4 1G4 1A4 6F4 2C4", "3F4 1G4 2A4 2C5 8~A4*",
                                              "4B4 2B4 1A4 1B4 6G4 2D4", "3G4 1A4 2B4 2D5 8~B4*",
                                              "4E5 2E5 1D5 1C5 6A4 2B4", "3C5 1B4 2A4 2G4 8~E4*", "4F5 2F5 1E5 1D5 6A4 2B4",
                                              "3D5 1C5 2A4 2G4 8~F4*", "4D5 2D5 1C5 1Bb4 4F4 2G4 2A4", "3Bb4 1C5 2D5 2F5 8D5*",
                                              "4E5 2E5 1F5 1E5 4D5 2C5 2B4", "12C5* 4r"});
    // The chorus: a note sung three times and down, a step lower the next bar; its climbs tongued twice.
    const std::string chorus = written::bars({"2F5 2F5 3F5 1G5 2E5 2D5 4A4", "2E5 2E5 3E5 1F5 2C5 2B4 4A4", "4B4 2C5 2D5 2E5 1E5 1D5 2C5 2D5",
                                              "12C5* 2r 1D5 1E5", "2F5 2F5 3F5 1G5 2E5 2D5 4A4", "2E5 2E5 3E5 1F5 2C5 2B4 4A4",
                                              "4D5 2E5 2D5 2B4 1B4 1C5 4D5", "12D5* 4r"});
    // Sung again, it slides into its long notes, turns at the top of its climb and leans on the
    // step above before it settles.
    const std::string chorus_sung = written::bars({"2F5 2F5 3F5 1G5 2E5 2D5 4~A4*", "2E5 2E5 3E5 1F5 2C5 1B4 1C5 4~A4*",
                                                   "4B4 2C5 2D5 2E5 1F5 1E5 2D5 2E5", "12~C5* 2r 1D5 1E5", "2F5 2F5 3F5 1G5 2E5 2F5 4~D5*",
                                                   "2E5 2E5 3E5 1F5 2D5 2C5 4~A4*", "4D5 2E5 2F5 2E5 1D5 1C5 4B4", "12~D5* 4r"});
    const std::string chorus_bass = written::bars({"4D2 2D2 2A1 4D2 2C2 2A1", "4A1 2A1 2E2 4A1 2G1 2E1", "4G1 2G1 2D2 4G1 2A1 2B1",
                                                   "4C2 2C2 2G1 4C2 2D2 2E2", "4D2 2D2 2A1 4D2 2C2 2A1", "4A1 2A1 2E2 4A1 2G1 2E1",
                                                   "4G1 2G1 2D2 4G1 2A1 2B1", "4G1 2G1 2D2 4G1 2E1 2F1"});
    const std::string chorus_pads = "16A3/D4/F4 | 16A3/C4/E4 | 16B3/D4/G4 | 16C4/E4/G4 | 16A3/D4/F4 | 16A3/C4/E4 | 32B3/D4/G4";
    const std::string chorus_harp = written::bars({hDm, hAm, hGG, hC, hDm, hAm, hGG, "2G3 2D4 2G4 2B4 2D5 2B4 2G4 2D4"});
    // The bells answering the chorus's second time.
    const std::string chorus_bells = "8r 4A5 4D6 | 8r 4C6 4E6 | 8r 4D6 4B5 | 8E6 8C6 | 8r 4A5 4D6 | 8r 4C6 4E6 | 8r 4D6 4G6 | 16B5";

    // Drums: the kick and the rim on one channel, the shaker on its own, toms and the cymbal.
    const std::string kA = "k.........k.r..g", kB = "k...r.....k.r...", kEnd = "k...r.....k.r.gg";
    const std::string verse_beat = written::bars({kA, kA, kA, kEnd, kA, kA, kA, kEnd, kB, kA, kB, kEnd, kB, kB, kB, "k...r...r.r.rgrr"});
    const std::string verse_beat_second = written::bars({"k.......g.....g.", kA, "k...g.....k...g.", kEnd, kB, kB, kB, "k...r...r.r.rgrr"});
    const std::string sA = "S.qsS..qS.qsS.q.", sB = "S...s.q.S...s..q";
    const std::string chorus_beat = written::bars({"k...R.....k..kr.", "k...R..g..k..kr.", "k...R.....k..kr.", "k...R...k.......",
                                                   "k...R.....k..kr.", "k...R..g..k..kr.", "k...R.....k..kr.", "k...R...r.r.RRRR"});

    // The glass pad's F fading in from nothing, a bell far to the right over it; then the harp's
    // rocking on the left, the pad holding on under it.
    const Section drone = a.section(6, "1");
    written::chords(a, drone, pads, pd, "96A3/C4/F4", held);
    for (int ch : pads) a.fade_in(a.row_of(drone), ch, 64, a.volume_of(pd));
    a.tune(drone, Echo, bl, "16r | 8r 8C6 | 16A5 | 8G5 8E5 | 16r | 16r");
    a.tune(drone, Harp, hp, written::bars({hF, hG}), {.bar = 4});

    auto verse_in = [&](const std::string& tune, bool harp) {
        Section s = a.section(16, "1");
        a.tune(s, Bass, bs, verse_bass, held);
        written::chords(a, s, pads, pd, verse_pads, held);
        if (harp) {
            written::beat(a, s, Beat, beat, verse_beat);
            written::beat(a, s, Shake, shake, written::times(7, sB) + " | S.q.S.q.SqsqSSSS", 8);
            a.shape(s, {Bass, PadA, PadB, PadC, Flute, Harp, Beat}, 85, 100);
        } else {
            // The first time the kit waits for the second half and comes in soft.
            written::beat(a, s, Beat, beat, verse_beat_second, 8);
            a.shape(s, {Bass, PadA, PadB, PadC, Flute, Harp}, 80, 95);
            a.place(s, Harp, 250);
        }
        if (harp) {
            a.tune(s, Harp, hp, harp_verse);
        } else {
            a.tune(s, Harp, bl, "8E5 8C6 | 16A5 | 8D5 8B5 | 16G5 | 8E5 8C6 | 16A5 | 8D5 8B5 | 16G5 | "
                                "16C6 | 16E5 | 16F5 | 16A5 | 16D6 | 16F5 | 16G5 | 8E5 8C6");
        }
        a.tune(s, Flute, fl, tune);
        if (harp) a.echo(s, Flute, Echo, 3, 40, 250);
        return s;
    };
    // Its third time the harp runs in sixteenths.
    const std::string chorus_harp_running = written::bars(
        {"1D3 1A3 1D4 1F4 1A4 1F4 1D4 1A3 1D3 1A3 1D4 1F4 1E4 1D4 1A3 1F3", "1A2 1E3 1A3 1C4 1E4 1C4 1A3 1E3 1A2 1E3 1A3 1C4 1B3 1A3 1E3 1C3",
         "1G2 1D3 1G3 1B3 1D4 1B3 1G3 1D3 1G2 1D3 1G3 1B3 1A3 1G3 1D3 1B2", "1C3 1G3 1C4 1E4 1G4 1E4 1C4 1G3 1C3 1G3 1C4 1E4 1D4 1C4 1G3 1E3",
         "1D3 1A3 1D4 1F4 1A4 1F4 1D4 1A3 1D3 1A3 1D4 1F4 1E4 1D4 1A3 1F3", "1A2 1E3 1A3 1C4 1E4 1C4 1A3 1E3 1A2 1E3 1A3 1C4 1B3 1A3 1E3 1C3",
         "1G2 1D3 1G3 1B3 1D4 1B3 1G3 1D3 1G2 1D3 1G3 1B3 1A3 1G3 1D3 1B2", "1G2 1D3 1G3 1B3 1D4 1G4 1B4 1D5 1B4 1G4 1D4 1B3 1G3 1D3 1B2 1D3"});
    enum Answer { Picked, Running, Bells };
    auto chorus_in = [&](Answer answer, const char* toms_last, const std::string& tune) {
        const bool bells = answer == Bells;
        Section s = a.section(8, "1");
        a.tune(s, Bass, bs, chorus_bass, held);
        written::chords(a, s, pads, pd, chorus_pads, held);
        written::beat(a, s, Beat, beat, chorus_beat);
        written::beat(a, s, Shake, shake, written::times(3, sA) + " | S.qsS.q.S....... | " + written::times(3, sA) + " | S.qsS.q.SqsqSSSS");
        written::beat(a, s, Toms, toms, "c...............", 0);
        written::beat(a, s, Toms, toms, toms_last, 7);
        a.tune(s, Harp, bells ? bl : hp, bells ? chorus_bells : answer == Running ? chorus_harp_running : chorus_harp);
        a.tune(s, Flute, fl, tune);
        a.echo(s, Flute, Echo, 3, 40, 250);
        if (bells) a.place(s, Harp, 250);
        return s;
    };

    const Section first = verse_in(verse, false);
    chorus_in(Picked, "........t..t.ttt", chorus);
    verse_in(verse2, true);
    chorus_in(Picked, "........t.t.tTTT", chorus_sung);

    // The bridge: E flat and F, twice; back by G and a suspended C. The kit rests, the bells ring
    // over the hushed band, and the toms gather it up in the last two bars.
    const Section bridge = a.section(8, "1");
    a.release(bridge, {Echo});
    a.tune(bridge, Bass, bs, "16Eb2 | 12Eb2 4Bb1 | 16F2 | 12F2 4C2 | 16Eb2 | 12Eb2 4Bb1 | 16G1 | 8C2 8G1", held);
    written::chords(a, bridge, pads, pd, "32G3/Bb3/Eb4 | 32A3/C4/F4 | 32G3/Bb3/Eb4 | 16G3/B3/D4 | 16F3/G3/C4", held);
    a.tune(bridge, Harp, bl, "8r 4Bb5 4G5 | 16Eb6 | 8r 4C6 4A5 | 16F5 | 8r 4Bb5 4G5 | 16Eb6 | 8r 4D6 4B5 | 16C6");
    a.place(bridge, Harp, 250);
    written::beat(a, bridge, Toms, toms, "t.......t.....t. | t...t...t.t.tTTT", 6);
    written::beat(a, bridge, Beat, beat, "g.......g.g.r.rk", 7);
    a.shape(bridge, {Bass, PadA, PadB, PadC, Flute, Harp}, 65, 85);
    a.tune(bridge, Flute, fl, "8G5 4F5 4~Eb5 | 12Bb4* 2r 1C5 1D5 | 8A4 4C5 4F5 | 12E5* 4r | 8G5 4F5 4~Eb5 | "
                              "12Bb4* 2r 1C5 1D5 | 8B4 4D5 4E5 | 12C5* 4r");

    chorus_in(Running, "........t..t.ttt", chorus);
    const Section lifted = chorus_in(Bells, "........t.t.tTTT", chorus_sung);
    a.modulate(lifted, 2);

    // The rocking again, the flute's first line over it, and away.
    const Section fade = a.section(8, "1");
    a.release(fade, {Echo});
    a.tune(fade, Harp, hp, written::bars({hF, hF, hG, hG, hF, hF, hG, hF}));
    a.tune(fade, Bass, bs, written::bars({bF, bFup, bGF, bGFup, bF, bFup, bGF, "16F1"}), held);
    written::chords(a, fade, pads, pd, "32A3/C4/E4 | 32B3/D4/G4 | 32A3/C4/E4 | 16B3/D4/G4 | 16A3/C4/E4", held);
    written::beat(a, fade, Shake, shake, written::times(8, "s...s...s...s.q."));
    written::beat(a, fade, Beat, beat, written::times(8, "k.........k....."));
    a.tune(fade, Flute, fl, "4A4 2A4 1G4 1A4 6F4 2C4 | 3F4 1G4 2A4 2C5 8A4* | 4B4 2B4 1A4 1B4 6G4 2D4 | 16G4* | "
                            "16r | 16r | 16r | 16r");
    a.shape(fade, {Beat, Shake, Bass, PadA, PadB, PadC, Flute, Harp}, 100, 20);
    a.restart_at(first);
    return finish(a);
}

}  // namespace songs::vintu
