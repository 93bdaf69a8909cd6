#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The snail fell asleep: a slow lullaby; a music box over a soft, swaying bed.
// Form: the music box starts straight in on the lullaby with the bass under it; the answer; a
// middle in C minor; the lullaby again with a hummed voice under it; the middle turned towards
// the borrowed A flat minor; the lullaby and its answer once more; and sleep: the bass gone,
// slowing and fading.
ComposedSong snigeln_somnade() {
    Arrangement a({.tonic = 3, .mode = Mode::Major,
                   .speed = 8, .bpm = 96, .tuning_cents = 18},
                  10);
    a.gain = 3.0;
    enum { Kick, Brush, Bass, PadA, PadB, PadC, Box, Harp, Hum, Echo };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass an
    // octave lower. A pillow of a kick (a felt beater on a soft head), brushes on a snare drum (wires,
    // no stick) and a shaker; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 78, .end_hz = 54, .drop_s = 0.05, .decay_s = 0.2, .click = 0.1, .click_hz = 700,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 150, .body_overtone = 1.6, .body_decay_s = 0.03, .body_level = 0.25, .tail_hz = 2400,
                 .tail_width = 0.5, .tail_decay_s = 0.085, .tail_level = 1.2, .crack = 0.0};
    kit.shaker = {.length_s = 0.12, .beads_hz = 4200};
    kit.dirt = 0.05;
    kit.room = 0.2;
    const int kick = a.add(low.drum("pillow", synth::Drum::Kick, kit, 923), 44, false);
    const int brush = a.add(lib.drum("brush", synth::Drum::Snare, kit, 41), 28, false);
    const int bs = a.add(low.bass({.name = "soft bass", .brightness = 1.5, .attack_brightness = 3, .tilt = 2.5,
                                   .decay = 40, .sustain = 36, .seed = 42}),
                         40, true, -4);
    const int pd = a.add(lib.pad({.name = "warm pad", .brightness = 3, .tilt = 2.0, .detune = 0.5, .attack = 60, .seed = 43}),
                         15, true, 11);
    const int box = a.add(lib.bell({.name = "music box", .strike = 1.0, .length = 70, .seed = 47}), 32, true, 6);
    const int hp = a.add(lib.pluck({.name = "harp", .seconds = 1.0, .damping = 0.2, .brightness = 0.4, .seed = 45}), 24, true, -1);
    const int hum = a.add(lib.lead({.name = "hum", .brightness = 2, .tilt = 2.2, .odd = true, .breath = 0.2, .attack = 12,
                                    .vibrato = {0, 60, 2, 10}, .seed = 46}),
                          22, true, 15);
    const int shaker = a.add(metal.drum("shaker", synth::Drum::Shaker, kit, 48), 18, false);
    const int tick = a.add(synth::knock("woodblock", 1240, 0.015, 0.1, 49), 14, false);
    const std::vector<int> pads = {PadA, PadB, PadC};
    narrow_stereo(a, 64, {Kick, Bass});
    a.wander(Harp, 44, 120, 8);
    library().habits(a, {"sov gott, lilla snigel"});

    // The lullaby: the fifth rocked, a sigh down; it climbs to the top E flat and comes home.
    const char* const kLullaby =
        "4Bb5 4Bb5 4C6 4Bb5 | 8Ab5 4G5 4F5 | 4G5 4G5 4Ab5 4Bb5 | 12F5 4r | "
        "4G5 4Ab5 4Bb5 4C6 | 8Ab5 4G5 4F5 | 4Bb5 4Ab5 4G5 4F5 | 12Eb5 4r";
    const char* const kAnswer =
        "4Bb5 4Bb5 4C6 4Bb5 | 8Ab5 4G5 4F5 | 4G5 4G5 4Ab5 4Bb5 | 12F5 4r | "
        "4G5 4Ab5 4Bb5 4C6 | 8Eb6 4D6 4C6 | 4Bb5 4G5 4F5 4D5 | 12Eb5 4r";
    // The middle: stepping down through C minor, climbing back to the B flat that starts the song.
    const char* const kMiddle =
        "8G5 4F5 4Eb5 | 8D5 4Eb5 4F5 | 4Eb5 4F5 4G5 4Ab5 | 12G5 4r | "
        "8G5 4F5 4Eb5 | 8D5 4Eb5 4F5 | 4Eb5 4F5 4G5 4Bb5 | 12Bb5 4r";
    // Its second time, over the borrowed A flat minor (C flat sounds as B).
    const char* const kMiddleDark =
        "8C6 4Bb5 4Ab5 | 8B5 4Bb5 4Ab5 | 8G5 4F5 4Eb5 | 12G5 4r | "
        "8G5 4F5 4Eb5 | 8D5 4Eb5 4F5 | 4Eb5 4F5 4G5 4Bb5 | 12Bb5 4r";
    const char* const kHumMiddle = "16Eb4 | 16D4 | 16C4 | 8Bb3 8G3 | 16Eb4 | 16D4 | 16C4 | 8D4 8F4";
    const char* const kHumDark = "16C4 | 16B3 | 16Bb3 | 16G3 | 16Eb4 | 16D4 | 16C4 | 8D4 8F4";
    const char* const kHumLullaby = "16G4 | 16Ab4 | 16G4 | 16F4 | 16Eb4 | 16C4 | 8D4 8F4 | 16Eb4";

    auto lullaby = [&](const char* tune, const char* hummed) {
        Section s = a.section(8, "1 4 1 5 6 4 5 1");
        a.release(s, {Hum, Echo});
        a.pads(s, pads, pd, 4, ".");
        a.arpeggio(s, Harp, hp, 3, "0...2...1...2...");
        a.bass(s, Bass, bs, "R.......F.......", 2);
        a.drums(s, Kick, kick, hummed ? "x.......x......." : "x...............");
        a.drums(s, Brush, brush, "........h...............h.....g.");
        a.tune(s, Box, box, tune);
        if (hummed) a.tune(s, Hum, hum, hummed);
        return s;
    };
    auto middle = [&](const char* chords, const char* tune, const char* hummed) {
        Section s = a.section(8, chords);
        a.pads(s, pads, pd, 4, ".");
        a.arpeggio(s, Harp, hp, 3, "0.2.4.2.1.2.4.2.");
        a.echo(s, Harp, Echo, 3, 40, 200);
        a.bass(s, Bass, bs, "R.......R...A...", 2);
        a.drums(s, Kick, kick, "x.o...o.x.o...o.", shaker);
        a.drums(s, Brush, brush, "....h.......h..g....h.......h...");
        a.tune(s, Box, box, tune);
        a.tune(s, Hum, hum, hummed);
        return s;
    };

    const Section first = lullaby(kLullaby, nullptr);
    a.restart_at(first);
    const Section answer = lullaby(kAnswer, nullptr);
    middle("6 3 4 1 6 3 4 5", kMiddle, kHumMiddle);
    lullaby(kLullaby, kHumLullaby);
    middle("4 4m 1 6 6 3 4 5", kMiddleDark, kHumDark);
    a.again(first);
    a.again(answer);

    // Sleep: the bass and the drums gone, the lullaby slowing, the box and the harp fading.
    const Section sleep = a.section(8, "4 4m 1 1 4 5s 1 1");
    a.ritardando(sleep, 4, a.plan().bpm * 3 / 4);
    a.release(sleep, {Hum, Bass, Echo});
    a.pads(sleep, pads, pd, 4, ".");
    a.arpeggio(sleep, Harp, hp, 3, "0...2...1...2...");
    a.drums(sleep, Brush, tick, "x.......x.......");
    a.tune(sleep, Box, box, "4Bb5 4Bb5 4C6 4Bb5 | 8Ab5 4G5 4F5 | 16G5 | 16_ | 4Bb5 4Bb5 4C6 4Bb5 | 8Ab5 4G5 4F5 | 16Eb5 | 16_");
    a.shape(sleep, {Harp, Box, PadA, PadB, PadC}, 100, 45);
    return finish(a);
}

}  // namespace songs::vintu
