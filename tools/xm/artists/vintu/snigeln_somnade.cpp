#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The snail fell asleep: a lullaby rocking in 6/8 (a bar of twelve rows, two dotted beats of six),
// a wooden flute singing it over a nylon guitar and an upright bass, a music box answering.
// Its motif falls G-F-Eb and drops to the low B flat; its answer climbs the same rhythm back up.
// Form: the box winds up alone, twice, and the guitar comes in; the lullaby on the flute, the box
// answering in its long notes; the box wound again; the lullaby on the box, the flute singing a
// slow line under it and a tine piano striking the chords; the guitar alone, rocking into C
// minor, and a stop; the dream in C minor, two bars on a chord, climbing over a pedal C into a
// stop; the lullaby a tone up in F, the whole band; the box wound once more, back home in E flat,
// the lullaby's first phrase, and the motif handed between flute and box as they slow down and
// fall asleep on the tonic. The song loops to the box winding up.
ComposedSong snigeln_somnade() {
    Arrangement a({.tonic = 3, .mode = Mode::Major,
                   .speed = 6, .bpm = 84, .beats_per_bar = 3, .tuning_cents = 18},
                  12);
    a.gain = 0.84;
    enum { Flute, Box, Echo, Guitar, Ep1, Ep2, Ep3, Bass, Hand, Brush, Shake, Chime };
    // An Amiga bank: 8-bit samples at 16.7 kHz (the shaker's metal at 27.9 kHz), the bass an
    // octave lower. No kick: a hand drum struck with the palm, brushes on a snare and a shaker.
    // Each sample tuned by ear on its own, the flute a little flat of the box.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 150, .end_hz = 118, .drop_s = 0.02, .decay_s = 0.16, .click = 0.55, .click_hz = 1400,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 170, .body_overtone = 1.6, .body_decay_s = 0.03, .body_level = 0.3, .tail_hz = 2600,
                 .tail_width = 0.5, .tail_decay_s = 0.09, .tail_level = 1.3, .crack = 0.0};
    kit.shaker = {.length_s = 0.1, .beads_hz = 5200};
    kit.dirt = 0.06;
    kit.room = 0.25;
    const int hand = a.add(lib.drum("hand drum", synth::Drum::Kick, kit, 925), 40, false);
    const int brush = a.add(lib.drum("brushes", synth::Drum::Snare, kit, 43), 34, false);
    const int shaker = a.add(metal.drum("shaker", synth::Drum::Shaker, kit, 50), 20, false);
    const int bs = a.add(low.bass({.name = "upright", .brightness = 3, .attack_brightness = 5, .tilt = 1.2, .seed = 44}), 46, true, -6);
    // A flute breathing into its notes, its vibrato easing in as a player's does.
    xm::Instrument wood = lib.lead({.name = "flute", .brightness = 5, .breath = 0.15, .attack = 1, .seed = 61});
    wood.vibrato = {0, 36, 3, 14};
    const int fl = a.add(std::move(wood), 40, true, -9);
    const int box = a.add(lib.bell({.name = "music box", .strike = 0.85, .length = 60, .seed = 47}), 30, true, 7);
    // A nylon guitar: a soft thumb near the middle of the string, a round wooden body.
    synth::PluckSpec nylon = synth::guitar_pluck();
    nylon.pick_hardness = 0.22;
    nylon.pick_noise = 0.12;
    nylon.pick_position = 0.3;
    nylon.brightness = 0.42;
    nylon.body = 0.7;
    nylon.body_hz = 98;
    nylon.seconds = 1.6;
    nylon.decay_s = 2.0;
    const int gtr = a.add(synth::plucked("nylon guitar", nylon, lib.take(45, 49)), 36, true, 2);
    // A tine piano, soft hammers, its tremolo slow.
    synth::EpianoSpec tines = synth::epiano_tines();
    tines.hardness = 0.3;
    tines.tine = 0.3;
    tines.tremolo = 0.3;
    tines.tremolo_hz = 3.2;
    tines.decay_s = 2;
    const int ep = a.add(synth::epiano("tine piano", tines, lib.take(46, 49)), 10, true, 12);
    // A celesta's soft hammers on steel bars, for the runs that open a verse.
    const int cel = a.add(lib.bell({.name = "celesta glockenspiel", .strike = 0.4, .length = 40, .seed = 48}), 22, true, 4);
    library().habits(a, {"sov gott, lilla snigel"});
    a.vibrato(Flute, 4, 3);
    a.vibrato(Echo, 4, 3);
    // The flute left and its echo far right, the box and the guitar right, the piano's voices
    // across the field, the brushes right and the shaker left; the bass and the hand drum
    // in the middle.
    a.place(Flute, 56);
    a.place(Echo, 236);
    a.place(Box, 226);
    a.place(Chime, 24);
    a.place(Guitar, 200);
    a.place(Ep1, 20);
    a.place(Ep2, 176);
    a.place(Ep3, 236);
    a.place(Bass, 128);
    a.place(Hand, 128);
    a.place(Brush, 184);
    a.place(Shake, 40);
    using written::Hit;
    const std::vector<Hit> hands = {{'h', hand}, {'H', hand, a.volume_of(hand) * 5 / 4}, {'l', hand, a.volume_of(hand) / 2}};
    const std::vector<Hit> brushes = {{'b', brush}, {'g', brush, a.volume_of(brush) * 2 / 5}, {'B', brush, a.volume_of(brush) * 5 / 4}};
    const std::vector<Hit> shakes = {{'s', shaker}, {'S', shaker, a.volume_of(shaker) * 5 / 4}, {'q', shaker, a.volume_of(shaker) / 2}};
    const TuneStyle held = {.tail_slide = 0};
    using written::bars;
    using written::times;

    // The lullaby, sixteen bars: the motif and its run up to the long G, the half close on B flat;
    // the answer climbing, up to the top E flat, and home.
    // Eb | Eb | Ab | Bb | Eb | Eb | Fm | Bb || Ab | Ab | Eb | Eb | Cm | Cm | Bb7 | Eb
    const std::string lullaby_a = "4G5 2F5 4Eb5 2Bb4 | 3C5 1D5 2Eb5 6G5* | 4Ab5 2G5 4F5 2C5 | 3D5 1Eb5 2F5 6Bb5*";
    const std::string lullaby_b =
        "4G5 2F5 4Eb5 2Bb4 | 3C5 1D5 2Eb5 4G5 2Bb5 | 4C6 2Bb5 4Ab5 2F5 | 4Eb5 2D5 6~F5* | "
        "4Eb5 2Ab5 4C6 2Bb5 | 3Ab5 1G5 2F5 6Eb5* | 4Eb5 2G5 4Bb5 2Ab5 | 3G5 1F5 2Eb5 6Bb4* | "
        "4C5 2Eb5 4G5 2C6 | 4Eb6* 2D6 4C6 2Bb5 | 4Ab5 2G5 4F5 2D5 | 10Eb5* 2r";
    // The box answers in the flute's long notes, an octave up, each time with the motif's turn.
    const std::string answers_a = "12r | 6r 2G6 2F6 2Eb6 | 12_ | 6r 2F6 2D6 2Bb5";
    const std::string answers_b = "12r | 12r | 12r | 6r 3F6 1Eb6 2D6 | "
        "12_ | 6r 2C6 2Eb6 2Ab6 | 12_ | 6r 2Bb5 2Eb6 2G6 | 12_ | 12_ | 12_ | 4G6 2F6 4Eb6 2Bb5";
    // The lullaby on the box, filling its long notes with broken chords.
    const std::string lullaby_box =
        "4G6 2F6 4Eb6 2Bb5 | 3C6 1D6 2Eb6 2G6 2Bb6 2G6 | 4Ab6 2G6 4F6 2C6 | 3D6 1Eb6 2F6 2Bb6 2F6 2D6 | "
        "4G6 2F6 4Eb6 2Bb5 | 3C6 1D6 2Eb6 4G6 2Bb6 | 4C7 2Bb6 4Ab6 2F6 | 4Eb6 2D6 2F6 2Bb6 2Ab6 | "
        "4Eb6 2Ab6 4C7 2Bb6 | 3Ab6 1G6 2F6 2Eb6 2C6 2Eb6 | 4Eb6 2G6 4Bb6 2Ab6 | 3G6 1F6 2Eb6 2Bb5 2Eb6 2G6 | "
        "4C6 2Eb6 4G6 2C7 | 4Eb6 2D6 4C6 2Bb5 | 4Ab6 2G6 4F6 2D6 | 12Eb6";
    // Under it the flute's slow line, sliding between chord tones.
    const std::string under_box =
        "6Bb4* 6G4 | 12Bb4* | 6C5* 4~Eb5 2C5 | 12D5* | 6Eb5 6~G5* | 6G5 4F5 2Eb5 | 6F5* 6Ab5 | 12~F5* | "
        "6C5 6Eb5 | 12~Ab5* | 6G5* 6~Bb5 | 12G5* | 6Eb5 6G5 | 6~C6* 6G5 | 6F5 6~D5* | 10Eb5* 2r";
    // The last time, a tone up: turns on the long notes, slides up into them.
    const std::string lullaby_last =
        "4G5 2F5 3Eb5 1F5 2Bb4 | 3C5 1D5 2Eb5 6~G5* | 4Ab5 1Bb5 1Ab5 4F5 2C5 | 3D5 1Eb5 2F5 6~Bb5* | "
        "4G5 2F5 4Eb5 2Bb4 | 3C5 1D5 2Eb5 3G5 1Ab5 2Bb5 | 4C6 2Bb5 3Ab5 1G5 2F5 | 4Eb5 2D5 6~F5* | "
        "4Eb5 2Ab5 4C6 2Bb5 | 3Ab5 1G5 2F5 4Eb5 1F5 1G5 | 4Eb5 2G5 4Bb5 2Ab5 | 3G5 1F5 2Eb5 6~Bb5* | "
        "4~C6 2Bb5 4G5 2C6 | 4Eb6* 2D6 3C6 1D6 2Bb5 | 4Ab5 2G5 4F5 2D5 | 12Eb5*";
    const std::string answers_last =
        "12r | 6r 1G6 1Ab6 1Bb6 1Ab6 2G6 | 12_ | 6r 1F6 1G6 1Ab6 1G6 2F6 | 12_ | 12_ | 12_ | 6r 2D6 2F6 2Bb6 | "
        "12_ | 6r 2C6 2Eb6 2Ab6 | 12_ | 6r 2G6 2Eb6 2Bb5 | 12_ | 12_ | 6r 2D6 2F6 2Ab6 | 4G6 2F6 4Eb6 2Bb5";

    // The guitar's rocking figures, one a chord: the bass string, the fifth, the chord up and down.
    const std::string gEb = "2Eb3 2Bb3 2G4 2Bb4 2G4 2Bb3", gAb = "2Ab2 2Eb3 2C4 2Eb4 2C4 2Eb3", gBb = "2Bb2 2F3 2D4 2F4 2D4 2F3",
                      gBb7 = "2Bb2 2F3 2Ab3 2D4 2Ab3 2F3", gFm = "2F2 2C3 2Ab3 2C4 2Ab3 2C3", gCm = "2C3 2G3 2Eb4 2G4 2Eb4 2G3",
                      gEbG = "2G2 2Eb3 2Bb3 2Eb4 2Bb3 2Eb3";
    // And across the bar in dotted eighths, four against the two beats.
    const std::string dEb = "3Eb3 3G4 3Bb3 3Eb4", dAb = "3Ab2 3Eb4 3C4 3Ab3", dBb = "3Bb2 3F4 3D4 3F3", dBb7 = "3Bb2 3Ab3 3D4 3F3",
                      dFm = "3F2 3C4 3Ab3 3C3", dCm = "3C3 3Eb4 3G3 3C4", dEbG = "3G2 3Eb4 3Bb3 3Eb3";
    const std::string guitar_a = bars({gEb, gEb, gAb, gBb}), guitar_b = bars({gEb, gEb, gFm, gBb, gAb, gAb, gEb, gEbG, gCm, gCm, gBb7, gEb});
    const std::string guitar_rocked = bars({dEb, dEb, dAb, dBb, dEb, gEb, dFm, dBb, dAb, gAb, dEb, dEbG, dCm, gCm, dBb7, gEb});
    const std::string bass_a = "6Eb2 6Bb1 | 6Eb2 6G2 | 6Ab1 6Eb2 | 6Bb1 4F2 2D2";
    const std::string bass_b = "6Eb2 6Bb1 | 6Eb2 4G2 2Bb2 | 6F2 6C2 | 6Bb1 6D2 | "
                                   "6Ab1 6Eb2 | 6Ab1 4C2 2Eb2 | 6Eb2 6Bb1 | 6G1 6Bb1 | 6C2 6G1 | 6C2 4G1 2Bb1 | 6Bb1 6F2 | 6Eb2 6Bb1";
    const std::string bass_walk = "6Eb2 4Bb1 2C2 | 6Eb2 4G2 2Eb2 | 6Ab1 4C2 2Eb2 | 6Bb1 4D2 2F2 | 6Eb2 4Bb1 2Eb2 | 6G2 6Eb2 | "
                                  "6F2 4C2 2Ab1 | 6Bb1 4F1 2Bb1 | 6Ab1 4Eb2 2C2 | 6Ab1 4Bb1 2C2 | 6Eb2 4Bb1 2G1 | 6Bb1 4G1 2Bb1 | "
                                  "6C2 4G1 2Eb2 | 6C2 4D2 2Eb2 | 6Bb1 4F1 2Ab1 | 6Eb2 6Bb1";
    // The piano strikes its chord on the bar and again on the second beat where the bar moves on.
    const std::string piano_verse = "12G3/Bb3/Eb4 | 6G3/Bb3/Eb4 6Bb3/Eb4/G4 | 12Ab3/C4/Eb4 | 12F3/Bb3/D4 | 12G3/Bb3/Eb4 | "
                                    "8G3/Bb3/Eb4 4Bb3/Eb4/G4 | 12F3/Ab3/C4 | 12F3/Bb3/D4 | 12Ab3/C4/Eb4 | 8Ab3/C4/Eb4 4C4/Eb4/Ab4 | "
                                    "12G3/Bb3/Eb4 | 12G3/Bb3/Eb4 | 12G3/C4/Eb4 | 8G3/C4/Eb4 4C4/Eb4/G4 | 12F3/Ab3/D4 | 12G3/Bb3/Eb4";

    // The box winds up alone over the bass's E flat, twice, as a music box is wound; the guitar
    // comes in rocking.
    const Section windup = a.section(2, "1 4");
    a.release(windup, {Flute, Echo, Guitar, Ep1, Ep2, Ep3, Chime, Shake});
    a.tune(windup, Box, box, "2Bb5 2Eb6 2G6 4Bb6 2Ab6 | 3G6 1F6 2Eb6 6C6");
    a.tune(windup, Bass, bs, "12Eb2 | 12_", held);
    a.shape(windup, {Box, Bass}, 125, 125);
    a.again(windup);
    const Section rock = a.section(2, "1 57");
    a.tune(rock, Box, box, "2Bb5 2Eb6 2G6 4Bb6 2C7 | 3Bb6 1Ab6 2G6 4F6 2D6");
    a.tune(rock, Bass, bs, "12Eb2 | 6Bb1 6F2", held);
    a.tune(rock, Guitar, gtr, bars({gEb, gBb7}));
    a.tune(rock, Flute, fl, "12r | 8r 2Bb4 2D5", held);

    // The lullaby on the flute, the box answering; only brushes. Its first phrase comes back
    // once more at the end.
    const Section phrase = a.section(4, "1 1 4 5");
    a.tune(phrase, Flute, fl, lullaby_a, held);
    a.tune(phrase, Box, box, answers_a);
    a.tune(phrase, Guitar, gtr, guitar_a);
    a.tune(phrase, Bass, bs, bass_a, held);
    written::beat(a, phrase, Brush, brushes, "......g.....|......b.....|......g.....|......b...g.");
    a.shape(phrase, {Flute, Box, Guitar, Bass, Brush}, 85, 85);
    const Section first = a.section(12, "1 1 2 5 4 4 1 1 6 6 57 1");
    a.tune(first, Flute, fl, lullaby_b, held);
    a.tune(first, Box, box, answers_b);
    a.tune(first, Guitar, gtr, guitar_b);
    a.tune(first, Bass, bs, bass_b, held);
    written::beat(a, first, Brush, brushes, times(2, "......g.....|......b.....|......g.....|......b...g.") + "|" +
                                                "......g.....|......b.....|......g.....|......b.g.g.");
    a.shape(first, {Flute, Box, Guitar, Bass, Brush}, 85, 92);
    a.again(windup);

    // The lullaby on the box; the flute's slow line under it, the piano's chords, the hand drum
    // on the bar and the shaker joining.
    const Section second = a.section(16, "1 1 4 5 1 1 2 5 4 4 1 1 6 6 57 1");
    a.release(second, {Flute, Box});
    a.tune(second, Chime, cel, "1Bb5 1Eb6 1G6 1Bb6 8_ | 12r");
    a.tune(second, Box, box, lullaby_box);
    a.tune(second, Flute, fl, under_box, held);
    a.echo(second, Flute, Echo, 3, 40, 236);
    a.tune(second, Guitar, gtr, guitar_rocked);
    a.tune(second, Bass, bs, bass_walk, held);
    written::chords(a, second, {Ep1, Ep2, Ep3}, ep, piano_verse, held);
    written::beat(a, second, Hand, hands, times(3, "h...........|l.........l.|h...........|l.....l..l..") + "|" +
                                              "h...........|l.........l.|h...........|h..l..h..l..");
    written::beat(a, second, Brush, brushes, times(4, "......b.....|......b...g.|......b.....|......b.g.g."));
    written::beat(a, second, Shake, shakes, times(2, "............|............|s.q.s.s.q.s.|s.q.s.......") + "|" +
                                                times(2, "s.q.s.s.q.s.|s.q.s.s.q.s.|s.q.S.s.q.s.|s.q.s......."));

    // The guitar alone, rocking into C minor under the box's far bell; then everything stops.
    const Section alone = a.section(4, "1 6 4 3M");
    a.release(alone, {Flute, Echo, Ep1, Ep2, Ep3});
    a.tune(alone, Guitar, gtr, bars({gEb, gCm, "2Ab2 2Eb3 2C4 2Eb4 2C4 2Eb3", "2G2 2D3 2B3 2D4 4r"}));
    a.tune(alone, Box, box, "12r | 6r 6G6 | 12_ | 6D6 6r");
    a.tune(alone, Bass, bs, "12Eb2 | 12C2 | 12Ab1 | 8G1 4r", held);
    a.shape(alone, {Guitar, Bass, Box}, 170, 150);

    // The dream, in C minor: the motif in minor, two bars on a chord, the piano holding them, the
    // box answering; then over a pedal C the melody climbs, the drums build, and the band stops
    // for the flute's last note before the key lifts.
    const Section dream = a.section(12, "6 6 4 4 2 2 3M 3M 5 5 6M7 6M7");
    a.tune(dream, Flute, fl,
           "4G5 2F5 4Eb5 2C5 | 3D5 1Eb5 2F5 6G5* | 4Ab5 2G5 4F5 2Eb5 | 3C5 1D5 2Eb5 6~Ab5* | 6C6* 4Bb5 2Ab5 | 4Ab5 2G5 6F5* | "
           "4G5 2F5 4D5 2B4 | 6D5* 6~G5* | 4D6 2C6 4Bb5 2G5 | 3F5 1G5 2A5 6Bb5* | 4Bb5 2A5 4G5 2E5 | 6G5* 4r 2G5",
           held);
    a.echo(dream, Flute, Echo, 3, 36, 236);
    a.tune(dream, Chime, cel, "1C5 1Eb5 1G5 1C6 8_ | 12r");
    a.tune(dream, Box, box, "12r | 6r 2G6 2F6 2Eb6 | 12_ | 6r 2C6 2Eb6 2Ab6 | 12_ | 6r 2Ab6 2G6 2F6 | 12_ | 6r 2B5 2D6 2G6 | "
                            "12_ | 6r 2F6 2A6 2Bb6 | 12_ | 6_ 6r");
    written::chords(a, dream, {Ep1, Ep2, Ep3}, ep,
                    "12G3/C4/Eb4 | 12G3/C4/Eb4 | 12Ab3/C4/Eb4 | 12Ab3/C4/Eb4 | 12Ab3/C4/F4 | 12Ab3/C4/F4 | 12G3/B3/D4 | "
                    "12G3/B3/F4 | 12Bb3/D4/F4 | 12Bb3/D4/F4 | 12Bb3/E4/G4 | 6Bb3/E4/G4 6r",
                    held);
    a.tune(dream, Bass, bs, "6C2 6G1 | 6C2 4G1 2Bb1 | 6Ab1 6Eb2 | 6Ab1 4Eb2 2C2 | 6F1 6C2 | 6F1 4C2 2D2 | 6G1 6D2 | 6G1 4B1 2D2 | "
                            "12C2 | 12_ | 12C2 | 6C2 6r",
           held);
    a.tune(dream, Guitar, gtr, "96r | 2C3 2G3 2Bb3 2D4 2Bb3 2G3 | 2C3 2G3 2Bb3 2F4 2D4 2Bb3 | 2C3 2G3 2Bb3 2E4 2Bb3 2G3 | 2C3 2E3 2G3 6r");
    written::beat(a, dream, Hand, hands, times(2, "h...........|......l.....|h...........|......l..l..") + "|" +
                                             "h.....l..h..|h.....l..h.l|h..h..l..h.h|H.h.H.......");
    written::beat(a, dream, Brush, brushes, times(2, "......b.....|............|......b.....|......g.g...") + "|" +
                                                "......b...g.|......b...g.|......b.g.g.|B.B.B.......");
    written::beat(a, dream, Shake, shakes, std::string(4 * 12, '.') + "|" + times(3, "s.q.s.s.q.s.|s.q.s.......") + "|" +
                                               "s.q.s.s.q.s.|s.s.s.......");
    a.shape(dream, {Flute, Echo, Box, Hand, Brush, Shake, Ep1, Ep2, Ep3, Guitar, Bass}, 80, 120);

    // The lullaby a tone up, the whole band; the box answers in sixteenths.
    const Section last = a.section(16, "1 1 4 5 1 1 2 5 4 4 1 1 6 6 57 1");
    a.modulate(last, 2);
    a.release(last, {Echo});
    a.tune(last, Chime, cel, "1Eb5 1G5 1Bb5 1Eb6 1G6 7_ | 12r");
    a.tune(last, Flute, fl, lullaby_last, held);
    a.echo(last, Flute, Echo, 3, 40, 236);
    a.tune(last, Box, box, answers_last);
    a.tune(last, Guitar, gtr, guitar_a + " | " + guitar_b);
    a.tune(last, Bass, bs, bass_walk, held);
    written::chords(a, last, {Ep1, Ep2, Ep3}, ep, piano_verse, held);
    written::beat(a, last, Hand, hands, times(3, "h........l..|h.....l.....|h........l..|h.....l..l..") + "|" +
                                            "h........l..|h.....l.....|h..l..h..l..|h.....l.....");
    written::beat(a, last, Brush, brushes, times(3, "......b...g.|......b.....|......b...g.|......b.g.g.") + "|" +
                                               "......b...g.|......b.....|......b.g.g.|......g.....");
    written::beat(a, last, Shake, shakes, times(3, "s.q.s.s.q.s.|s.q.s.s.q.s.|s.q.S.s.q.s.|s.q.s.......") + "|" +
                                              "s.q.s.s.q.s.|s.q.s.s.q.s.|s.q.s.......|............");
    a.shape(last, {Flute, Echo, Box, Guitar, Bass, Hand, Brush, Shake, Ep1, Ep2, Ep3}, 135, 135);
    // It holds back into its last chord before the box is wound again.
    a.fade_out(last, {Guitar, Ep1, Ep2, Ep3, Hand, Brush}, 2);
    a.ritardando(last, 2, 70);

    // Falling asleep: the motif handed between flute and box over a pedal, fewer and fewer
    // notes, slower and slower, to the last chord.
    a.again(windup);
    a.again(phrase);
    const Section sleep = a.section(12, "1 1 4 4 1 1 2 5 1 4 1 1");
    a.tune(sleep, Flute, fl, "4Bb5 2Ab5 4G5 2Eb5 | 3F5 1G5 2Ab5 6~G5* | 12r | 12r | 4G5 2F5 4Eb5 2Bb4 | 12r | 6Ab5 6~F5* | 12D5* | "
                             "12r | 12r | 12~Eb5* | 10_ 2r",
           held);
    a.tune(sleep, Box, box, "12r | 6r 2G6 2F6 2Eb6 | 4Ab6 2G6 4F6 2C6 | 3Eb6 1D6 2C6 6Ab5 | 12_ | 4G6 2F6 4Eb6 2Bb5 | 12_ | 6r 2Ab6 2F6 2D6 | "
                            "4G6 2F6 6Eb6 | 6C6 6Ab5 | 12_ | 6_ 6r");
    a.tune(sleep, Guitar, gtr, bars({gEb, gEb, gAb, gAb, gEb, gEb, "2F2 2C3 2Ab3 2Eb4 2Ab3 2C3", gBb7, gEb, gAb,
                                     "2Eb3 2Bb3 2Eb4 2G4 2Bb4 2Eb5", "12_"}));
    a.tune(sleep, Bass, bs, "12Eb2 | 12_ | 12Eb2 | 12_ | 12Eb2 | 12_ | 12Eb2 | 12_ | 12Eb2 | 12Ab1 | 12Eb2 | 12_", held);
    written::chords(a, sleep, {Ep1, Ep2, Ep3}, ep, "12G3/Bb3/Eb4 | 12G3/Bb3/Eb4 | 12Ab3/C4/Eb4 | 12Ab3/C4/Eb4 | 12G3/Bb3/Eb4 | 12G3/Bb3/Eb4 | 12Ab3/C4/F4 | 12Ab3/D4/F4 | "
                                                   "12G3/Bb3/Eb4 | 12Ab3/C4/Eb4 | 12G3/Bb3/Eb4 | 12G3/Bb3/Eb4",
                    held);
    written::beat(a, sleep, Brush, brushes, times(2, "......g.....|............|......g.....|......g...g.") + "|" +
                                                "......g.....|............|............|............");
    a.shape(sleep, {Flute, Box, Guitar, Bass, Ep1, Ep2, Ep3, Brush}, 100, 85);
    a.ritardando(sleep, 4, 60);
    a.restart_at(windup);
    return finish(a);
}

}  // namespace songs::vintu
