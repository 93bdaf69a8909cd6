#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// The fjord: wide and slow in B flat; half-time drums, long pads, wind over the water, a distant
// flute and a second one that joins it late.
// Form: the flute alone over the wind and a pad, the verse, the open water (the chorus), the
// verse with the bass walking and a new answer, the open water again, the northern lights (slower,
// no drums, two flutes over A flat and E flat minor), the open water a last time on new chords
// (G flat, A flat) with both flutes, and the calm, where the band leaves and the pads fade.
ComposedSong fjord() {
    Arrangement a({.tonic = 10, .mode = Mode::Major,
                   .speed = 6, .bpm = 78, .tuning_cents = 5},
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
    const int wnd = a.add(synth::wind("wind", 0.9, 103), 14, false);
    const int bs = a.add(library().bass({.name = "deep bass", .brightness = 1.8, .attack_brightness = 3, .tilt = 2.0,
                                         .decay = 80, .sustain = 50, .seed = 104}),
                         48, true, -5);
    const int pd = a.add(library().pad({.name = "fjord pad", .brightness = 6, .tilt = 1.1, .detune = 0.9, .attack = 70, .seed = 105}),
                         16, true, 8);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 2, .tilt = 2.2, .breath = 0.6, .attack = 10,
                                         .vibrato = {0, 50, 3, 16}, .seed = 106}),
                         32, true, 2);
    const int bl = a.add(library().bell({.name = "bells", .strike = 0.4, .length = 120, .seed = 107}), 22, true, 14);
    const int fl2 = a.add(library().lead({.name = "alto flute", .brightness = 1.5, .tilt = 2.4, .breath = 0.7, .attack = 12,
                                          .vibrato = {0, 60, 2, 18}, .seed = 108}),
                          26, true, -3);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 90);
    a.place(Hat, 176);
    a.wander(Bells, 150, 232, 10);
    a.place(Wind, 100);
    a.place(Second, 70);
    library().habits(a, {"mist on the water"});

    // The verse: down from D to the A of D minor and up again; the answer reaches G over G minor
    // and settles on C.
    const std::string verse_head = "4D5 2D5 2Eb5 4F5 4D5 | 8A4 4F4 4A4 | 4G4 2G4 2Bb4 4Eb5 4D5 | 12D5 4r | ";
    // The open water's hook: G twice, falling to E flat and held on F; answered down to B flat.
    const std::string open_head = "4G5 4G5 4F5 4Eb5 | 12F5 2Eb5 2D5 | 4D5 4D5 4C5 4A4 | 8Bb4 4C5 4D5 | ";

    Section intro = a.section(8, "1 1 4 4 6 6 5s 5");
    a.drums(intro, Wind, wnd, kEveryFourBars, 0, 37);
    a.fade_in(a.row_of(intro), Wind, 48, a.volume_of(wnd));
    for (int k = 0; k < 16; ++k) a.effect(a.row_of(intro) + 16 + k, Wind, xm::fx::kPortaUp, 0x01);
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 25, 100);
    a.tune(intro, Flute, fl,
           "12F4 2G4 2A4 | 8Bb4 4C5 4D5 | 12Eb5 4D5 | 8C5 4Bb4 4G4 | 12D5 2C5 2Bb4 | 8G4 8Bb4 | 12C5 4Bb4 | 12A4* 4r");

    Section verse = a.section(8, "1 3 4 1 6 2 4 5");
    a.restart_at(verse);
    a.release(verse, {Flute, Echo, Second});
    a.drums(verse, Kick, kick, "x.........x.....");
    a.drums(verse, Snare, snare, "........x...............x.....g.");
    a.drums(verse, Hat, hat, "x...x...x...x...");
    a.bass(verse, Bass, bs, "R...............", 1);
    a.pads(verse, pads, pd, 4, ".");
    a.tune(verse, Flute, fl, verse_head + "4D5 2D5 2Eb5 4F5 4G5 | 8Eb5 4C5 4G4 | 4Bb4 4C5 4Eb5 4D5 | 12C5* 4r");
    a.arpeggio(verse, Bells, bl, 4, "0.......2.......");

    // The band under the open water, once its tunes are written.
    auto open_band = [&](const Section& s) {
        a.drums(s, Kick, kick, "x.........x.x...");
        a.drums(s, Snare, snare, "........x.......");
        a.drums(s, Hat, hat, "xhxhxhxhxhxhxhxhxhxhxhxhxhxhxxxh");
        a.bass(s, Bass, bs, "R.......R...A...", 1);
        a.pads(s, pads, pd, 4, ".");
        a.echo(s, Flute, Echo, 6, 35, 0xD8);
        a.arpeggio(s, Bells, bl, 4, "0..1..2..3..4...");
    };
    Section open = a.section(8, "4 5 3 6 4 5 1 1");
    a.release(open, {Second});
    a.tune(open, Flute, fl, open_head + "4G5 4G5 4F5 4Eb5 | 12F5 2G5 2A5 | 16Bb5* | 8_ 8r");
    open_band(open);
    a.fill(open, Snare, snare, "........x..xrrrr");

    // The verse again, the bass walking now, the flute's echo behind it, and an answer that
    // climbs to F to lead into the open water.
    Section verse2 = a.section(8, "1 3 4 1 6 2 4 5");
    a.release(verse2, {Flute, Echo, Second});
    a.drums(verse2, Kick, kick, "x.........x.....x.........x..x..");
    a.drums(verse2, Snare, snare, "........x...............x.....g.");
    a.drums(verse2, Hat, hat, "x.h.x.h.x.h.x.h.");
    a.bass(verse2, Bass, bs, "R.......R...A...", 1);
    a.pads(verse2, pads, pd, 4, ".");
    a.tune(verse2, Flute, fl, verse_head + "4D5 2D5 2Eb5 4F5 4G5 | 8Eb5 4C5 4Eb5 | 4D5 4C5 4Bb4 4C5 | 12F5* 4r");
    a.echo(verse2, Flute, Echo, 6, 35, 0xD8);
    a.arpeggio(verse2, Bells, bl, 4, "0...1...2...4...");
    a.again(open);

    // The northern lights: no drums, the wind rising and falling, slower; the harmony turns to
    // A flat and E flat minor, and a second flute comes in under the first.
    Section lights = a.section(12, "6 4 b7 b7 4m 4m 1 1 2 2 5s 5");
    a.tempo(lights, 0, 0, 66);
    a.release(lights, {Flute, Echo, Bass});
    a.drums(lights, Wind, wnd, kEveryFourBars, 0, 37);
    for (int k = 0; k < 32; ++k) a.effect(a.row_of(lights) + 16 + k, Wind, k < 16 ? xm::fx::kPortaUp : xm::fx::kPortaDown, 0x01);
    a.pads(lights, pads, pd, 4, "x...............");
    a.arpeggio(lights, Bells, bl, 4, "0..1..2..3..4..3..2..1..0.......");
    a.tune(lights, Flute, fl,
           "12D5 4C5 | 16Bb4 | 12C5 2Bb4 2C5 | 16Eb5 | 12Gb5 4F5 | 16Eb5 | 8D5 8F5 | 8F5 4Eb5 4D5 | "
           "12Eb5 4D5 | 8C5 8G4 | 16Bb4 | 12A4* 4r");
    a.tune(lights, Second, fl2, "16r | 16r | 16Eb4 | 16Ab4 | 16Bb4 | 16Gb4 | 16F4 | 16D4 | 16G4 | 16Eb4 | 16F4 | 12F4* 4r");
    a.shape(lights, pads, 70, 110);
    a.fill(lights, Snare, snare, "........g.g.x.xx");

    // The open water a last time: the answer over G flat and A flat, both flutes.
    Section last_open = a.section(8, "4 5 3 6 b6 b7 1 1");
    a.release(last_open, {Second});
    a.tune(last_open, Flute, fl, open_head + "4Gb5 4Gb5 4F5 4Db5 | 12Eb5 2F5 2G5 | 16Bb5* | 8_ 8r");
    a.tune(last_open, Second, fl2, "16Bb4 | 16A4 | 16F4 | 16G4 | 16Bb4 | 16C5 | 16D5 | 8_ 8r");
    open_band(last_open);

    // The calm: the band goes, the flute remembers the hook once, and the pads fade over E flat
    // minor to B flat.
    Section calm = a.section(6, "4 4 1 1 4m 1");
    a.release(calm, {Flute, Bass, Echo, Second});
    a.drums(calm, Wind, wnd, kEveryFourBars, 0, 37);
    a.pads(calm, pads, pd, 4, ".");
    a.tune(calm, Flute, fl, "4G5 4G5 4F5 4Eb5 | 12Bb4* 4r | 16r | 16r | 16r | 16r");
    a.arpeggio(calm, Bells, bl, 4, "0.......1.......");
    a.shape(calm, {PadA, PadB, PadC, Bells}, 100, 45);
    return finish(a);
}

}  // namespace songs::dorrum
