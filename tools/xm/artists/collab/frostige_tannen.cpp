#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::collab {

using namespace songs::vintu;

// Frosty firs: harmonic minor in the snow; glockenspiel, sleigh bells, a choir-like pad.
// Form: intro, verse, snow (the chorus: the flute's hook, a low flute line under the glockenspiel),
// the verse with the glockenspiel answering, the snow three times note for note, a still passage that
// slows, and one chord left to ring.
ComposedSong frostige_tannen() {
    Arrangement a({.file_name = "vtu&qef_-_frostige_tannen.xm", .title = "vtu/qef - frostige tannen", .tonic = 11,
                   .mode = Mode::HarmonicMinor, .speed = 6, .bpm = 84},
                  12);
    a.gain = 2.06;
    enum { Kick, Snare, Sleigh, Bass, ChoirA, ChoirB, ChoirC, Glock, Flute, Echo, Low, GlockEcho };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 944), 56, false);
    const int snare = a.add(synth::snare("snow snare", {.tone_hz = 190, .noise_decay_s = 0.22, .brightness = 0.45, .seed = 91}), 38, false);
    const int sleigh = a.add(synth::jingle("tambourine", 2400, 6, 0.07, 92), 18, false);
    const int bs = a.add(library().bass("bass", 2.5, 6, 1.5, false, 30, 40, 93), 48, true);
    const int choir = a.add(library().pad("choir", 4, 1.3, 0.8, 36, 94, true), 18, true);
    const int glock = a.add(library().bell("glockenspiel", {1, 0, 0, 0.08}, 0.45, 36, 95), 28, true);
    const int fl = a.add(library().lead("flute", 2.5, 2.0, false, 0.45, 5, {0, 36, 2, 22}, 97), 34, true);
    const std::vector<int> choir_ch = {ChoirA, ChoirB, ChoirC};
    spread(a, choir_ch, 80);
    a.place(Sleigh, 184);
    a.wander(Glock, 140, 224, 6);
    a.place(Low, 76);
    a.swing(1, 2);
    library().habits(a, {"qef & vintu in the snow", "god jul!"});
    // The chorus hook: the fifth three times and a turn, answered down to the leading note.
    const Melody tune{{"4c 2+1 2+1 4+1 4-1", "8h 4-1 4-1", "2c 2-1 2-1 2-1 8c", "6c 2+1 4-1 4-2", "16c",
                       "2@4 2= 4= 2@5 2@4 4@2", "2@2 2= 4@1 2@0 2@1 4@-1", "2@4 2= 4= 2@5 2@4 4@7", "8@0 8r"},
                      a.note_for(-1, 4), a.note_for(11, 4)};
    Section snow{};
    // The glockenspiel's lines: a run up and down for the verse, and a ringing figure of its own
    // over the chorus, round the fifth and up to the octave and back, the same over every chord.
    const Melody glock_line{{"2c 2+1 2+1 2+1 4h 4-1", "2h 2-1 2-1 2-1 4l 4r", "2@4 2@5 2@4 2@2 2@4 2@5 4@7",
                             "2@7 2@5 2@4 2@2 2@1 2@2 4@4"},
                            a.note_for(0, 5), a.note_for(12, 5)};
    const Melody low_line{{"16c", "8c 8-1", "8h 8+1", "4r 4c 8-1"}, a.note_for(-8, 3), a.note_for(4, 3)};

    Section intro = a.section(4, "1 4 5 1");
    a.pads(intro, choir_ch, choir, 4, ".");
    a.shape(intro, choir_ch, 30, 100);
    a.arpeggio(intro, Glock, glock, 5, "0..1..2..1..0...");
    a.drums(intro, Sleigh, sleigh, "x...x...x...x...");

    for (int pass = 0; pass < 2; ++pass) {
        Section verse = a.section(8, pass ? "1 4 5 1 6 4 2s 5M7" : "1 4 5 1 6 4 5 5");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Echo, Low});
        a.pads(verse, choir_ch, choir, 4, ".");
        a.drums(verse, Kick, kick, pass ? "x.........x.....x.........x.x..." : "x.........x.....");
        a.drums(verse, Snare, snare, "........x...............x.....g.");
        a.drums(verse, Sleigh, sleigh, pass ? "x.h.x.h.x.h.x.hgx.h.x.h.xhh.x.hg" : "x.h.x.h.x.h.x.hg");
        a.bass(verse, Bass, bs, pass ? "R.......R...R.A.R.......F...R.C." : "R.......R...R.A.", 2);
        a.melody(verse, Flute, fl, tune, "01020134", pass ? (kVibrato | kSlides | kPickup) : kVibrato);
        if (pass) {
            a.melody(verse, Glock, glock, glock_line, ".1.0.1.0", kInvert);
            a.echo(verse, Flute, Echo, 4, 35, 0x38);
        } else {
            a.arpeggio(verse, Glock, glock, 5, "0...........2...");
        }

        // The chorus, written once: the flute's hook over the glockenspiel, note for note each time.
        if (pass == 0) {
            snow = a.section(8, "6 4 1 5 6 4 b6 5M");
            a.release(snow, {Echo, Low});
            a.pads(snow, choir_ch, choir, 4, ".");
            a.drums(snow, Kick, kick, "x.......x.......");
            a.drums(snow, Snare, snare, "....x.......x...");
            a.drums(snow, Sleigh, sleigh, "xhxhxhxhxhxhxhxhx.h.x.h.xhxhxhxh");
            a.bass(snow, Bass, bs, "R...R...F...A...", 2);
            a.melody(snow, Flute, fl, tune, "56575658", kVibrato);
            a.echo(snow, Flute, Echo, 6, 35, 0x38);
            a.melody(snow, Glock, glock, glock_line, "23", kPlain);
            a.echo(snow, Glock, GlockEcho, 3, 45, 0xC8);
            a.melody(snow, Low, fl, low_line, "0123", kPlain);
            a.fill(snow, Snare, snare, "........x.xrrrrr");
        } else {
            a.again(snow);
            a.again(snow);
            a.again(snow);
        }
    }

    Section still = a.section(8, "4 5 1 1 4 5s 1 1");
    a.release(still, {Flute, Echo, Bass, Low});
    a.pads(still, choir_ch, choir, 4, ".");
    a.arpeggio(still, Glock, glock, 5, "0..1..2..3..2...");
    a.drums(still, Sleigh, sleigh, "x...x...x...x...");
    a.shape(still, {Glock, Sleigh}, 100, 60);
    a.ritardando(still, 2, 68);
    Section last = a.section(2, "1");
    a.release(last, {Glock, Sleigh, Echo, GlockEcho});
    a.pads(last, choir_ch, choir, 4, "x...............................");
    a.arpeggio(last, Glock, glock, 5, "0.2.4.7.........................");
    a.hit(a.row_of(last), Bass, bs, a.note_for(0, 2));
    a.tempo(last, 0, 0, 64);
    a.fade_out(last, choir_ch, 1);
    return finish(a);
}

}  // namespace songs::collab
