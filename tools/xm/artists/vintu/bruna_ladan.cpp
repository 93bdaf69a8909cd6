#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The brown barn: a mixolydian hoedown with a fiddle, a banjo and a bass that walks root to fifth.
// Form: intro, verse, chorus, breakdown, verse, the same chorus, a break where banjo and fiddle trade
// bars, the chorus three times more and then a tone up, and a tag.
ComposedSong bruna_ladan() {
    Arrangement a({.file_name = "vintu-lada.xm", .title = "vintu - bruna ladan", .tonic = 7, .mode = Mode::Mixolydian,
                   .speed = 6, .bpm = 126},
                  12);
    a.gain = 2.16;
    enum { Kick, Snare, Shaker, Bass, OrganA, OrganB, OrganC, Fiddle, Banjo, Echo, Double, Spoons };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 926), 52, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, 61), 42, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, 62), 20, false);
    const int bs = a.add(library().bass("bass", 3, 9, 1.2, false, 14, 24, 63), 48, true);
    const int org = a.add(library().organ("barn organ", {1, 0.6, 0.4, 0.5, 0, 0.3, 0, 0.2}, {0, 0, 2, 40}, 64), 16, true);
    const int fid = a.add(library().lead("fiddle", 12, 0.9, false, 0.4, 3, {0, 14, 4, 30}, 65), 32, true);
    const int bj = a.add(library().pluck("banjo", 0.5, 0.6, 0.9, 66), 28, true);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, 67), 20, false);
    const int acc = a.add(library().organ("accordion", {1, 0.8, 0.5, 0.4, 0.3, 0.2}, {0, 0, 8, 20}, 68), 24, true);
    const std::vector<int> organ_ch = {OrganA, OrganB, OrganC};
    a.place(Shaker, 180);
    spread(a, organ_ch, 76);
    const int spoons = a.add(synth::knock("spoons", 2300, 0.018, 0.6, 69), 22, false);
    a.place(Banjo, 84);
    a.place(Spoons, 196);
    library().habits(a, {"hoedown in the barn"});
    a.place(Fiddle, 150);
    a.swing(2, 2);
    // The verse's hook: the third sawn twice and climbing to the fifth, answered stepping down to
    // the root; stated again, climbing higher, and brought home. The chorus hook: the fifth sawn
    // four times, up a step and back; answered down to the root.
    const Melody tune{{"2@2 2= 2@3 2@4 2@4 2@2 4@4", "2@3 2= 2@2 2@1 2@0 2@1 4@2", "2@2 2= 2@3 2@4 2@5 2@4 4@3",
                       "4@4 2@3 2@2 8@0", "6h 2-1 4-1 4r",
                       "2@4 2= 2= 2= 4@5 4@4", "2@2 2= 2@3 2@2 4@1 4@0", "2@4 2= 2= 2= 4@6 4@7"},
                      a.note_for(0, 4), a.note_for(12, 4)};
    Section first_chorus{};
    const Melody banjo_line{{"2c 2+1 2+1 2-1 2c 2+1 4h", "2h 2-1 2-1 2-1 2c 2-1 4l", "16r"}, a.note_for(-5, 4), a.note_for(9, 4)};

    Section intro = a.section(4, "1 7 4 1");
    a.arpeggio(intro, Banjo, bj, 4, "0.1.2.1.0.1.2.1.");
    a.drums(intro, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.fill(intro, Snare, snare, "............x.xx");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 b7 4 1 1 b7 2M 5" : "1 7 4 1 1 7 5 5");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(verse, Kick, kick, pass ? "x.......x.......x.......x...x..." : "x.......x.......");
            a.drums(verse, Snare, snare, "....x.......x.......x.......x.gg");
            a.drums(verse, Shaker, shaker, "xgxgxgxgxgxgxgxg");
            a.bass(verse, Bass, bs, pass ? "R...F...R...F...R.T.F.A.R...F.C." : "R...F...R...F...", 2);
            a.arpeggio(verse, Banjo, bj, 4, pass ? "0.1.2.1.0.1.2.10.1.2.3.2.1.2.1." : "0.1.2.1.0.1.2.1.");
            a.melody(verse, Fiddle, fid, tune, "01020103");
            if (pass) a.echo(verse, Fiddle, Echo, 3, 35, 0x30);
        } else {
            // The break: the banjo asks, the fiddle answers, a bar each.
            Section brk = a.section(8, "1 1 4 4 1 1 5 5");
            a.release(brk, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(brk, Kick, kick, "x.......x.......");
            a.drums(brk, Snare, snare, "....g.......x...");
            a.drums(brk, Shaker, shaker, "x.x.x.x.x.x.x.x.");
            a.bass(brk, Bass, bs, "R...F...R...F.A.", 2);
            a.melody(brk, Banjo, bj, banjo_line, "0212", kPlain);
            a.melody(brk, Fiddle, fid, tune, ".1.3.4.1", kSlides | kVibrato);
            a.fill(brk, Snare, snare, "x.x.x.x.xxxxrrXX");
        }

        if (pass == 1) {
            a.again(first_chorus);
        } else {
            if (pass == 2) {
                a.again(first_chorus);
                a.again(first_chorus);
                a.again(first_chorus);
            }
            Section chorus = a.section(8, pass == 2 ? "4 1 4 5 4 1 2M 5" : "4 1 4 5 4 1 5 1");
            a.release(chorus, {Echo});
            if (pass == 2) a.modulate(chorus, 2);
            a.drums(chorus, Kick, kick, "x.....x.x.......");
            a.drums(chorus, Snare, snare, "....x.......x.xg");
            a.drums(chorus, Shaker, shaker, "xxxxxxxxxxxxxxxxxgxgxgxgxgxgxxxx");
            a.drums(chorus, Spoons, spoons, "..x...x...x..xx.");
            a.hit(a.row_of(chorus), Shaker, crash);
            a.bass(chorus, Bass, bs, "R...F...O...F.A.", 2);
            a.pads(chorus, organ_ch, org, 4, "..x-..x-..x-..x-");
            a.arpeggio(chorus, Banjo, bj, 4, "0120120120120120");
            a.melody(chorus, Fiddle, fid, tune, "56575657", kVibrato | kSlides);
            a.echo(chorus, Fiddle, Echo, 3, 35, 0xD0);
            if (pass == 2) a.doubled(chorus, Fiddle, Double, acc, -12, 80, 64);
            if (pass == 0) first_chorus = chorus;
        }

        if (pass < 2) {
            Section breakdown = a.section(4, pass ? "5 5 5 5M7" : "4 4 1 1");
            a.release(breakdown, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(breakdown, Kick, kick, "x.......x.......");
            a.bass(breakdown, Bass, bs, "R.R.F.F.R.R.F.F.", 2);
            a.arpeggio(breakdown, Banjo, bj, 4, "0.1.2.3.2.1.0.1.");
            a.fill(breakdown, Snare, snare, "x.x.x.x.xxxxrrXX");
        }
    }
    Section tag = a.section(6, "1 b7 4 1 4 1");
    a.release(tag, {Fiddle, OrganA, OrganB, OrganC, Echo, Double});
    a.arpeggio(tag, Banjo, bj, 4, "0.1.2.1.0.1.2.1.");
    a.drums(tag, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.bass(tag, Bass, bs, "R.......R.......", 2);
    a.shape(tag, {Banjo, Shaker, Bass}, 100, 50);
    a.fill(tag, Snare, snare, "........x.x.xxxx");
    return finish(a);
}

}  // namespace songs::vintu
