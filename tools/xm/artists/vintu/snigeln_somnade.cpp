#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The snail fell asleep: a slow lullaby in three, a music box over a rocking harp and a soft bass.
// Form: the box's two-bar hook, rocked twice over a pedal E flat; the lullaby (the song loops back
// to it) and its answer; a middle in C minor over a held G; the lullaby again, ornamented, with a
// hummed voice under it; the middle turned to the borrowed A flat minor; the lullaby and its answer
// once more; and the box winding down on its hook, slower and slower, the harp and the bass playing
// on to the last bar's tonic.
ComposedSong snigeln_somnade() {
    Arrangement a({.tonic = 3, .mode = Mode::Major,
                   .speed = 8, .bpm = 100, .beats_per_bar = 3, .tuning_cents = 18},
                  8);
    a.gain = 0.92;
    enum { Box, Bass, Harp, Drums, Hum, Shake, PadLo, PadHi };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass an
    // octave lower. A pillow of a kick (a felt beater on a soft head), brushes on a snare drum (wires,
    // no stick) and a shaker; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 78, .end_hz = 54, .drop_s = 0.05, .decay_s = 0.2, .click = 0.2, .click_hz = 900,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 150, .body_overtone = 1.6, .body_decay_s = 0.03, .body_level = 0.25, .tail_hz = 2400,
                 .tail_width = 0.5, .tail_decay_s = 0.085, .tail_level = 1.2, .crack = 0.0};
    kit.shaker = {.length_s = 0.12, .beads_hz = 4200};
    kit.dirt = 0.05;
    kit.room = 0.2;
    const int kick = a.add(low.drum("pillow", synth::Drum::Kick, kit, 923), 56, false);
    const int brush = a.add(lib.drum("brush", synth::Drum::Snare, kit, 41), 36, false);
    const int bs = a.add(low.bass({.name = "soft bass", .brightness = 1.5, .attack_brightness = 3, .tilt = 2.5,
                                   .decay = 40, .sustain = 36, .seed = 42}),
                         40, true, -4);
    const int pd = a.add(lib.pad({.name = "warm pad", .brightness = 3, .tilt = 2.0, .detune = 0.5, .attack = 60, .seed = 43}),
                         9, true, 11);
    const int box = a.add(lib.bell({.name = "music box", .strike = 1.0, .length = 70, .seed = 47}), 32, true, 6);
    const int hp = a.add(lib.pluck({.name = "harp", .seconds = 1.0, .damping = 0.2, .brightness = 0.4, .seed = 45}), 24, true, -1);
    const int hum = a.add(lib.lead({.name = "hum", .brightness = 2, .tilt = 2.2, .odd = true, .breath = 0.2, .attack = 12,
                                    .vibrato = {0, 60, 2, 10}, .seed = 46}),
                          22, true, 15);
    const int shaker = a.add(metal.drum("shaker", synth::Drum::Shaker, kit, 48), 18, false);
    const int tick = a.add(synth::knock("woodblock", 1240, 0.015, 0.1, 49), 14, false);
    narrow_stereo(a, 20, {Bass, Drums});
    a.place(Harp, 100);
    a.place(Box, 150);
    library().habits(a, {"sov gott, lilla snigel"});
    using written::Hit;
    const std::vector<Hit> drums = {{'k', kick}, {'b', brush}, {'g', brush, a.volume_of(brush) * 2 / 5}, {'t', tick}};
    const std::vector<Hit> shake = {{'s', shaker}, {'S', shaker, a.volume_of(shaker) * 5 / 4}, {'q', shaker, a.volume_of(shaker) / 2}, {'t', tick}};
    const TuneStyle held = {.tail_slide = 0};

    // The lullaby rocks on the fifth and sighs down; the answer climbs to the top E flat.
    const char* const kLullaby =
"4Bb5 2Bb5 2G5 4Bb5 | 4C6 2Bb5 2Ab5 4G5 | 4Ab5 2Ab5 2F5 4Ab5 | 4Bb5 2Ab5 2G5 4F5 | "
        "4Bb5 2Bb5 2G5 4Bb5 | 4C6 2Bb5 2Ab5 4G5 | 4F5 1G5 1F5 2Eb5 4D5 | 10Eb5 2r";
    const char* const kAnswer =
"4Bb5 2Bb5 2G5 4Bb5 | 4Eb6 2D6 2C6 4Bb5 | 4C6 2C6 2Ab5 4C6 | 4Bb5 2Ab5 2G5 4F5 | "
        "4G5 2Ab5 2Bb5 4C6 | 4D6 2C6 2Bb5 4Ab5 | 4G5 1Ab5 1G5 2F5 4D5 | 10Eb5 2r";
    // Played again with turns and grace notes, as the box's pins wear in.
    const char* const kLullabyTurned =
        "4Bb5 2Bb5 2G5 4Bb5 | 3C6 1D6 2C6 2Ab5 4G5 | 4Ab5 2Ab5 2F5 4Ab5 | 4Bb5 1C6 1Bb5 1Ab5 1G5 4F5 | "
        "4Bb5 2Bb5 2G5 4Bb5 | 3C6 1D6 2Bb5 2Ab5 4G5 | 4F5 1G5 1F5 1Eb5 1F5 4D5 | 10Eb5 2r";
    const char* const kAnswerTurned =
        "4Bb5 2Bb5 2G5 4Bb5 | 4Eb6 2D6 2C6 4Bb5 | 4C6 1D6 1C6 2Ab5 4C6 | 3Bb5 1C6 2Ab5 2G5 4F5 | "
        "4G5 2Ab5 2Bb5 4C6 | 3D6 1Eb6 2C6 2Bb5 4Ab5 | 4G5 1Ab5 1G5 2F5 4D5 | 10Eb5 2r";
    // The middle, in C minor: down by steps, over a G held in the bass at its end.
    const char* const kMiddle =
        "6G5 2F5 4Eb5 | 4D5 2Eb5 2F5 4G5 | 6Ab5 2G5 4F5 | 4Eb5 2F5 2Eb5 4C5 | "
        "6F5 2Eb5 4D5 | 4C5 2D5 2Eb5 4F5 | 6B4 2C5 4D5 | 6D5 2Eb5 4F5";
    // And over the borrowed A flat minor (C flat spelled B).
    const char* const kMiddleDark =
        "6C6 2Bb5 4Ab5 | 4Eb5 2F5 2G5 4Ab5 | 6B5 2Bb5 4Ab5 | 4Gb5 2F5 2Eb5 4B4 | "
        "6Bb5 2G5 4Eb5 | 4F5 2G5 2Ab5 4G5 | 6F5 2Eb5 4D5 | 4D5 2Eb5 2F5 4Ab5";

    // The harp's rocking figures, one a chord, as the hand keeps them.
    const char* const kI = "2Eb3 2Bb3 2Eb4 2G4 2Eb4 2Bb3";
    const char* const kIV = "2Ab3 2C4 2Eb4 2Ab4 2Eb4 2C4";
    const char* const kIVped = "2Eb3 2Ab3 2C4 2Ab4 2C4 2Ab3";
    const char* const kV = "2Bb2 2F3 2Bb3 2D4 2Bb3 2F3";
    const char* const kV7 = "2Bb2 2F3 2Ab3 2D4 2Ab3 2F3";
    const char* const kvi = "2C3 2G3 2C4 2Eb4 2C4 2G3";
    const char* const kii = "2F3 2Ab3 2C4 2F4 2C4 2Ab3";
    const char* const kCm = "2C3 2G3 2C4 2Eb4 2C4 2G3";
    const char* const kAb = "2Ab2 2Eb3 2Ab3 2C4 2Ab3 2Eb3";
    const char* const kFm = "2F2 2C3 2F3 2Ab3 2F3 2C3";
    const char* const kG = "2G2 2D3 2G3 2B3 2G3 2D3";
    const char* const kAbm = "2Ab2 2Eb3 2Ab3 2B3 2Ab3 2Eb3";
    const char* const kEbBb = "2Bb2 2Eb3 2G3 2Bb3 2G3 2Eb3";
    auto bars = [](std::initializer_list<const char*> list) {
        std::string out;
        for (const char* b : list) out += std::string(out.empty() ? "" : " | ") + b;
        return out;
    };
    // I I IV/Eb I | I IV V I (its fifth bar the first again), and the answer I vi IV V | vi ii V I.
    const std::string harpA = bars({kI, kI, kIVped, kI, kI, kIV, kV, kI});
    const std::string harpB = bars({kI, kvi, kIV, kV, kvi, kii, kV7, kI});
    const std::string harpM = bars({kCm, kCm, kAb, kAb, kFm, kFm, kG, kV7});
    const std::string harpD = bars({kAb, kAb, kAbm, kAbm, kEbBb, kEbBb, kV, kV7});

    // The bass rocks root and fifth; under the lullaby's first bars it keeps the E flat.
    const char* const kBassA = "6Eb2 6Bb1 | 6Eb2 6Bb1 | 6Eb2 6C2 | 6Eb2 6Bb1 | 6Eb2 6Bb1 | 6Ab2 6Eb2 | 6Bb1 4F2 2D2 | 12Eb2";
    const char* const kBassB = "6Eb2 6Bb1 | 6C2 6G2 | 6Ab1 6Eb2 | 6Bb1 4F2 2Bb1 | 6C2 6G1 | 6F2 6Ab1 | 6Bb1 4D2 2F2 | 12Eb2";
    const char* const kBassM = "6C2 6G1 | 6C2 4G1 2Bb1 | 6Ab1 6Eb2 | 6Ab1 4Eb2 2G1 | 12G1 | 12_ | 12_ | 6Bb1 6D2";
    const char* const kBassD = "6Ab1 6Eb2 | 6Ab1 6Eb2 | 6Ab1 6Eb2 | 6Ab1 4B1 2Eb2 | 12Bb1 | 12_ | 6Bb1 6F2 | 6Bb1 4D2 2F2";

    // The kit: a pillow on the one, brushes on two and three, a ghost leading into the next phrase.
    const std::string still = "k...........", rock = "k.......b...", sway = "k...g...b...", lead_in = "k...g...b.gg";
    auto groove = [](const std::string& bar, const std::string& last) {
        std::string out;
        for (int b = 0; b < 7; ++b) out += bar + "|";
        return out + last;
    };
    const std::string shakeA = "s.q.S.q.s.q.", shakeM = "t.....t.t...";

    auto lullaby = [&](const char* tune, const char* bass, const std::string& harp, const std::string& groove_rows) {
        Section s = a.section(8, "1");
        a.tune(s, Box, box, tune);
        a.tune(s, Bass, bs, bass, held);
        a.tune(s, Harp, hp, harp);
        written::beat(a, s, Drums, drums, groove_rows);
        return s;
    };

    // The box's hook first, two bars rocked over the pedal, turning up at its fourth bar; twice.
    const Section hook = a.section(8, "1");
    a.tune(hook, Box, box, "2Bb5 1C6 1Bb5 2G5 2Eb5 4Bb5 | 3C6 1Bb5 2Ab5 2F5 4G5 | 2Bb5 1C6 1Bb5 2G5 2Eb5 4Bb5 | 1C6 1D6 1Eb6 1D6 2C6 2Ab5 2F5 2D5 | "
                          "2Bb5 1C6 1Bb5 2G5 2Eb5 4Bb5 | 3C6 1Bb5 2Ab5 2F5 4G5 | 2Bb5 1C6 1Bb5 2G5 2Eb5 4Bb5 | 1C6 1D6 1Eb6 1D6 2C6 2Ab5 2F5 2D5");
    a.tune(hook, Harp, hp, bars({kI, kIVped, kI, kV7, kI, kIVped, kI, kV7}));
    a.tune(hook, Bass, bs, "12Eb2 | 12_ | 12Eb2 | 6Bb1 4F2 2D2 | 12Eb2 | 12_ | 12Eb2 | 6Bb1 4F2 2D2", held);
    written::beat(a, hook, Drums, drums, "k...........|k.......g...|k...........|k...g...b.gg|k...........|k.......g...|k...........|k...g...b.gg");

    // The lullaby and its answer.
    const Section first = lullaby(kLullaby, kBassA, harpA, groove(still, "k.......g..."));
    a.restart_at(first);
    lullaby(kAnswer, kBassB, harpB, groove(rock, lead_in));

    // The middle: the box goes down through C minor; a woodblock ticks, the pad holds the chord.
    const Section mid = a.section(8, "1");
    a.tune(mid, Box, box, kMiddle);
    a.tune(mid, Bass, bs, kBassM, held);
    a.tune(mid, Harp, hp, harpM);
    written::beat(a, mid, Drums, drums, groove(sway, "k...g...bbgg"));
    written::beat(a, mid, Shake, shake, groove(shakeM, "t.t.t.t.t.t."));
    written::chords(a, mid, {PadLo, PadHi}, pd, "24Eb4/G4 | 24Eb4/Ab4 | 24C4/F4 | 12D4/G4 10D4/F4 2r", held);

    // The lullaby turned, and the hummed voice under it.
    const Section turned = lullaby(kLullabyTurned, kBassA, harpA, groove(rock, lead_in));
    written::beat(a, turned, Shake, shake, groove(shakeA, "s.q.S.q.s.s."));
    a.tune(turned, Hum, hum, "12G4* | 12~Ab4 | 12Ab4* | 12F4 | 12G4 | 6~Ab4 6~C5 | 6Bb4* 6D4 | 10Eb4* 2r", held);

    // The dark middle: A flat major turned minor, back home by the dominant.
    const Section dark = a.section(8, "1");
    a.tune(dark, Box, box, kMiddleDark);
    a.tune(dark, Bass, bs, kBassD, held);
    a.tune(dark, Harp, hp, harpD);
    written::beat(a, dark, Drums, drums, groove(sway, "k...g...b.bb"));
    written::beat(a, dark, Shake, shake, groove(shakeM, "t.t.t.tttt.."));
    a.tune(dark, Hum, hum, "12C5 | 12Eb5 | 12B4* | 12Cb5 | 12Bb4 | 12Bb4 | 12F4 | 10Ab4* 2r", held);
    written::chords(a, dark, {PadLo, PadHi}, pd, "24Eb4/Ab4 | 24Eb4/B4 | 24Eb4/G4 | 22D4/F4 2r", held);

    // Once more: the lullaby as it began, then the answer ornamented, the hum under it.
    a.again(first);
    const Section last = lullaby(kAnswerTurned, kBassB, harpB, groove(sway, "k...g......."));
    a.tune(last, Hum, hum, "12Eb4 | 12Eb4 | 12C4 | 12D4 | 12Eb4 | 12F4 | 12D4* | 12Eb4", held);
    written::chords(a, last, {PadLo, PadHi}, pd, "48Eb4/G4 | 24C4/F4 | 12D4/F4 | 12Eb4/G4", held);

    // The box winds down on its hook, slower and slower, over the harp and the bass to the tonic.
    const Section down = a.section(6, "1");
    a.release(down, {Hum, Shake, PadLo, PadHi});
    a.tune(down, Box, box, "2Bb5 1C6 1Bb5 2G5 2Eb5 4Bb5 | 3C6 1Bb5 2Ab5 2F5 4G5 | 4Ab5 2Ab5 2F5 4Ab5 | 6Bb5 2Ab5 2G5 2F5 | 12G5* | 10_ 2Eb5", held);
    a.tune(down, Harp, hp, bars({kI, kIVped, kIVped, kV7, kI, "6Eb3 6Bb3"}));
    a.tune(down, Bass, bs, "12Eb2 | 12_ | 12Ab1 | 12Bb1 | 12Eb2 | 12_", held);
    written::beat(a, down, Drums, drums, "k...........|k.......g...|k...........|k...g...g...|k...........|g...........");
    a.ritardando(down, 5, 66);
    a.shape(down, {Harp, Bass}, 100, 40);
    return finish(a);
}

}  // namespace songs::vintu
