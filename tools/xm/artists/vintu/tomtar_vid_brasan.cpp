#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Gnomes by the fire: a cosy folk tune in A; guitar, recorder, and brushes by the fire.
// Form: intro, verse, dance, embers, the verse with a second recorder, the same dance three times, a quiet story
// by the fire, the dance with the second recorder and the guitar along, and the embers it loops from.
ComposedSong tomtar_vid_brasan() {
    Arrangement a({.file_name = "vintu-brasa.xm", .title = "vintu - tomtar vid brasan", .tonic = 9, .mode = Mode::Major,
                   .speed = 6, .bpm = 104},
                  12);
    a.gain = 1.88;
    enum { Kick, Rim, Shaker, Fire, Bass, PadA, PadB, PadC, Guitar, Recorder, Second, Double };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 940), 50, false);
    const int rim = a.add(synth::knock("rim", 1300, 0.015, 0.5, 131), 26, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, 132), 15, false);
    // Brushes swept on the backbeat, where the fire used to crackle.
    const int fire = a.add(synth::snare("brushes", {.tone_hz = 180, .tone_level = 0.1, .noise_decay_s = 0.24, .noise_level = 0.7, .brightness = 0.5, .seed = 133}), 24, false);
    const int bs = a.add(library().bass("upright", 2.2, 7, 1.6, false, 20, 20, 134), 50, true);
    const int pd = a.add(library().pad("warm pad", 4, 1.8, 0.6, 50, 135), 15, true);
    const int gtr = a.add(library().pluck("guitar", 1.0, 0.35, 0.55, 136), 30, true);
    const int rec = a.add(library().lead("recorder", 3, 2.0, true, 0.65, 4, {0, 30, 2, 24}, 137), 34, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 80);
    a.place(Fire, 90);
    a.place(Guitar, 72);
    library().habits(a, {"warm your hands"});
    a.place(Shaker, 180);
    a.place(Rim, 110);
    a.place(Second, 180);
    a.swing(2, 2);
    // The verse's hook: the third twice, climbing to the fifth and back; answered from the fourth
    // down to the root; stated again and closed falling home. The dance's hook: the fifth twice, a
    // step up and back, down to the tonic; answered from the third, and closed falling home.
    const Melody tune{{"2@2 2= 2@3 2@4 2@4 2@3 4@2", "2@3 2= 2@2 2@1 2@0 2@1 4@3", "4@4 2@3 2@2 8@1", "12c 4r", "4@2 4@1 8@0",
                       "2@4 2= 2@5 2@4 2@2 2= 4@0", "2@2 2= 2@3 2@2 2@1 2= 4@4", "4@4 4@2 8@0"},
                      a.note_for(0, 4), a.note_for(12, 4)};
    Section first_dance{};
    const Melody second{{"8c 8-1", "4r 4c 4+1 4+1", "16c", "8h 8l"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 4 1 5");
    a.drums(intro, Fire, fire, "....x.......x..s");
    a.arpeggio(intro, Guitar, gtr, 3, "0.2.1.2.3.2.1.2.");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 30, 90);

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 4 1 5 6 4 2M7 5" : "1 4 1 5 6 4 15 1");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Recorder, Second, PadA, PadB, PadC});
            a.drums(verse, Fire, fire, "....x.......x..s");
            a.drums(verse, Kick, kick, pass ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
            a.drums(verse, Rim, rim, "....x.......x.......x.......x..g");
            a.drums(verse, Shaker, shaker, pass ? "h.hsh.hsh.hsh.hshghshghshghshghs" : "h...h.hsh...h.hsh...h.hsh.h.hghs");
            a.bass(verse, Bass, bs, pass ? "R.....F...R...A.R.....F...T...C." : "R.....F...R...A.", 2);
            a.arpeggio(verse, Guitar, gtr, 3, pass ? "0.2.1.2.3.2.1.2.0.2.1.2.4.3.2.1." : "0.2.1.2.3.2.1.2.");
            a.melody(verse, Recorder, rec, tune, "01020104", pass ? (kVibrato | kSlides) : kVibrato);
            if (pass) a.melody(verse, Second, rec, second, "0123", kVibrato);
        } else {
            // The story: the drums rest, the fire and the guitar, the recorder low and slow.
            Section story = a.section(8, "6 4 1 5 6 4 b7 5s");
            a.release(story, {Recorder, Second, Bass, PadA, PadB, PadC});
            a.drums(story, Fire, fire, "....x.......x..s");
            a.arpeggio(story, Guitar, gtr, 3, "0...2...1...2...");
            a.melody(story, Second, rec, second, "2013", kVibrato | kSlides);
            a.melody(story, Recorder, rec, tune, "..3...1.", kVibrato | kInvert);
            a.pads(story, pads, pd, 4, "x...............");
            a.fill(story, Rim, rim, "........g.g.x.xx");
        }

        // The dance, the chorus: written once and played note for note, the last time with the
        // second recorder and the guitar along.
        if (pass == 1) {
            a.again(first_dance);
            a.again(first_dance);
            a.again(first_dance);
        } else {
            Section dance = a.section(8, "6 4 1 5 2 5 1 1");
            a.release(dance, {Second, Double});
            a.drums(dance, Fire, fire, "....x.......x..s");
            a.drums(dance, Kick, kick, "x...x...x...x...");
            a.drums(dance, Rim, rim, "....x..g....x..g....x..g....x.xg");
            a.drums(dance, Shaker, shaker, "xgxsxgxsxgxsxgxs");
            a.bass(dance, Bass, bs, "R...F...R...F.A.", 2);
            a.pads(dance, pads, pd, 4, ".");
            a.arpeggio(dance, Guitar, gtr, 3, "0.1.2.3.4.3.2.1.");
            a.melody(dance, Recorder, rec, tune, "56575657", pass == 0 ? kPlain : kVibrato);
            if (pass == 2) {
                a.melody(dance, Second, rec, second, "1302", kVibrato);
                // The guitar plays the tune along, an octave under, on the other side.
                a.doubled(dance, Recorder, Double, gtr, -12, 90, 200);
            } else {
                first_dance = dance;
            }
        }

        if (pass == 1) continue;
        Section embers = a.section(pass == 2 ? 8 : 4, pass == 2 ? "4 4 1 1 4 5 1 1" : "4 4 1 1");
        a.release(embers, {Recorder, Second, Bass, PadA, PadB, PadC, Double});
        a.drums(embers, Fire, fire, "....x.......x..s");
        a.arpeggio(embers, Guitar, gtr, 3, "0...2...1...2...");
        a.fill(embers, Rim, rim, "........x.x.xxxx");
    }
    return finish(a);
}

}  // namespace songs::vintu
