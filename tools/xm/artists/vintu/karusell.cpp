#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/arpeggios.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The carousel: a waltz in C, a calliope organ with its wobble, oom-pah-pah underneath, tuned
// flat as an old fairground organ is, and heard from the middle of the ride: the oom-pah organ's
// voices around the listener, the bells on one side, the calliope and piccolo on the other.
// Form: intro, verse (the eight-bar tune stated twice), a quiet trio on the piccolo, the verse as
// a music box (glockenspiel and piccolo, no bass drum), the trio varied, the verse as it was, a
// dark ride in A minor, the ride speeding up on the organ's own arpeggios, the verse a tone up
// with a counter-melody, the trio once more, and a coda that plays the tune once more, slowing
// down into the loop.
ComposedSong karusell() {
    Arrangement a({.tonic = 0, .mode = Mode::Major,
                   .speed = 6, .bpm = 150, .beats_per_bar = 3, .tuning_cents = 6},
                  12);
    a.gain = 1.5;
    enum { Kick, Snare, Triangle, Bass, OomA, OomB, OomC, Calliope, Glock, Echo, Counter, Double };
    // 16-bit samples at 22 kHz. A band organ's drums: a big felt-beaten bass drum (its head's
    // modes, the felt's thump) and a tight, bright side drum with wires that snap off; the
    // calliope sits flatter than the rest, as an old fairground organ's pipes do.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 96, .end_hz = 62, .drop_s = 0.04, .decay_s = 0.16, .click = 0.3, .click_hz = 1600,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 290, .body_overtone = 1.52, .body_decay_s = 0.04, .body_level = 0.7, .tail_hz = 5200,
                 .tail_width = 0.9, .tail_decay_s = 0.06, .tail_level = 1.5, .crack = 0.7};
    kit.dirt = 0.4;
    kit.room = 0.2;
    const int kick = a.add(library().drum("bass drum", synth::Drum::Kick, kit, 950), 36, false);
    const int snare = a.add(library().drum("side drum", synth::Drum::Snare, kit, 111), 32, false);
    const int tri = a.add(synth::clang("triangle", 1320, {1, 2.76, 4.1}, 0.2, 112), 14, false);
    const int tuba = a.add(library().bass({.name = "tuba", .brightness = 3, .attack_brightness = 6, .tilt = 1.2, .odd = true,
                                           .decay = 12, .sustain = 30, .seed = 113}),
                           18, true, 8);
    const int oom = a.add(library().organ({.name = "reed organ", .drawbars = {1, 0.5, 0.5, 0.3, 0.2, 0.2}, .leakage = 0.01, .seed = 114}), 22, true, 3);
    const int cal = a.add(library().organ({.name = "calliope", .drawbars = {1, 0.7, 0.15, 0.3, 0, 0.1}, .vibrato = {0, 0, 6, 50}, .leakage = 0.01,
                                           .seed = 115}),
                          42, true, -14);
    const int glk = a.add(library().bell({.name = "glockenspiel", .strike = 0.45, .length = 30, .seed = 116}), 30, true, 10);
    const int flute = a.add(library().lead({.name = "piccolo", .brightness = 4, .tilt = 1.6, .breath = 0.3, .attack = 3,
                                            .vibrato = {0, 20, 4, 20}, .seed = 117}),
                            28, true, 5);
    const std::vector<int> oom_ch = {OomA, OomB, OomC};
    // The oom-pah chord's voices stand apart, the tune left of the middle, the bells and triangle
    // right, the piccolo and its counter-lines left.
    a.place(Kick, 128);
    a.place(Bass, 116);
    a.place(Snare, 160);
    a.place(Triangle, 212);
    a.place(OomA, 48);
    a.place(OomB, 200);
    a.place(OomC, 150);
    a.place(Calliope, 76);
    a.place(Echo, 208);
    a.place(Glock, 204);
    a.place(Counter, 58);
    a.place(Double, 170);
    library().habits(a, {"round and round"});
    using written::Hit;
    const std::vector<Hit> kit_kick = {{'x', kick}};
    const std::vector<Hit> kit_snare = {{'x', snare}, {'X', snare, a.volume_of(snare) * 5 / 4}, {'h', snare, a.volume_of(snare) * 2 / 3},
                                        {'g', snare, a.volume_of(snare) * 2 / 5},
                                        {'r', snare, -1, xm::fx::kExtended, 0x93}};
    const std::vector<Hit> kit_tri = {{'x', tri}, {'g', tri, a.volume_of(tri) * 2 / 5}};
    const TuneStyle held = {.tail_slide = 0};

    // The tune, eight bars, and the verse that states it twice.
    const std::string tune = "4G5 4G5 4E5 | 8F5 4E5 | 4D5 4D5 4F5 | 12E5 | 4G5 4G5 4C6 | 4B5 4A5 4F5 | 4E5 4D5 4E5 | 12C5";
    const std::string verse_tune = tune + " | " + tune;
    // The last verse, a tone up: the long notes shake, the leaps up are slid into.
    const std::string last_verse_tune =
        "4G5 4G5 4E5 | 8F5* 4E5 | 4D5 4D5 4F5 | 12E5* | 4G5 4G5 4~C6 | 4B5 4A5 4F5 | 4E5 4D5 4E5 | 12C5* | "
        "4~G5 4G5 4E5 | 8F5* 4E5 | 4D5 4D5 4F5 | 12E5* | 4G5 4G5 4~C6 | 4B5 4A5 4F5 | 4E5 4D5 4E5 | 12C5*";
    // The piccolo's counter-melody under it, falling where the tune climbs.
    const std::string counter = "12C4 | 4r 4C4 4B3 | 8D4 4C4 | 4C4 4B3 4A3 | 12G3 | 4r 4G3 4F3 | 8G3 4F3 | 4G3 4F3 4E3 | "
                                "12G3 | 4r 4A3 4G3 | 8B3 4A3 | 4G3 4F3 4E3 | 12G3 | 4r 4G3 4F3 | 8G3 4F3 | 4G3 4F3 4E3";
    // The trio's quiet tune on the piccolo, and its second time, which climbs a third in its answers.
    const std::string trio_tune[2] = {"12C5 | 8F5 4E5 | 4E5 4F5 4G5 | 12E5 | 12F5 | 8G5 4F5 | 4E5 4F5 4G5 | 12E5",
                                      "12C5 | 8F5 4E5 | 4E5 4F5 4G5 | 12G5 | 12F#5 | 8G5 4F5 | 4E5 4F5 4G5 | 12G5"};

    // The oom-pah-pah: the tuba on the one, the reed organ's chord on two and three.
    auto pah = [](const std::string& chord) { return "4r 1" + chord + " 3r 1" + chord + " 3r"; };
    const std::string C = "G3/C4/E4", F = "A3/C4/F4", G = "G3/B3/D4", G7 = "G3/B3/F4", Dm = "A3/D4/F4", D = "A3/D4/F#4";
    const std::string verse_oom = written::bars({pah(C), pah(F), pah(G), pah(C), pah(C), pah(G7), pah(C), pah(C), pah(C), pah(F), pah(G),
                                                 pah(C), pah(C), pah(G7), pah(C), "4r 1" + C + " 3r 1" + C + " 1r 2" + C});
    const std::string verse_tuba = "12C2 | 12F1 | 12G1 | 12C2 | 12C2 | 12G1 | 12C2 | 8C2 4G1 | "
                                   "12C2 | 12F1 | 12G1 | 8C2 4E2 | 12C2 | 12G1 | 12C2 | 4C2 4D2 4E2";
    // Under the music box the tuba only marks the phrases.
    const std::string music_box_tuba = "12C2 | 12r | 12G1 | 12r | 12C2 | 12r | 8C2 4G1 | 12C2 | "
                                       "12C2 | 12r | 12G1 | 12r | 12C2 | 12G1 | 12C2 | 12r";
    const std::string verse_snare[2] = {written::times(16, "....h...h..."), written::times(8, "....h...h.......h...h.g.")};
    // The triangle marks where a phrase turns, not every fourth bar.
    const std::string verse_triangle[2] = {
        "............|............|............|x.......x...|............|............|............|x...........|"
        "............|............|........x...|............|............|............|x...x...x...|x...........",
        "x...........|............|............|........x...|............|............|....x.......|x...........|"
        "............|............|............|x...........|............|....x...x...|............|x..........."};

    // The intro: the glockenspiel's own arpeggio on each beat over the tuba.
    const Section intro = a.section(4, "1");
    written::arpeggios(a, intro, Glock, glk, "4C5+47 4C5+47 4C5+47 | 4C5+47 4C5+47 4C5+47 | 4G5+47 4G5+47 4G5+47 | "
                                              "4G5+47 4G5+47 4G5+47");
    a.tune(intro, Bass, tuba, "12C2 | 12_ | 12G1 | 12_", held);

    // pass 0 the verse, 1 the music box (the tune on the glockenspiel, the piccolo echoing it, no
    // bass drum, the band held back), 2 the last verse a tone up with the counter-melody.
    auto verse_in = [&](int pass) {
        Section s = a.section(16, "1 4 5 1 1 57 1 1 1 4 5 1 1 57 1 1");
        if (pass == 2) a.modulate(s, 2);
        a.release(s, {Glock, Echo, Counter, Calliope});
        if (pass != 1) written::beat(a, s, Kick, kit_kick, written::times(16, "x..........."));
        written::beat(a, s, Snare, kit_snare,
                      pass == 0 ? verse_snare[0] : pass == 1 ? written::times(16, "........g...") : verse_snare[1]);
        written::beat(a, s, Triangle, kit_tri, verse_triangle[pass == 2 ? 1 : 0]);
        a.tune(s, Bass, tuba, pass == 1 ? music_box_tuba : verse_tuba, held);
        written::chords(a, s, oom_ch, oom, verse_oom, held);
        if (pass == 1) {
            a.tune(s, Glock, glk, verse_tune);
            a.echo(s, Glock, Echo, 3, 45, 0x40);
            a.shape(s, {Bass, OomA, OomB, OomC, Snare}, 55, 65);
        } else {
            a.tune(s, Calliope, cal, pass == 0 ? verse_tune : last_verse_tune);
            a.echo(s, Calliope, Echo, 2, 35, 0xB8);
        }
        if (pass == 2) {
            a.tune(s, Counter, flute, counter);
            a.doubled(s, Calliope, Double, glk, 12, 70, 168);
        }
        return s;
    };
    // The trio is the quiet one: no kick, the oom-pah and the tuba held back.
    auto trio_in = [&](int pass) {
        Section s = a.section(8, "1");
        a.release(s, {Calliope, Echo});
        a.shape(s, {Bass, OomA, OomB, OomC}, 70, 70);
        written::beat(a, s, Snare, kit_snare, written::times(7, "....x...x...") + " | x.x.x.rrrrXX");
        written::beat(a, s, Triangle, kit_tri, written::times(4, "x.......x.........g....."));
        const std::string& two = pass ? D : Dm;
        a.tune(s, Bass, tuba, std::string("8F1 4C2 | 8F2 2C2 2B1 | 8C2 4G1 | 8C3 2G2 2C#2 | 8D2 4A1 | 8G1 4D2 | 8C2 4G1 | ") +
                                  "8C3 2G2 2E2", held);
        written::chords(a, s, oom_ch, oom, written::bars({pah(F), pah(F), pah(C), pah(C), pah(two), pah(G), pah(C), pah(C)}), held);
        const std::string two_arp = pass ? "6D5+47 6D5+47" : "6D5+37 6D5+37";
        written::arpeggios(a, s, Glock, glk, "6F5+47 6F5+47 | 6F5+47 6F5+47 | 6C5+47 6C5+47 | 6C5+47 6C5+47 | " + two_arp +
                                                 " | 6G5+47 6G5+47 | 6C5+47 6C5+47 | 6C5+47 6C5+47");
        a.tune(s, Counter, flute, trio_tune[pass]);
        return s;
    };

    const Section first_verse = verse_in(0);
    a.restart_at(first_verse);
    const Section first_trio = trio_in(0);
    verse_in(1);
    trio_in(1);
    a.again(first_verse);

    // The dark ride: A minor, each half opening on two bars of the one chord, the oom-pah turned
    // into a push on the third beat, the calliope low and sliding, rolls at the turns.
    const Section dark = a.section(16, "6 6 2 3M 6 4 3M 6 6 6 3M 3M 2 6 3M 6");
    a.release(dark, {Calliope, Glock, Echo, Counter, Double});
    const std::string Am = "A3/C4/E4", E = "G#3/B3/E4";
    auto push = [](const std::string& chord) { return "4r 2r 2" + chord + " 2" + chord + " 2r"; };
    written::chords(a, dark, oom_ch, oom,
                    written::bars({push(Am), push(Am), push(Dm), push(E), push(Am), push(F), push(E), "4" + Am + " 8r",
                                   push(Am), push(Am), push(E), push(E), push(Dm), push(Am), push(E), "4" + Am + " 8r"}),
                    held);
    a.tune(dark, Bass, tuba, "8A1 4E2 | 8A1 4E2 | 8D2 4A1 | 8E2 4B1 | 8A1 4E2 | 8F1 4C2 | 8E2 4G#1 | 4A1 8r | "
                             "8A1 4E2 | 8A1 4C2 | 8E2 4B1 | 4E2 4D2 4B1 | 8D2 4F2 | 8A1 4C2 | 8E2 4G#1 | 4A1 4E1 4A1", held);
    a.tune(dark, Calliope, cal, "4A4 4C5 4E5 | 8A5* 4G#5 | 4F5 4E5 4D5 | 12E5* | 4E5 4F5 4E5 | 4D5 2C5 2B4 4C5 | 4B4 4A4 4G#4 | "
                                "12A4* | 4A4 4C5 4E5 | 8~C6 4B5 | 4A5 4G#5 4E5 | 12E5* | 2F5 2E5 2D5 2E5 4F5 | 4E5 2D5 2C5 4B4 | "
                                "4C5 4B4 4G#4 | 12A4*");
    a.echo(dark, Calliope, Echo, 3, 40, 0xC0);
    written::beat(a, dark, Kick, kit_kick, written::times(3, "x.......x...|x...........|x.......x...|x...........|") +
                                               "x.......x...|x.......x...|x...x...x...|x...........");
    written::beat(a, dark, Snare, kit_snare, "........h...|....g...h...|........h...|....g...rrrr|"
                                             "........h...|....g...h...|........h...|x...x.x.XXXX|"
                                             "........h...|....g...h...|........h...|....g...rrrr|"
                                             "........h...|....g...h.g.|x...x...x...|x.x.x.rrrrXX");
    written::beat(a, dark, Triangle, kit_tri, std::string(7 * 12, '.') + "x..........." + std::string(7 * 12, '.') +
                                                  "........x...");
    a.shape(dark, {Kick, Snare, Bass, OomA, OomB, OomC, Calliope}, 60, 95);

    // The ride speeds up: the organ's own arpeggios whirl, the drums roll in.
    const Section whirl = a.section(8, "1");
    a.release(whirl, {Calliope, Glock, Counter});
    written::arpeggios(a, whirl, Calliope, cal, "6C5+47 6C5+47 | 6F5+47 6F5+47 | 6G5+47 6G5+47 | 6C5+47 6C5+47 | "
                                                "6C5+47 6C5+47 | 6F5+47 6F5+47 | 6G5+47 6G5+47 | 6G5+47 6G5+4A");
    written::arpeggios(a, whirl, Glock, glk, "2r 6C6+47 4C6+47 | 2F6+47 6F6+47 4F6+47 | 2G6+47 6G6+47 4G6+47 | 2C6+47 6C6+47 4C6+47 | "
                                             "2C6+47 6C6+47 4C6+47 | 2F6+47 6F6+47 4F6+47 | 2G6+47 6G6+47 4G6+47 | 2G6+47 6G6+47 4G6+47");
    written::beat(a, whirl, Kick, kit_kick, written::times(8, "x.....x....."));
    written::beat(a, whirl, Snare, kit_snare, "..g...g.h...|x.g.x.g.h.g.|x.x.x.x.x.x.|x.x.x.x.x.x.|"
                                              "..g...g.h...|x.g.x.g.h.g.|x.x.x.x.x.x.|x.x.rrrrXXXX");
    a.tune(whirl, Bass, tuba, "4C2 4G2 4C3 | 4F1 4C2 4F2 | 4G1 4D2 4G2 | 4C2 4G2 4C3 | 4C2 4G2 4C3 | 4F1 4C2 4F2 | 4G1 4D2 4G2 | "
                              "4G1 4B1 4D2", held);
    written::chords(a, whirl, oom_ch, oom, written::bars({pah(C), pah(F), pah(G), pah(C), pah(C), pah(F), pah(G), pah(G7)}), held);
    a.shape(whirl, {Kick, Snare, OomA, OomB, OomC}, 70, 110);

    verse_in(2);
    a.again(first_trio);

    // The coda: the tune once more, slowing down into the loop.
    const Section coda = a.section(8, "1");
    a.release(coda, {Glock, Echo, Counter, Double});
    written::beat(a, coda, Kick, kit_kick, written::times(8, "x..........."));
    written::beat(a, coda, Snare, kit_snare, written::times(8, "....h...h..."));
    written::beat(a, coda, Triangle, kit_tri, "x..........." + std::string(" | ............") + " | ............ | ............ | "
                                              "x........... | ............ | ............ | ............");
    a.tune(coda, Bass, tuba, "12C2 | 12F1 | 12G1 | 12C2 | 12C2 | 12G1 | 12C2 | 8C2 4G1", held);
    written::chords(a, coda, oom_ch, oom, written::bars({pah(C), pah(F), pah(G), pah(C), pah(C), pah(G7), pah(C), pah(C)}), held);
    a.tune(coda, Calliope, cal, tune);
    a.shape(coda, {Kick, Snare, Bass, OomA, OomB, OomC, Calliope}, 100, 70);
    a.ritardando(coda, 3, a.plan().bpm * 3 / 4);
    return finish(a);
}

}  // namespace songs::vintu
