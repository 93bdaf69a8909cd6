#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Rusty railings: a grinding minor groove; the struck rail rings through it.
// Form: intro, verse, chorus, turn, verse, the same chorus again, a half-time bridge, the chorus three
// times more and then a tone up, and a turn that slows into the loop.
ComposedSong rostiga_racken() {
    Arrangement a({.file_name = "vintu-rost.xm", .title = "vintu - rostiga räcken", .tonic = 2, .mode = Mode::Minor,
                   .speed = 6, .bpm = 118},
                  12);
    a.gain = 1.02;
    enum { Kick, Snare, Hat, Rail, Bass, PadA, PadB, PadC, Lead, Echo, Counter, Double };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 917), 58, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, 11), 44, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, 12), 24, false);
    const int rail = a.add(synth::clang("rail", 310, {1, 2.32, 4.25, 6.63, 9.38}, 0.5, 13), 26, false);
    const int bs = a.add(library().bass("bass", 4, 14, 1.0, true, 20, 40, 14), 36, true);
    const int pd = a.add(library().pad("pad", 5, 1.0, 0.5, 24, 15), 18, true);
    const int ld = a.add(library().lead("lead", 9, 1.0, false, 0, 2, {0, 30, 3, 18}, 16), 34, true);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, 17), 22, false);
    const int gl = a.add(library().lead("hollow lead", 5, 1.2, true, 0, 4, {0, 40, 2, 12}, 18), 22, true);
    const std::vector<int> pads = {PadA, PadB, PadC}, tonal = {Bass, PadA, PadB, PadC, Lead, Echo, Counter, Double};
    a.place(Hat, 176);
    a.place(Rail, 70);
    spread(a, pads);
    a.place(Counter, 92);
    a.swing(1, 1);
    library().habits(a, {"oil your railings"});
    // The chorus hook: the fifth hammered, a step down and back; answered falling to the third.
    const Melody tune{{"4c 2+1 2+1 6-2 2r", "2c 2-1 2-1 2+2 8c", "6h 2-1 4-1 4-1", "8c 4~+2 4-1", "4c 4-1 8l",
                       "2@4 2= 2= 2@3 4@4 4@2", "2@2 2= 2@1 2@2 8@4", "2@4 2= 2@5 2@4 8@2"},
                      a.note_for(-1, 4), a.note_for(10, 4)};
    Section first_chorus{};
    const Melody counter{{"8c 8-1", "4r 4c 8+1", "16l", "8h 4-1 4-1"}, a.note_for(-8, 3), a.note_for(5, 3)};

    Section intro = a.section(4, "1 1 6 6");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 40, 100);
    a.drums(intro, Rail, rail, "x.......g.....g.");
    a.drums(intro, Hat, hat, "..x...x...x...x...x...x...x..gxg");
    a.fill(intro, Snare, snare, "........g.g.hrXr");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 6 3 7 1 6 4m 5M" : "1 6 3 7");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, tonal);
            a.drums(verse, Kick, kick, pass ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
            a.drums(verse, Snare, snare, "....x.......x..p....x.......x.gp");
            a.drums(verse, Hat, hat, pass ? "x.xhx.xhx.xhx.xhx.xhx.xhx.xhxxxh" : "x.xhx.xhx.xhx.xh");
            a.drums(verse, Rail, rail, "..........x...........g...x.....");
            a.bass(verse, Bass, bs, "R..R..O.R.xR..A.R..R..O.F.xR.CA.", 2);
            a.pads(verse, pads, pd, 4, ".");
            a.melody(verse, Lead, ld, tune, "01020104", pass ? (kVibrato | kPickup | kRhythm) : kPlain);
            if (pass) {
                a.echo(verse, Lead, Echo, 3, 45, 0xC0);
                a.melody(verse, Counter, gl, counter, "0123");
            }
            a.fill(verse, Snare, snare, "....x.......xrXr");
        } else {
            // The bridge: half time, the rail and the hollow lead alone over borrowed chords.
            Section bridge = a.section(8, "b6 b7 1 1 b6 b7 4m 5M");
            a.release(bridge, tonal);
            a.drums(bridge, Kick, kick, "x...............x.........x.....");
            a.drums(bridge, Snare, snare, "........x...............x.....g.");
            a.drums(bridge, Rail, rail, "x.....g.....x...");
            a.drums(bridge, Hat, hat, "..h...h...h...h.");
            a.bass(bridge, Bass, bs, "R.......-.......R.....F.-.....A.", 2);
            a.pads(bridge, pads, pd, 3, "x...............");
            a.melody(bridge, Counter, gl, counter, "2130", kVibrato | kSlides);
            a.melody(bridge, Lead, ld, tune, "..3...4.", kVibrato | kInvert);
            a.shape(bridge, {Kick, Snare, Hat, Bass, PadA, PadB, PadC}, 60, 110);
            a.fill(bridge, Snare, snare, "x.x.x.xxrrrrXXXX");
        }

        if (pass == 1) {
            a.again(first_chorus);
        } else {
            if (pass == 2) {
                a.again(first_chorus);
                a.again(first_chorus);
                a.again(first_chorus);
            }
            Section chorus = a.section(8, pass == 2 ? "4 1 6 5 4 1 2M7 5" : "4 1 6 5");
            a.release(chorus, tonal);
            if (pass == 2) a.modulate(chorus, 2);
            a.drums(chorus, Kick, kick, "x...x.....x.x...x...x.....x.x.x.");
            a.drums(chorus, Snare, snare, "....X.......X.......X.......X..g");
            a.drums(chorus, Hat, hat, "xhxhxhxhxhxhxhxh");
            a.drums(chorus, Rail, rail, pass ? "x.......x......." : "x...............");
            a.hit(a.row_of(chorus), Hat, crash);
            a.bass(chorus, Bass, bs, "R.RO..R.F.R...AC", 2);
            a.pads(chorus, pads, pd, 4, ".");
            a.melody(chorus, Lead, ld, tune, "56575657", pass == 0 ? kSlides : (kSlides | kVibrato));
            a.echo(chorus, Lead, Echo, 6, 40, 0x40);
            if (pass) a.melody(chorus, Counter, gl, counter, pass == 1 ? "0303" : "1212", kSlides);
            if (pass == 2) {
                // The last chorus: the hollow lead doubles the lead an octave down, the two spread apart.
                a.doubled(chorus, Lead, Double, gl, -12, 85, 70);
            }
            if (pass == 0) first_chorus = chorus;
        }

        Section turn = a.section(4, pass == 1 ? "1 6 7 7" : "6 6 7 7");
        a.release(turn, tonal);
        if (pass == 2) a.modulate(turn, 2);
        a.pads(turn, pads, pd, 4, ".");
        a.drums(turn, Rail, rail, "x.....x.......g.");
        a.drums(turn, Hat, hat, pass ? "x.x.x.x.x.x.x.x." : "....x.......x...");
        a.bass(turn, Bass, bs, pass ? "D..............." : "R.......R...R.A.", 2);
        if (pass == 2) {
            a.shape(turn, pads, 100, 30);
            a.ritardando(turn, 2, 100);
            a.drums(turn, Kick, kick, "x...............");
        } else {
            a.fill(turn, Snare, snare, "x.x.xxxxrrrrXXXX");
        }
    }
    return finish(a);
}

}  // namespace songs::vintu
