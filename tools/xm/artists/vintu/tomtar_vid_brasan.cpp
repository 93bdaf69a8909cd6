#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Gnomes by the fire: a cosy folk tune in A; guitar, recorder, and the fire crackling along.
// Form: intro, verse, dance, embers, the verse with a second recorder, the dance, a quiet story by
// the fire, the dance an octave up, and the embers it loops from.
ComposedSong tomtar_vid_brasan() {
    Arrangement a({.file_name = "vintu-brasa.xm", .title = "vintu - tomtar vid brasan", .tonic = 9, .mode = Mode::Major,
                   .speed = 6, .bpm = 104},
                  12);
    a.gain = 1.45;
    enum { Kick, Rim, Shaker, Fire, Bass, PadA, PadB, PadC, Guitar, Recorder, Second, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 100, .end_hz = 55, .decay_s = 0.18, .click = 0.1, .drive = 1.1}), 50, false);
    const int rim = a.add(synth::knock("rim", 1300, 0.015, 0.5, 131), 26, false);
    const int shaker = a.add(synth::hat("shaker", {.decay_s = 0.07, .metal = 0.0, .seed = 132}), 15, false);
    // The fire stays under the music: a bed to lean on, not a beat of its own.
    const int fire = a.add(synth::crackle("fire", 3, 133), 26, false);
    const int bs = a.add(bass("upright", 2.2, 7, 1.6, false, 20, 20, 134), 50, true);
    const int pd = a.add(pad("warm pad", 4, 1.8, 0.6, 50, 135), 15, true);
    const int gtr = a.add(pluck("guitar", 1.0, 0.35, 0.55, 136), 30, true);
    const int rec = a.add(lead("recorder", 3, 2.0, true, 0.4, 4, {0, 30, 2, 24}, 137), 34, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 80);
    a.place(Fire, 90);
    a.wander(Guitar, 40, 100, 8);
    a.place(Shaker, 180);
    a.place(Rim, 110);
    a.place(Second, 180);
    a.swing(2, 2);
    const Melody tune{{"4c 2+1 2+1 4+1 4-2", "2h 2-1 4-1 4-1 4r", "4c 4+2 2+1 2-1 4-2", "12c 4r", "3c 1+1 4+1 4-1 4-1"},
                      a.note_for(0, 4), a.note_for(14, 4)};
    const Melody second{{"8c 8-1", "4r 4c 4+1 4+1", "16c", "8h 8l"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 4 1 5");
    a.drums(intro, Fire, fire, kEveryFourBars, 0, 49);
    a.fade_in(a.row_of(intro), Fire, 32, a.volume_of(fire));
    a.arpeggio(intro, Guitar, gtr, 3, "0.2.1.2.3.2.1.2.");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 30, 90);

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 4 1 5 6 4 2M7 5" : "1 4 1 5 6 4 15 1");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Recorder, Second, PadA, PadB, PadC});
            a.drums(verse, Fire, fire, kEveryFourBars, 0, pass ? 47 : 49);
            a.drums(verse, Kick, kick, pass ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
            a.drums(verse, Rim, rim, "....x.......x.......x.......x..g");
            a.drums(verse, Shaker, shaker, pass ? "h.hsh.hsh.hsh.hshghshghshghshghs" : "h...h.hsh...h.hsh...h.hsh.h.hghs");
            a.bass(verse, Bass, bs, pass ? "R.....F...R...A.R.....F...T...C." : "R.....F...R...A.", 2);
            a.arpeggio(verse, Guitar, gtr, 3, pass ? "0.2.1.2.3.2.1.2.0.2.1.2.4.3.2.1." : "0.2.1.2.3.2.1.2.");
            a.melody(verse, Recorder, rec, tune, "01020104", pass ? (kVibrato | kSlides | kPickup) : kVibrato);
            if (pass) a.melody(verse, Second, rec, second, "0123", kVibrato);
        } else {
            // The story: the drums rest, the fire and the guitar, the recorder low and slow.
            Section story = a.section(8, "6 4 1 5 6 4 b7 5s");
            a.release(story, {Recorder, Second, Bass, PadA, PadB, PadC});
            a.drums(story, Fire, fire, kEveryFourBars, 0, 51);
            a.arpeggio(story, Guitar, gtr, 3, "0...2...1...2...");
            a.melody(story, Second, rec, second, "2013", kVibrato | kSlides);
            a.melody(story, Recorder, rec, tune, "..3...1.", kVibrato | kInvert);
            a.pads(story, pads, pd, 4, "x...............");
            a.fill(story, Rim, rim, "........g.g.x.xx");
        }

        Section dance = a.section(8, pass == 1 ? "6 4 1 5 2 5 1 3M" : "6 4 1 5 2 5 1 1");
        a.drums(dance, Fire, fire, kEveryFourBars, 0, 49);
        a.drums(dance, Kick, kick, "x...x...x...x...");
        a.drums(dance, Rim, rim, pass ? "....x..g....x..g....x..g....x.xg" : "....x..g....x..g");
        a.drums(dance, Shaker, shaker, "xgxsxgxsxgxsxgxs");
        a.bass(dance, Bass, bs, "R...F...R...F.A.", 2);
        a.pads(dance, pads, pd, 4, ".");
        a.arpeggio(dance, Guitar, gtr, 3, "0.1.2.3.4.3.2.1.");
        a.melody(dance, Recorder, rec, tune, "2423", pass == 0 ? kPlain : pass == 1 ? kRhythm : (kOctaveUp | kSequence));
        if (pass == 2) {
            a.melody(dance, Second, rec, second, "1302", kVibrato);
            // The guitar plays the tune along, an octave under, on the other side.
            a.doubled(dance, Recorder, Double, gtr, -12, 90, 200);
        }

        if (pass == 1) continue;
        Section embers = a.section(pass == 2 ? 8 : 4, pass == 2 ? "4 4 1 1 4 5 1 1" : "4 4 1 1");
        a.release(embers, {Recorder, Second, Bass, PadA, PadB, PadC, Double});
        a.drums(embers, Fire, fire, kEveryFourBars, 0, 49);
        a.arpeggio(embers, Guitar, gtr, 3, "0...2...1...2...");
        a.fill(embers, Rim, rim, "........x.x.xxxx");
    }
    return finish(a);
}

}  // namespace songs::vintu
