#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The snail fell asleep: a slow lullaby; a music box over a soft, swaying bed.
// Form: intro, verse, middle, the verse again with a counter-melody, the middle with it, that verse
// once more, and sleep, slowing down.
ComposedSong snigeln_somnade() {
    Arrangement a({.file_name = "vintu-snigel.xm", .title = "vintu - snigeln somnade...", .tonic = 3, .mode = Mode::Major,
                   .speed = 8, .bpm = 96},
                  10);
    a.gain = 3.25;
    enum { Kick, Brush, Bass, PadA, PadB, PadC, Box, Harp, Hum, Echo };
    const int kick = a.add(library().drum("pillow", synth::Drum::Kick, 923), 48, false);
    const int brush = a.add(synth::snare("brush", {.tone_level = 0.1, .noise_decay_s = 0.25, .brightness = 0.3, .seed = 41}), 30, false);
    const int bs = a.add(library().bass("soft bass", 1.5, 3, 2.5, false, 40, 36, 42), 46, true);
    const int pd = a.add(library().pad("warm pad", 3, 2.0, 0.5, 60, 43), 17, true);
    const int box = a.add(library().bell("music box", {1, 0.0, 0.25, 0.0, 0.1}, 1.0, 70, 47), 32, true);
    const int hp = a.add(library().pluck("harp", 1.0, 0.2, 0.4, 45), 26, true);
    const int hum = a.add(library().lead("hum", 2, 2.2, true, 0.2, 12, {0, 60, 2, 10}, 46), 24, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 84);
    a.place(Box, 176);
    a.wander(Harp, 44, 120, 8);
    a.place(Hum, 104);
    a.place(Brush, 150);
    library().habits(a, {"sov gott, lilla snigel"});
    // The lullaby: the fifth rocked twice, a sigh down to the third; answered, and home.
    const Melody tune{{"4@4 4= 4@5 4@4", "8@2 4@3 4@2", "4@1 4= 4@2 4@3", "12@2 4r", "4@4 4= 4@7 4@6", "4@2 4@1 8@0"},
                      a.note_for(4, 5), a.note_for(16, 5)};
    // The counter-melody of the second half, slow steps against the tune.
    const Melody counter{{"8@2 8@1", "8@0 4@1 4@2", "8@4 8@3", "16@2"}, a.note_for(0, 4), a.note_for(12, 4)};
    const Melody hum_line{{"16c", "8c 8+1", "8h 8-1", "16c", "4r 4c 8-1"}, a.note_for(0, 4), a.note_for(12, 4)};

    Section intro = a.section(4, "1 4 1 5s");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 20, 100);
    a.arpeggio(intro, Harp, hp, 4, "0...1...2...1...");

    Section verse = a.section(8, "1 4 1 5 6 4 5s 1");
    a.restart_at(verse);
    a.release(verse, {Hum, Echo});
    a.pads(verse, pads, pd, 4, ".");
    a.arpeggio(verse, Harp, hp, 4, "0...2...1...2...");
    a.bass(verse, Bass, bs, "R.......F.......", 2);
    a.drums(verse, Kick, kick, "x...............");
    a.drums(verse, Brush, brush, "........h...............h.....g.");
    a.melody(verse, Box, box, tune, "01230145");
    a.echo(verse, Box, Echo, 3, 35, 0x48);

    Section verse2{};
    for (int pass = 0; pass < 2; ++pass) {
        Section middle = a.section(8, pass ? "6 4 1 5 2m7 5 1 1" : "6 4 1 5");
        a.release(middle, {Box, Echo});
        a.pads(middle, pads, pd, 4, ".");
        a.arpeggio(middle, Harp, hp, 3, pass ? "0.2.4.2.1.2.4.2.0...2...4...2..." : "0.2.4.2.1.2.4.2.");
        a.bass(middle, Bass, bs, "R.......R...A...", 2);
        a.drums(middle, Kick, kick, "x.......x.......");
        a.drums(middle, Brush, brush, "....h.......h..g....h.......h...");
        if (pass) a.melody(middle, Hum, hum, counter, "1230", kVibrato);
        else a.melody(middle, Hum, hum, hum_line, "0123", kVibrato);
        a.melody(middle, Box, box, tune, "..4..3.4");
        if (pass) a.echo(middle, Box, Echo, 6, 30, 0xC8);

        if (pass == 0) {
            verse2 = a.section(8, "1 4 1 5 6 4 2m 5s");
            a.release(verse2, {Hum, Echo});
            a.pads(verse2, pads, pd, 4, ".");
            a.arpeggio(verse2, Harp, hp, 4, "0...2...1...2...0.2.1...2...1.2.");
            a.bass(verse2, Bass, bs, "R.......F.....A.", 2);
            a.drums(verse2, Kick, kick, "x.......x.......");
            a.drums(verse2, Brush, brush, "....h.......h...");
            a.melody(verse2, Box, box, tune, "01230145", kSlides);
            a.melody(verse2, Hum, hum, counter, "0123", kVibrato);
        }
    }

    a.again(verse2);

    Section sleep = a.section(8, "4 4 1 1 4 5s 1 1");
    a.ritardando(sleep, 4, a.plan().bpm * 3 / 4);
    a.release(sleep, {Box, Hum, Bass, Echo});
    a.pads(sleep, pads, pd, 4, ".");
    a.arpeggio(sleep, Harp, hp, 4, "0...2...1...2...");
    a.melody(sleep, Box, box, tune, "3.3.");
    a.shape(sleep, {Harp, Box}, 100, 70);
    return finish(a);
}

}  // namespace songs::vintu
