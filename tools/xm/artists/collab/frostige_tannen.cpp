#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::collab {

using namespace songs::vintu;

// Frosty firs: harmonic minor in the snow; a flute over a choir-like pad, sleigh bells, a
// glockenspiel that chimes, and a cello under the last chorus.
// Form: a bar of drums to open, the verse in B minor, the chorus turning to D major, the verse
// written out again with the glockenspiel answering, the chorus twice note for note, a still
// passage from C major (the Neapolitan) to F sharp that slows, the chorus once more with the
// cello, and a B major chord held by the band to close.
ComposedSong frostige_tannen() {
    Arrangement a({.tonic = 11,
                   .mode = Mode::HarmonicMinor, .speed = 6, .bpm = 84, .tuning_cents = 11},
                  12);
    a.gain = 2.2;
    enum { Kick, Snare, Sleigh, Bass, ChoirA, ChoirB, ChoirC, Glock, Flute, Echo, Low, Tom };
    // 16-bit samples at 22 kHz. Soft drums in the snow: a deep, round kick (felt on a big head),
    // a dark brushed snare whose wires hiss and stop, a low tom; each sample tuned by ear on its
    // own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 70, .end_hz = 46, .drop_s = 0.04, .decay_s = 0.24, .click = 0.15, .click_hz = 1200,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 176, .body_overtone = 1.48, .body_decay_s = 0.07, .body_level = 0.7, .tail_hz = 2300,
                 .tail_width = 0.4, .tail_decay_s = 0.09, .tail_level = 1.2, .crack = 0.1};
    kit.low_tom = {.hz = 92, .bend = 0.3, .decay_s = 0.26, .stick_hz = 1500};
    kit.dirt = 0.2;
    kit.room = 0.3;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 944), 54, false);
    const int snare = a.add(library().drum("snow snare", synth::Drum::Snare, kit, 91), 36, false);
    const int sleigh = a.add(synth::jingle("jingles", 2400, 6, 0.07, 92), 21, false);
    const int bs = a.add(library().bass({.name = "bass", .brightness = 2.5, .attack_brightness = 6, .tilt = 1.5, .decay = 30,
                                         .sustain = 40, .seed = 93}),
                         48, true, -3);
    const int choir = a.add(library().pad({.name = "choir", .brightness = 4, .tilt = 1.3, .detune = 0.8, .attack = 36,
                                           .seed = 94, .odd = true}),
                            27, true, 9);
    const int glock = a.add(library().bell({.name = "glockenspiel", .strike = 0.45, .length = 36, .seed = 95}), 28, true, 16);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 2.5, .tilt = 2.0, .breath = 0.45, .attack = 5,
                                         .vibrato = {0, 36, 2, 22}, .seed = 97}),
                         34, true, 4);
    const int cello = a.add(library().lead({.name = "cello", .brightness = 4, .tilt = 1.4, .breath = 0.3, .attack = 6,
                                            .seed = 98}),
                            30, true, -6);
    const int tom = a.add(library().drum("low tom", synth::Drum::LowTom, kit, 99), 40, false);
    const std::vector<int> choir_ch = {ChoirA, ChoirB, ChoirC};
    amiga_stereo(a, 80, {Kick, Bass, Flute});
    spread(a, choir_ch, 80);
    a.wander(Glock, 30, 110, 6);
    a.place(Low, 70);  // the cello left, the sleigh bells and the snare right
    a.swing(1, 2);
    library().habits(a, {"qef & vintu in the snow", "god jul!"});

    // The verse: up a fourth to the tonic and on to the fifth and down through E minor to a half close; the
    // same again, closing at home through the leading note.
    const std::string verse_head = "2F#4 2B4 2C#5 2D5 4F#5 4E5 | 4E5 2E5 2D5 4C#5 4B4 | ";
    const std::string verse_tune = verse_head + "4D5 4C#5 4B4 4D5 | 12C#5* 4r";
    const std::string verse_home_tune = verse_head + "4A#4 2B4 2C#5 4E5 4C#5 | 12B4* 4r";
    // The second verse's answer, written out: it climbs to G, slid into, and runs on.
    const std::string verse_turn_tune = "2B4 2B4 2C#5 2D5 4~G5 4F#5 | 4E5 2F#5 2E5 4D5 4B4 | 4A#4 2B4 2C#5 4E5 4C#5 | 12B4* 4r";
    // The chorus, in D major: the third sung and up to A, answered down from E; again, reaching
    // B at the top, and led back to F sharp.
    const std::string chorus_hook = "2F#5! 2F#5 2F#5 2G5 4A5 4F#5";
    const std::string chorus_tune = chorus_hook + " | 4E5 2E5 2F#5 4E5 4C#5 | 4D5 2D5 2E5 4F#5 4D5 | 4E5 4D5 8B4* | " + chorus_hook +
                                    " | 2E5 2E5 2F#5 2G5 8A5* | 2B5 2B5 2A5 2G5 4F#5 4E5 | 4D5 2C#5 2B4 8A#4*";
    // The glockenspiel's chimes over the chorus, one a bar, and its answers in the second verse.
    const std::string chorus_chimes = "16D6 | 16C#6 | 16B5 | 16B5 | 16A5 | 16A5 | 16B5 | 16A#5";
    const std::string verse_answers = "12r 2F#5 2E5 | 16D5 | 16r | 4r 4F#5 4D5 4B4";
    auto verse_band = [&](const Section& s, bool busy) {
        a.pads(s, choir_ch, choir, 4, ".");
        a.drums(s, Kick, kick, busy ? "x.........x.....x.........x.x..." : "x.........x.....");
        a.drums(s, Snare, snare, "........x...............x.....g.");
        a.drums(s, Sleigh, sleigh, busy ? "x.h.x.h.x.h.x.hgx.h.x.h.xhh.x.hg" : "x.h.x.h.x.h.x.hg");
        a.bass(s, Bass, bs, busy ? "R.......R...R.A.R.......F...R.C." : "R.......R...R.A.", 2);
    };

    // A bar of drums to open: the tom and the kick under the sleigh bells, the snare rolling in.
    Section opening = a.section(1, "1");
    a.drums(opening, Kick, kick, "x.......x...x.x.");
    a.drums(opening, Tom, tom, "....x.x.....x...");
    a.drums(opening, Snare, snare, "........x.x.rrrr");
    a.drums(opening, Sleigh, sleigh, "x.x.x.x.x.x.x.x.");

    Section verse = a.section(4, "1 4 1 5");
    a.restart_at(verse);
    a.release(verse, {Echo, Low, Glock});
    verse_band(verse, false);
    a.tune(verse, Flute, fl, verse_tune);
    Section verse_home = a.section(4, "1 4 57 1");
    verse_band(verse_home, false);
    a.tune(verse_home, Flute, fl, verse_home_tune);

    // The chorus: the flute's tune with its echo over the band, the glockenspiel chiming.
    const char* chorus_chords = "3M b7 1 6 3M b7 6 5";
    auto chorus = [&](const Section& s) {
        a.pads(s, choir_ch, choir, 4, ".");
        a.drums(s, Kick, kick, "x.......x.......");
        a.drums(s, Snare, snare, "....x.......x...");
        a.drums(s, Sleigh, sleigh, "xhxhxhxhxhxhxhxhx.h.x.h.xhxhxhxh");
        a.bass(s, Bass, bs, "R...R...F...A...", 2);
        a.tune(s, Flute, fl, chorus_tune);
        a.echo(s, Flute, Echo, 6, 35, 0x40);
        a.tune(s, Glock, glock, chorus_chimes);
    };
    // Written once and played note for note.
    Section snow = a.section(8, chorus_chords);
    a.release(snow, {Echo, Low});
    chorus(snow);
    a.fill(snow, Snare, snare, "........x.xrrrrr");

    // The second verse: its first half note for note, the answer written out anew with the
    // glockenspiel answering the flute.
    a.again(verse);
    Section verse_turn = a.section(4, "6 4 57 1");
    a.release(verse_turn, {Glock});
    verse_band(verse_turn, true);
    a.tune(verse_turn, Flute, fl, verse_turn_tune);
    a.tune(verse_turn, Glock, glock, verse_answers);
    a.echo(verse_turn, Flute, Echo, 4, 30, 0x40);

    a.again(snow);
    a.again(snow);

    // The still passage: the drums rest, the cello and the flute low over the choir, the
    // Neapolitan C major falling to F sharp, slowing.
    Section still = a.section(8, "b2 b2 5 5 6 4 5s 5");
    a.release(still, {Echo, Glock});
    a.pads(still, choir_ch, choir, 4, ".");
    a.drums(still, Sleigh, sleigh, "x...x...x...x...");
    a.bass(still, Bass, bs, "R...............", 2);
    a.tune(still, Flute, fl, "8E5 4D5 4C5 | 12E5* 4r | 8C#5 4A#4 4B4 | 12C#5* 4r | 8D5 4E5 4D5 | 8E5 4D5 4B4 | 12B4 4A#4 | 12A#4* 4r");
    a.tune(still, Low, cello, "16G3 | 8G3 8E3 | 16F#3 | 8F#3 8A#3 | 16B3 | 16G3 | 16F#3 | 16F#3*");
    a.shape(still, {Sleigh}, 100, 60);
    a.ritardando(still, 2, 70);

    // The last chorus: the cello sings a line of its own under the flute.
    Section last_snow = a.section(8, chorus_chords);
    a.release(last_snow, {Echo});
    chorus(last_snow);
    a.tune(last_snow, Low, cello, "8D4 8C#4 | 8C#4 8B3 | 8B3 8A3 | 8G3 8A3 | 8D4 8C#4 | 8C#4 8E4 | 8D4 8B3 | 16A#3*");
    a.fill(last_snow, Snare, snare, "........x.x.rrrr");

    // The close: B major, the band holding it together while the tempo settles.
    Section last = a.section(2, "1M");
    a.release(last, {Echo, Low, Sleigh});
    a.pads(last, choir_ch, choir, 4, "x...............................");
    a.tune(last, Flute, fl, "16B4* | 16_");
    a.tune(last, Glock, glock, "2B4 2D#5 2F#5 10B5 | 16_");
    a.hit(a.row_of(last), Bass, bs, a.note_for(0, 2));
    a.hit(a.row_of(last), Kick, kick);
    a.hit(a.row_of(last), Sleigh, sleigh);
    a.tempo(last, 0, 0, 64);
    a.fade_out(last, choir_ch, 1);
    return finish(a);
}

}  // namespace songs::collab
