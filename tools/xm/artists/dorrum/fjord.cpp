#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// The fjord: wide and slow in B flat; half-time drums, pads held two bars a chord, a deep bass,
// bells ringing broken chords, wind over the water, a distant flute and a second one that joins
// it late.
// Form: the mist (the flute alone over the wind and the pads), the verse, the open water (the
// chorus), the verse with the bass walking and a new answer, the open water with an answer that
// turns home, the northern lights (slower, no drums, two flutes over A flat and E flat minor), the
// open water a last time on new chords (G flat, A flat) with both flutes, and the calm, where the
// band leaves and the pads fade.
ComposedSong fjord() {
    Arrangement a({.tonic = 10, .mode = Mode::Major,
                   .speed = 6, .bpm = 80, .tuning_cents = 5},
                  12);
    a.gain = 2.25;
    enum { Kick, Snare, Hat, Wind, Bass, PadA, PadB, PadC, Flute, Bells, Echo, Second };
    // 16-bit samples, the tones at 22 kHz and the drums at 32 kHz. Soft and far: a slow low kick
    // (a felt beater on a big slack head, with a sub under it), a dark papery snare whose wires
    // stop soon, a struck hat, and the room; each sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 58, .end_hz = 40, .drop_s = 0.06, .decay_s = 0.38, .click = 0.2, .click_hz = 1100,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 150, .body_overtone = 1.62, .body_decay_s = 0.1, .body_level = 0.7, .tail_hz = 2200,
                 .tail_width = 0.4, .tail_decay_s = 0.09, .tail_level = 1.0, .crack = 0.3};
    kit.closed_hat = {.decay_s = 0.035, .pitch = 0.9, .ring = 3, .metal = 0.6, .sizzle = 0.5, .sizzle_hz = 9000,
                      .source = synth::MetalSource::Plate};
    kit.dirt = 0;
    kit.room = 0.45;
    const int kick = a.add(library().drum("deep kick", synth::Drum::Kick, kit, 917), 60, false);
    const int snare = a.add(library().drum("far snare", synth::Drum::Snare, kit, 101), 40, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, kit, 102), 16, false);
    const int wnd = a.add(synth::wind("wind", 0.9, 103), 11, false);
    const int bs = a.add(library().bass({.name = "deep bass", .brightness = 1.8, .attack_brightness = 3, .tilt = 2.0,
                                         .decay = 80, .sustain = 50, .seed = 104}),
                         48, true, -5);
    const int pd = a.add(library().pad({.name = "fjord pad", .brightness = 6, .tilt = 1.1, .detune = 0.9, .attack = 70, .seed = 105}),
                         16, true, 8);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 2, .tilt = 2.2, .breath = 0.6, .attack = 10,
                                         .vibrato = {0, 50, 3, 16}, .seed = 106}),
                         26, true, 2);
    const int bl = a.add(library().bell({.name = "bells", .strike = 0.4, .length = 120, .seed = 107}), 22, true, 14);
    const int fl2 = a.add(library().lead({.name = "alto flute", .brightness = 1.5, .tilt = 2.4, .breath = 0.7, .attack = 12,
                                          .vibrato = {0, 60, 2, 18}, .seed = 108}),
                          26, true, -3);
    const std::vector<int> pads = {PadA, PadB, PadC};
    // Wide: the pad's voices held far apart, the flute left of the middle and its echo right, the
    // bells swaying on the right, the wind on the left, the hat and the snare to either side.
    a.place(PadA, 24);
    a.place(PadB, 232);
    a.place(PadC, 150);
    a.place(Flute, 64);
    a.place(Bass, 148);
    a.place(Hat, 200);
    a.place(Snare, 104);
    a.wander(Bells, 170, 240, 10);
    a.place(Wind, 36);
    a.place(Second, 56);
    a.vibrato(Flute, 3, 3);
    a.vibrato(Second, 2, 4);
    library().habits(a, {"mist on the water"});
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    const std::vector<Hit> kicks = {{'k', kick}, {'q', kick, at(kick, 55)}};
    const std::vector<Hit> snares = {{'s', snare}, {'g', snare, at(snare, 35)}, {'r', snare, at(snare, 70), xm::fx::kExtended, 0x93}};
    const std::vector<Hit> hats = {{'x', hat}, {'h', hat, at(hat, 55)}};
    const TuneStyle held{.tail_slide = 0};
    auto times = [](const std::string& bar, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += bar;
        return out;
    };
    // The wind, a bed that plays on by itself, struck every four bars; rising and falling with a
    // slow slide where the section asks for it.
    auto wind = [&](const Section& s) {
        for (int bar = 0; bar < s.bars; bar += 4) a.hit(a.row_of(s, bar), Wind, wnd, 37);
    };
    // The bells' broken chord, rising in dotted eighths and turning back.
    auto ring = [](const std::string& root, const std::string& third, const std::string& fifth, const std::string& top) {
        return "3" + root + " 3" + third + " 3" + fifth + " 3" + top + " 4" + fifth + " | ";
    };

    // The mist: the flute alone over the wind and the pads, two bars a chord: B flat, E flat,
    // G minor, and F with its fourth resolving.
    Section intro = a.section(8, "1 1 4 4 6 6 5s 5");
    wind(intro);
    a.fade_in(a.row_of(intro), Wind, 48, a.volume_of(wnd));
    for (int k = 0; k < 16; ++k) a.effect(a.row_of(intro) + 16 + k, Wind, xm::fx::kPortaUp, 0x01);
    written::chords(a, intro, pads, pd, "32D4/F4/Bb4? | 32Eb4/G4/Bb4? | 32D4/G4/Bb4? | 16C4/F4/Bb4? | 16C4/F4/A4?", held);
    a.shape(intro, pads, 25, 100);
    a.tune(intro, Flute, fl,
           "12F4 2G4 1A4 1Bb4 | 8Bb4* 3C5 1Bb4 4D5 | 12Eb5* 3D5 1C5 | 8C5 4Bb4 4G4 | 12D5* 2C5 2Bb4 | 8G4 6Bb4 1A4 1Bb4 | 12C5* 4Bb4 | 12A4* 4r");

    // The oars: four bars over B flat, the band's groove looped, the flute's hook with its blue
    // D flat, the bass leaning on A flat and climbing in semitones.
    auto oars_of = [&](const Section& oars, const std::string& hook_end) {
        a.release(oars, {Flute, Echo, Second});
        written::beat(a, oars, Kick, kicks, "k.....k...k.....|k.....k...k...q.|k.....k...k.....|k.....k...k.k.k.|");
        written::beat(a, oars, Snare, snares, "........s.......|........s.....g.|........s.......|........s..g.grr|");
        written::beat(a, oars, Hat, hats, times("x.h.x.h.x.h.x.h.|", 4));
        a.tune(oars, Bass, bs, "6Bb1 2Bb1 4F1 2Ab1 2A1 | 6Bb1 2Bb1 4D2 4C2 | 6Eb2 2Eb2 4Bb1 2E1 2F1 | 6Bb1 2Bb1 4F1 4A1");
        written::chords(a, oars, pads, pd, "32D4/F4/Bb4 | 16Eb4/G4/Bb4 | 16D4/F4/Bb4", held);
        a.tune(oars, Flute, fl, "3F5 1Eb5 2D5 2~F5 4Db5 4Bb4 | 8C5* 4Bb4 4r | 3F5 1Eb5 2D5 2~G5 4Eb5 4Bb4 | " + hook_end);
        a.echo(oars, Flute, Echo, 3, 35, 0xD8);
        a.tune(oars, Bells, bl, "3D5 3F5 3Bb5 3F5 4D5 | 16r | 3Eb5 3G5 3Bb5 3G5 4Eb5 | 16r");
    };
    Section oars = a.section(4, "1 1 4 1");
    oars_of(oars, "12C5* 2Db5 2D5");
    a.again(oars);

    // The verse: two bars of B flat, two of E flat, then G minor, C minor and two bars of F. The
    // flute comes down from D to the A and climbs to G.
    const std::string verse_a = "3D5 1C5 2D5 2Eb5 4F5 3D5 1C5 | 8A4* 4F4 3A4 1Ab4 | 3G4 1A4 2G4 2Bb4 4Eb5 3D5 1C5 | 12D5* 4r | ";
    const std::string verse_pads = "16D4/F4/Bb4? | 16D4/F4/A4? | 32Eb4/G4/Bb4? | 16D4/G4/Bb4? | 16Eb4/G4/C5? | 32C4/F4/A4?";
    const std::string kVerse = "k.........k.....|", kVerseTurn = "k.........k...q.|";
    const std::string sVerse = "........s.......|", sVerseTurn = "........s.....g.|";
    Section verse = a.section(8, "1 1 4 4 6 2 5 5");
    a.restart_at(verse);
    a.release(verse, {Flute, Echo, Second});
    written::beat(a, verse, Kick, kicks, times(kVerse, 3) + kVerseTurn + times(kVerse, 3) + kVerseTurn);
    written::beat(a, verse, Snare, snares, times(sVerse, 3) + sVerseTurn + times(sVerse, 3) + "........s...g.gg|");
    written::beat(a, verse, Hat, hats, times("x...x...x...x...|", 8));
    a.tune(verse, Bass, bs, "16Bb1 | 12Bb1 2A1 2G1 | 16Eb1 | 12Eb1 4F1 | 16G1 | 16C2 | 16F1 | 8F1 4A1 4C2");
    written::chords(a, verse, pads, pd, verse_pads, held);
    a.tune(verse, Flute, fl, verse_a + "3D5 1C5 2D5 2Eb5 4F5 4G5 | 8Eb5* 3C5 1D5 4G4 | 3Bb4 1A4 4C5 4Eb5 4D5 | 12C5* 4r");
    a.tune(verse, Bells, bl, "8D5 8F5 | 16r | 8Eb5 8Bb4 | 16r | 8G5 8D5 | 8Eb5 8C5 | 8F5 8A4 | 16r");

    // The open water, the chorus: E flat, F, D minor, G minor, E flat, F and two bars of B flat;
    // the hook strikes G twice and falls to E flat, held on F.
    const std::string open_a = "3G5 1F5 4G5 4F5 4Eb5 | 12F5* 2Eb5 2D5 | 3D5 1C5 4D5 4C5 4A4 | 8Bb4* 3C5 1C5 4D5 | ";
    const std::string open_bells = ring("Eb5", "G5", "Bb5", "G5") + ring("F5", "A5", "C6", "A5") + ring("D5", "F5", "A5", "F5") +
                                   ring("G5", "Bb5", "D6", "Bb5") + ring("Eb5", "G5", "Bb5", "G5") + ring("F5", "A5", "C6", "A5");
    const std::string open_pads_a = "16Eb4/G4/Bb4 | 16F4/A4/C5 | 16D4/F4/A4 | 16D4/G4/Bb4 | ";
    const std::string open_bass_a = "10Eb2 2Eb2 4Bb1 | 10F1 2F1 4C2 | 10D2 2D2 4A1 | 10G1 2G1 2A1 2Bb1 | ";
    auto open_of = [&](const Section& s, const std::string& tune_b, const std::string& pads_b, const std::string& bass_b,
                       const std::string& bells_b, const std::string& last_drums) {
        a.release(s, {Second});
        written::beat(a, s, Kick, kicks, times("k.........k.k...|", 7) + "k.........k.k.k.|");
        written::beat(a, s, Snare, snares, times(sVerse, 7) + last_drums);
        written::beat(a, s, Hat, hats, times("x.h.x.h.x.h.x.h.|", 7) + "x.h.x.h.x.h.xxxh|");
        a.tune(s, Bass, bs, open_bass_a + bass_b);
        written::chords(a, s, pads, pd, open_pads_a + pads_b, held);
        a.tune(s, Flute, fl, open_a + tune_b);
        a.echo(s, Flute, Echo, 6, 35, 0xD8);
        a.tune(s, Bells, bl, open_bells + bells_b);
    };
    const std::string home_pads = "16Eb4/G4/Bb4 | 16F4/A4/C5 | 32F4/Bb4/D5";
    const std::string home_bass = "10Eb2 2Eb2 4Bb1 | 10F1 2F1 4C2 | 16Bb1 | 8Bb1 4F1 4A1";
    Section open = a.section(8, "4 5 3 6 4 5 1 1");
    open_of(open, "3G5 1F5 4G5 4F5 4Eb5 | 12F5* 2G5 2A5 | 16Bb5* | 8_ 8r", home_pads, home_bass,
            ring("Bb4", "D5", "F5", "Bb5") + "16r", "........s..srrrr|");

    // The verse again: the bass walks in quarters, the flute's echo behind it, and the answer
    // climbs to F to lead into the open water.
    Section verse2 = a.section(8, "1 1 4 4 6 2 5 5");
    a.release(verse2, {Flute, Echo, Second});
    written::beat(a, verse2, Kick, kicks, times("k.........k.....|k.........k..q..|", 3) + "k.........k.....|k.........k.k.k.|");
    written::beat(a, verse2, Snare, snares, times(sVerse + sVerseTurn, 3) + sVerse + "........s.s.g.rr|");
    written::beat(a, verse2, Hat, hats, times("x.h.x.h.x.h.x.h.|", 8));
    a.tune(verse2, Bass, bs, "4Bb1 4D2 4F2 4A1 | 4Bb1 4C2 4D2 4D1 | 4Eb1 4G1 4Bb1 4D2 | 4Eb2 4D2 4C2 4F1 | "
                             "4G1 4Bb1 4D2 4F2 | 4C2 4Eb2 4G1 4Bb1 | 4F1 4A1 4C2 4Eb2 | 4F1 4G1 4A1 4C2");
    written::chords(a, verse2, pads, pd, verse_pads, held);
    a.tune(verse2, Flute, fl, verse_a + "3D5 1C5 2D5 2Eb5 4F5 4G5 | 8Eb5* 3C5 1D5 4Eb5 | 3D5 1Eb5 4C5 4Bb4 4C5 | 12F5* 4r");
    a.echo(verse2, Flute, Echo, 6, 35, 0xD8);
    a.tune(verse2, Bells, bl, "4D5 4F5 4Bb5 4F5 | 16r | 4Eb5 4G5 4Bb5 4G5 | 16r | 4D5 4G5 4Bb5 4G5 | 4Eb5 4G5 4C6 4G5 | 4F5 4A5 4C6 4A5 | 16r");

    // The open water again: the same first half; its answer turns back down to B flat.
    Section open2 = a.section(8, "4 5 3 6 4 5 1 1");
    open_of(open2, "3G5 1F5 4G5 4Bb5 4G5 | 12F5* 2Eb5 2D5 | 8D5* 4C5 4Bb4 | 12Bb4* 4r", home_pads, home_bass,
            ring("Bb4", "D5", "F5", "Bb5") + "3F5 3D5 3Bb4 7r", "........s.g.g.rr|");

    // The northern lights: no drums, slower, the wind rising and falling; G minor, E flat, two
    // bars of A flat and of E flat minor, home to B flat, C minor, and F. A second flute comes in
    // under the first.
    Section lights = a.section(12, "6 4 b7 b7 4m 4m 1 1 2 2 5s 5");
    a.tempo(lights, 0, 7, 0);
    a.release(lights, {Flute, Echo, Bass});
    wind(lights);
    for (int k = 0; k < 32; ++k) a.effect(a.row_of(lights) + 16 + k, Wind, k < 16 ? xm::fx::kPortaUp : xm::fx::kPortaDown, 0x01);
    written::chords(a, lights, pads, pd,
                    "16D4/G4/Bb4 | 16Eb4/G4/Bb4 | 32Eb4/Ab4/C5 | 32Eb4/Gb4/Bb4 | 32D4/F4/Bb4 | 32Eb4/G4/C5 | 16C4/F4/Bb4 | 16C4/F4/A4",
                    held);
    a.tune(lights, Bells, bl,
           "3G4 3Bb4 3D5 3G5 4Bb5 | 3G5 3Eb5 3Bb4 3G4 4Eb4 | 3Ab4 3C5 3Eb5 3Ab5 4C6 | 16r | 3Gb4 3Bb4 3Eb5 3Gb5 4Bb5 | 16r | "
           "3F4 3Bb4 3D5 3F5 4Bb5 | 16r | 3G4 3C5 3Eb5 3G5 4C6 | 16r | 3F4 3Bb4 3C5 3F5 4Bb5 | 3A5 3F5 3C5 3A4 4F4");
    a.tune(lights, Flute, fl,
           "12D5* 3C5 1Bb4 | 16Bb4* | 12C5 2Bb4 2C5 | 16Eb5* | 12Gb5* 3F5 1Eb5 | 16Eb5* | 8D5 8F5 | 8F5* 3Eb5 1D5 4D5 | "
           "12Eb5* 4D5 | 8C5 8G4 | 16Bb4* | 12A4* 4r");
    a.tune(lights, Second, fl2, "16r | 16r | 16Eb4 | 16Ab4* | 16Bb4 | 16Gb4* | 16F4 | 16D4* | 16G4 | 16Eb4* | 16F4 | 12F4* 4r");
    a.shape(lights, pads, 70, 110);
    written::beat(a, lights, Snare, snares, std::string(176, '.') + "|........g.g.s.ss|");

    // The oars again, back in tempo, the hook turned up to the open water's G.
    Section oars2 = a.section(4, "1 1 4 1");
    oars_of(oars2, "8C5* 4D5 2E5 2F5");

    // The open water a last time: the answer over G flat and A flat, both flutes.
    Section last_open = a.section(8, "4 5 3 6 b6 b7 1 1");
    open_of(last_open, "3Gb5 1F5 4Gb5 4Eb5 4Db5 | 12Eb5* 2F5 2G5 | 16Bb5* | 8_ 8r", "16Db4/Gb4/Bb4 | 16Eb4/Ab4/C5 | 32F4/Bb4/D5",
            "10Gb1 2Gb1 4Db2 | 10Ab1 2Ab1 4Eb2 | 16Bb1 | 16Bb1", ring("Bb4", "D5", "F5", "Bb5") + "16r", "........s..srrrr|");
    a.tune(last_open, Second, fl2, "16Bb4 | 16A4 | 16F4 | 16G4 | 16Bb4 | 16C5 | 16D5 | 8_ 8r");

    // The calm: the band goes, the flute remembers the hook once, and the pads fade over E flat,
    // B flat and E flat minor to B flat.
    Section calm = a.section(6, "4 4 1 1 4m 1");
    a.release(calm, {Flute, Bass, Echo, Second});
    wind(calm);
    written::chords(a, calm, pads, pd, "32Eb4/G4/Bb4 | 32D4/F4/Bb4 | 16Eb4/Gb4/Bb4 | 16D4/F4/Bb4", held);
    a.tune(calm, Flute, fl, "3G5 1F5 4G5 4F5 4Eb5 | 12Bb4* 4r | 16r | 16r | 16r | 16r");
    a.tune(calm, Bells, bl, "8Eb5 8Bb4 | 16r | 8D5 8F5 | 16r | 8Gb5 8Eb5 | 16Bb4");
    a.shape(calm, {PadA, PadB, PadC, Bells}, 100, 45);
    return finish(a);
}

}  // namespace songs::dorrum
