#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The carousel: a waltz in C, a calliope organ with its wobble, oom-pah-pah underneath.
// Form: intro, verse (the eight-bar tune stated twice), a quiet trio, the verse again note for
// note, the trio varied, the ride speeding up on the organ's own arpeggios, the verse
// a tone up with a counter-melody, the first verse twice more, and a coda that plays the tune once
// more, slowing down into the loop.
ComposedSong karusell() {
    Arrangement a({.file_name = "vintu-karusell.xm", .title = "vintu - karusell", .tonic = 0, .mode = Mode::Major,
                   .speed = 6, .bpm = 150, .beats_per_bar = 3},
                  12);
    a.gain = 1.23;
    enum { Kick, Snare, Triangle, Bass, OomA, OomB, OomC, Calliope, Glock, Echo, Counter, Double };
    const int kick = a.add(library().drum("bass drum", synth::Drum::Kick, 950), 50, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, 111), 34, false);
    const int tri = a.add(synth::clang("triangle", 1320, {1, 2.76, 4.1}, 0.2, 112), 14, false);
    const int tuba = a.add(library().bass("tuba", 3, 6, 1.2, true, 12, 30, 113), 38, true);
    const int oom = a.add(library().organ("reed organ", {1, 0.5, 0.5, 0.3, 0.2, 0.2}, {}, 114), 17, true);
    const int cal = a.add(library().organ("calliope", {1, 0.7, 0.15, 0.3, 0, 0.1}, {0, 0, 6, 50}, 115), 34, true);
    const int glk = a.add(library().bell("glockenspiel", {1, 0, 0.06, 0.06}, 0.45, 30, 116), 26, true);
    const int flute = a.add(library().lead("piccolo", 4, 1.6, false, 0.3, 3, {0, 20, 4, 20}, 117), 24, true);
    const std::vector<int> oom_ch = {OomA, OomB, OomC};
    spread(a, oom_ch, 70);
    a.place(Triangle, 190);
    a.place(Glock, 188);
    a.place(Counter, 70);
    library().habits(a, {"round and round"});
    // The tune, eight bars: G G E | F. E | D D F | E. | G G C | B A F | E D E | C.
    const Melody tune{{"4@4 4= 4@2", "8@3 4@2", "4@1 4= 4@3", "12@2", "4@4 4= 4@7", "4@6 4@5 4@3", "4@2 4@1 4@2",
                       "12@0", "4r 4c 4+2"},
                      a.note_for(0, 5), a.note_for(12, 5)};
    Section first_verse{};
    const Melody counter{{"12c", "4r 4c 4-1", "8h 4-1", "4c 4-1 4-1"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 1 5 5");
    a.chip_chord(intro, Glock, glk, 5, "x...x...x...");
    a.bass(intro, Bass, tuba, "R...........", 2);

    for (int pass = 0; pass < 3; ++pass) {
        // The verse: the tune stated twice, the second time note for note.
        if (pass == 1) {
            a.again(first_verse);
        } else {
            Section verse = a.section(16, "1 4 5 1 1 5 1 1");
            if (pass == 0) a.restart_at(verse);
            if (pass == 2) a.modulate(verse, 2);
            a.release(verse, {Glock, Echo, Counter});
            a.drums(verse, Kick, kick, "x...........");
            a.drums(verse, Snare, snare, pass ? "....h...h.......h...h.g." : "....h...h...");
            a.drums(verse, Triangle, tri, "........................x.......................");
            a.bass(verse, Bass, tuba, "R...........F...........", 2);
            a.pads(verse, oom_ch, oom, 4, "....x-..x-..");
            a.melody(verse, Calliope, cal, tune, "0123456701234567", pass == 0 ? kPlain : (kSlides | kVibrato));
            a.echo(verse, Calliope, Echo, 2, 35, 0xC8);
            if (pass == 2) {
                a.melody(verse, Counter, flute, counter, "0123", kPlain);
                a.doubled(verse, Calliope, Double, glk, 12, 70, 200);
            }
            if (pass == 0) first_verse = verse;
        }

        if (pass == 2) break;
        Section trio = a.section(8, pass ? "4 4 1 1 2M 5 1 1" : "4 4 1 1 2 5 1 1");
        a.release(trio, {Calliope, Echo, Counter});
        // The trio is the quiet one: no kick, the oom-pah and the tuba held back.
        a.shape(trio, {Bass, OomA, OomB, OomC}, 70, 70);
        a.drums(trio, Snare, snare, "....x...x...");
        a.drums(trio, Triangle, tri, "x...........x.....g.....");
        a.bass(trio, Bass, tuba, "R.......F...O.......F.A.", 2);
        a.pads(trio, oom_ch, oom, 4, "....x-..x-..");
        a.chip_chord(trio, Glock, glk, 5, "x.....x.....");
        a.melody(trio, Calliope, cal, {{"12c", "8h 4-1", "4c 4+1 4+1", "12l"}, a.note_for(-5, 4), a.note_for(7, 4)}, "0123",
                 pass ? kSequence : kPlain);
        a.fill(trio, Snare, snare, "x.x.x.rrrrXX");

        if (pass == 1) {
            // The ride speeds up: the organ's own arpeggios whirl, the drums roll in.
            Section whirl = a.section(8, "1 4 5 1 1 4 5 5M7");
            a.release(whirl, {Calliope, Glock});
            a.chip_chord(whirl, Calliope, cal, 5, "x.....x.....");
            a.chip_chord(whirl, Glock, glk, 6, "..x.....x...");
            a.drums(whirl, Kick, kick, "x.....x.....");
            a.drums(whirl, Snare, snare, "..g...g.h...x.g.x.g.h.g.x.x.x.x.x.x.x.x.x.x.x.x.");
            a.bass(whirl, Bass, tuba, "R...F...O...", 2);
            a.pads(whirl, oom_ch, oom, 4, "....x-..x-..");
            a.shape(whirl, {Kick, Snare, OomA, OomB, OomC}, 70, 110);
            a.fill(whirl, Snare, snare, "x.x.rrrrXXXX");
        }
    }

    a.again(first_verse);
    a.again(first_verse);

    Section coda = a.section(8, "1 4 5 1 1 5 1 1");
    a.release(coda, {Glock, Echo, Counter, Double});
    a.drums(coda, Kick, kick, "x...........");
    a.drums(coda, Snare, snare, "....h...h...");
    a.drums(coda, Triangle, tri, "x.......................");
    a.bass(coda, Bass, tuba, "R...........F...........", 2);
    a.pads(coda, oom_ch, oom, 4, "....x-..x-..");
    a.melody(coda, Calliope, cal, tune, "01234567");
    a.shape(coda, {Kick, Snare, Bass, OomA, OomB, OomC, Calliope}, 100, 70);
    a.ritardando(coda, 3, a.plan().bpm * 3 / 4);
    return finish(a);
}

}  // namespace songs::vintu
