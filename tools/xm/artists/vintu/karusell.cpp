#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The carousel: a waltz in C, a calliope organ with its wobble, oom-pah-pah underneath, tuned
// flat as an old fairground organ is, and heard from in front of it: a narrow picture.
// Form: intro, verse (the eight-bar tune stated twice), a quiet trio on the piccolo, the verse
// again note for note, the trio varied, the ride speeding up on the organ's own arpeggios, the verse a tone up
// with a counter-melody, the first verse twice more, and a coda that plays the tune once more,
// slowing down into the loop.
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
    const int kick = a.add(library().drum("bass drum", synth::Drum::Kick, kit, 950), 46, false);
    const int snare = a.add(library().drum("side drum", synth::Drum::Snare, kit, 111), 32, false);
    const int tri = a.add(synth::clang("triangle", 1320, {1, 2.76, 4.1}, 0.2, 112), 14, false);
    const int tuba = a.add(library().bass({.name = "tuba", .brightness = 3, .attack_brightness = 6, .tilt = 1.2, .odd = true,
                                           .decay = 12, .sustain = 30, .seed = 113}),
                           38, true, 8);
    const int oom = a.add(library().organ({.name = "reed organ", .drawbars = {1, 0.5, 0.5, 0.3, 0.2, 0.2}, .seed = 114}), 17, true, 3);
    const int cal = a.add(library().organ({.name = "calliope", .drawbars = {1, 0.7, 0.15, 0.3, 0, 0.1}, .vibrato = {0, 0, 6, 50},
                                           .seed = 115}),
                          34, true, -14);
    const int glk = a.add(library().bell({.name = "glockenspiel", .strike = 0.45, .length = 30, .seed = 116}), 26, true, 10);
    const int flute = a.add(library().lead({.name = "piccolo", .brightness = 4, .tilt = 1.6, .breath = 0.3, .attack = 3,
                                            .vibrato = {0, 20, 4, 20}, .seed = 117}),
                            24, true, 5);
    const std::vector<int> oom_ch = {OomA, OomB, OomC};
    narrow_stereo(a, 44, {Kick, Bass});
    library().habits(a, {"round and round"});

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
    Section first_verse{};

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
            a.tune(verse, Calliope, cal, pass == 0 ? verse_tune : last_verse_tune);
            a.echo(verse, Calliope, Echo, 2, 35, 0xB8);
            if (pass == 2) {
                a.tune(verse, Counter, flute, counter);
                a.doubled(verse, Calliope, Double, glk, 12, 70, 168);
            }
            if (pass == 0) first_verse = verse;
        }

        if (pass == 2) break;
        Section trio = a.section(8, pass ? "4 4 1 1 2M 5 1 1" : "4 4 1 1 2 5 1 1");
        a.release(trio, {Calliope, Echo});
        // The trio is the quiet one: no kick, the oom-pah and the tuba held back.
        a.shape(trio, {Bass, OomA, OomB, OomC}, 70, 70);
        a.drums(trio, Snare, snare, "....x...x...");
        a.drums(trio, Triangle, tri, "x...........x.....g.....");
        a.bass(trio, Bass, tuba, "R.......F...O.......F.A.", 2);
        a.pads(trio, oom_ch, oom, 4, "....x-..x-..");
        a.chip_chord(trio, Glock, glk, 5, "x.....x.....");
        a.tune(trio, Counter, flute, trio_tune[pass]);
        a.fill(trio, Snare, snare, "x.x.x.rrrrXX");

        if (pass == 1) {
            // The ride speeds up: the organ's own arpeggios whirl, the drums roll in.
            Section whirl = a.section(8, "1 4 5 1 1 4 5 5M7");
            a.release(whirl, {Calliope, Glock, Counter});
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
    a.tune(coda, Calliope, cal, tune);
    a.shape(coda, {Kick, Snare, Bass, OomA, OomB, OomC, Calliope}, 100, 70);
    a.ritardando(coda, 3, a.plan().bpm * 3 / 4);
    return finish(a);
}

}  // namespace songs::vintu
