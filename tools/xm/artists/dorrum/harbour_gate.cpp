#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Harbour gate: broad and slow in C minor; strings with a spiccato ostinato, a bass horn, a bell on the pier.
// Form: intro, verse, gate, calm, verse, the gate twice note for note, a storm that builds on the
// toms, the gate once more on new chords with the cello under it, and the calm after it.
ComposedSong harbour_gate() {
    Arrangement a({.file_name = "dorrum-harbour.xm", .title = "dorrum - harbour gate", .tonic = 0, .mode = Mode::Minor,
                   .speed = 6, .bpm = 94},
                  12);
    a.gain = 1.23;
    enum { Kick, Snare, Tom, Surf, Bass, StrA, StrB, StrC, Horn, Bell, Echo, Counter };
    const int kick = a.add(library().drum("big kick", synth::Drum::Kick, 949), 60, false);
    const int snare = a.add(library().drum("big snare", synth::Drum::Snare, 71), 50, false);
    const int tom = a.add(synth::knock("tom", 95, 0.18, 0.2, 72), 44, false);
    // Short bowed strings in eighths carry the pulse where the surf used to wash.
    const int surf = a.add(library().bass("spiccato strings", 7, 14, 1.0, false, 5, 14, 73), 26, true);
    const int bs = a.add(library().bass("bass horn", 2.5, 5, 1.0, true, 60, 48, 74), 28, true);
    const int str = a.add(library().pad("strings", 9, 1.0, 0.7, 50, 75), 18, true);
    const int hn = a.add(library().lead("brass", 8, 0.9, false, 0.1, 6, {0, 40, 3, 16}, 76), 31, true);
    const int bl = a.add(library().bell("pier bell", {1, 0.6, 0.3, 0.25, 0.1, 0.08}, 1.0, 200, 77), 22, true);
    const int crash = a.add(library().drum("cymbal", synth::Drum::Crash, 78), 22, false);
    const int cello = a.add(library().lead("cello", 4, 1.3, false, 0.2, 10, {0, 50, 3, 14}, 79), 28, true);
    const std::vector<int> strings = {StrA, StrB, StrC};
    spread(a, strings, 84);
    a.wander(Bell, 150, 224, 6);
    a.place(Surf, 90);
    a.place(Tom, 150);
    a.place(Counter, 80);
    a.place(Horn, 164);
    library().habits(a, {"for the night ferry"});
    // The gate's hook: the fifth three times and the sixth above, falling to the tonic; restated
    // rising to the octave, and answered from the seventh.
    const Melody tune{{"8c 4+1 4+1", "12h 2-1 2-1", "6c 2-1 8-1", "4c 4+2 4+1 4-1", "16l",
                       "4@4 2= 2= 4@5 4@4", "6@2 2@1 8@0", "4@4 2= 2= 4@5 4@7", "6@6 2@5 8@4"},
                      a.note_for(-1, 4), a.note_for(11, 4)};
    const Melody low{{"16c", "8h 8-1", "4r 4c 4-1 4-1", "16l"}, a.note_for(-9, 3), a.note_for(3, 3)};

    Section intro = a.section(4, "1 1 6 6");
    a.arpeggio(intro, Surf, surf, 4, "0.0.1.0.2.0.1.0.");
    a.shape(intro, {Surf}, 30, 100);
    a.pads(intro, strings, str, 4, ".");
    a.shape(intro, strings, 30, 100);
    a.arpeggio(intro, Bell, bl, 5, "0...............");

    Section first_gate{};
    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 6 3 7 1 6 4m 5M" : "1 6 3 7");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Horn, Echo, Counter});
            a.drums(verse, Kick, kick, pass ? "x.......x.x.....x.......x...x.x." : "x.......x.x.....");
            a.drums(verse, Snare, snare, "........x...............x.....g.");
            a.arpeggio(verse, Surf, surf, 4, "0.0.1.0.2.0.1.0.");
            a.bass(verse, Bass, bs, "R.......R.....A.", 2);
            a.pads(verse, strings, str, 4, ".");
            a.melody(verse, Horn, hn, tune, "01020103", pass ? (kVibrato | kPickup) : kVibrato);
            if (pass) a.melody(verse, Counter, cello, low, "0123", kVibrato);
            a.arpeggio(verse, Bell, bl, 5, "0...............");
        } else {
            // The storm: the toms build from far off, the strings climb, the surf rises.
            Section storm = a.section(8, "6 6 7 7 4m 4m 5M 5M7");
            a.release(storm, {Horn, Echo, Bell});
            a.drums(storm, Tom, tom, "x.......x.......x...x...x...x...x.x.x.x.x.x.x.x.xxxxxxxxxxxxxxxx", 0, 37);
            a.shape(storm, {Tom}, 40, 110);
            a.drums(storm, Kick, kick, "x.......x.......");
            a.arpeggio(storm, Surf, surf, 4, "0.0.1.0.2.0.1.0.");
            a.bass(storm, Bass, bs, "R.......R...R...", 2);
            a.pads(storm, strings, str, 4, "x.......x.......");
            a.melody(storm, Counter, cello, low, "02130213", kVibrato | kSlides);
            a.shape(storm, {StrA, StrB, StrC, Counter}, 60, 110);
            a.fill(storm, Snare, snare, "x.x.x.x.xxxxrrrr");
        }

        // The gate, the chorus: written once and played again note for note; the last time on
        // new chords with the cello under it.
        if (pass == 1) {
            a.again(first_gate);
            a.again(first_gate);
        } else {
            Section gate = a.section(8, pass == 2 ? "6 7 1 5 6 7 4m 5M" : "6 7 1 5 6 7 1 1");
            if (pass == 0) first_gate = gate;
            a.release(gate, {Bell, Counter});
            a.drums(gate, Kick, kick, "x...x...x...x...");
            a.drums(gate, Snare, snare, "....x.......x.......x.......x.xg");
            a.drums(gate, Tom, tom, "..........x.x.x.", 0, 37);
            a.hit(a.row_of(gate), Tom, crash);
            a.bass(gate, Bass, bs, "R...R...R...F...", 2);
            a.pads(gate, strings, str, 4, ".");
            a.arpeggio(gate, Surf, surf, 4, "0.0.1.0.2.0.1.0.");
            a.melody(gate, Horn, hn, tune, "56575658", kVibrato | kSlides);
            a.echo(gate, Horn, Echo, 3, 40, 0x30);
            if (pass == 2) a.melody(gate, Counter, cello, low, "1320", kVibrato);
            a.fill(gate, Tom, tom, "x..x..x.x.x.xxxx", 0, 37);
        }

        if (pass == 1) continue;
        Section calm = a.section(4, pass ? "4 4 1 1" : "4 4 1 1");
        a.release(calm, {Horn, Bass, Echo, Counter});
        a.pads(calm, strings, str, 4, ".");
        a.arpeggio(calm, Surf, surf, 4, "0.......1.......");
        a.arpeggio(calm, Bell, bl, 5, "0.......2.......");
        if (pass == 2) {
            a.shape(calm, strings, 100, 45);
        } else {
            a.fill(calm, Snare, snare, "........x.x.rrrr");
        }
    }
    return finish(a);
}

}  // namespace songs::dorrum
