#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The white stone: slow, bright lydian; bells and a breathy flute high over a soft pad.
// Form: intro, verse twice (the second with a harp line), chorus, a bridge on a borrowed chord
// without the shaker, the chorus twice note for note, the verse answered in sequence, a long outro.
ComposedSong vita_stenen() {
    Arrangement a({.file_name = "vintu-kraka.xm", .title = "vintu - vita stenen", .tonic = 5, .mode = Mode::Lydian,
                   .speed = 6, .bpm = 92},
                  12);
    a.gain = 1.96;
    enum { Kick, Rim, Shaker, Bass, PadA, PadB, PadC, Bell, Flute, Pluck, Echo, Tom };
    const int kick = a.add(library().drum("soft kick", synth::Drum::Kick, 917), 52, false);
    const int rim = a.add(synth::knock("rim", 1650, 0.012, 0.4, 21), 26, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, 22), 18, false);
    const int bs = a.add(library().bass("round bass", 2.5, 5, 2.0, false, 30, 36, 23), 46, true);
    const int pd = a.add(library().pad("glass pad", 7, 1.6, 0.6, 40, 24), 17, true);
    const int bl = a.add(library().bell("bell", {1, 0.3, 0.1, 0.05}, 0.5, 90, 25), 26, true);
    const int fl = a.add(library().lead("flute", 3, 1.8, false, 0.5, 6, {0, 40, 2, 20}, 26), 36, true);
    const int pk = a.add(library().pluck("harp", 0.9, 0.3, 0.6, 27), 28, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    a.place(Rim, 100);
    a.place(Shaker, 184);
    spread(a, pads);
    a.wander(Bell, 150, 224, 6);
    a.wander(Pluck, 36, 110, 8);
    a.swing(1, 2);
    const int tom = a.add(synth::knock("low tom", 150, 0.22, 0.15, 28), 34, false);
    a.place(Tom, 150);
    library().habits(a, {"a stone by the lake"});
    // The verse's hook: the third falling to the root, answered from the raised fourth up to the
    // sixth; stated again and closed on the second. The chorus hook: the fifth three times and the
    // raised fourth under it; answered round the third.
    const Melody tune{{"6@2 2@1 8@0", "4@3 4@1 8@5", "4@4 2@3 2@2 8@1", "8@2 8@5", "16@4",
                       "2@4 2= 4= 2@5 2@4 4@3", "2@2 2= 4@1 4@2 4@0"},
                      a.note_for(0, 5), a.note_for(12, 5)};
    Section chorus{};
    const Melody harp_line{{"4c 4+1 4+1 4-1", "8h 8-1", "2c 2+1 2+1 2+1 8h", "16c"}, a.note_for(-5, 3), a.note_for(9, 3)};

    Section intro = a.section(4, "1 2 1 2");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 30, 100);
    a.arpeggio(intro, Bell, bl, 5, "0...2...4...3...");

    Section verse = a.section(8, "1 2 6 5 1 2 6 2");
    a.restart_at(verse);
    a.release(verse, {Flute, Pluck});
    a.pads(verse, pads, pd, 4, ".");
    a.bass(verse, Bass, bs, "R.......R...F...", 2);
    a.drums(verse, Kick, kick, "x.........x.....");
    a.drums(verse, Rim, rim, "....x.......x..g....x.......x...");
    a.drums(verse, Shaker, shaker, "hghghghghghghghg");
    a.arpeggio(verse, Bell, bl, 5, "0.......2.......");
    a.melody(verse, Flute, fl, tune, "01020132");

    Section verse_b = a.section(8, "1 2 6 5 1 2 4 5s");
    a.pads(verse_b, pads, pd, 4, ".");
    a.bass(verse_b, Bass, bs, "R.......R.A.F...", 2);
    a.drums(verse_b, Kick, kick, "x.........x.....x.........x..x..");
    a.drums(verse_b, Rim, rim, "....x.......x..g....x..g....x.gg");
    a.drums(verse_b, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.melody(verse_b, Pluck, pk, harp_line, "0123", kPickup);
    a.melody(verse_b, Flute, fl, tune, "01020134", kVibrato);
    a.echo(verse_b, Flute, Echo, 3, 40, 0xD0);

    // The chorus, written once and played twice; between them a bridge on a borrowed chord, the
    // shaker silent.
    chorus = a.section(8, "6 3 2 5");
    a.release(chorus, {Bell});
    a.pads(chorus, pads, pd, 4, ".");
    a.bass(chorus, Bass, bs, "R.....R...R.F.A.", 2);
    a.drums(chorus, Kick, kick, "x.........x..x..");
    a.drums(chorus, Rim, rim, "....x.......x...");
    a.drums(chorus, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.arpeggio(chorus, Pluck, pk, 4, "0.1.2.3.4.3.2.1.4.3.2.1.0.1.2.3.");
    a.melody(chorus, Flute, fl, tune, "5656", kVibrato | kSlides);
    a.echo(chorus, Flute, Echo, 6, 35, 0x30);
    a.fill(chorus, Tom, tom, "........x..x.xxx");

    Section bridge = a.section(4, "b7 b7 1 1");
    a.release(bridge, {Flute, Pluck, Bass, Echo});
    a.pads(bridge, pads, pd, 4, "x...............");
    a.arpeggio(bridge, Bell, bl, 5, "0..1..2..3..4...");
    a.arpeggio(bridge, Pluck, pk, 3, "0.......2.......");
    a.drums(bridge, Tom, tom, "x.......x.....g.");
    a.fill(bridge, Rim, rim, "........g.g.h.hx");
    a.again(chorus);

    a.again(chorus);
    a.again(chorus);

    Section verse_c = a.section(8, "1 2 6 5 4 2 5s 1");
    a.release(verse_c, {Bell, Echo, Pluck});
    a.pads(verse_c, pads, pd, 4, ".");
    a.bass(verse_c, Bass, bs, "R.......R..RF...", 2);
    a.drums(verse_c, Kick, kick, "x.........x.....");
    a.drums(verse_c, Rim, rim, "....x.......x..g");
    a.drums(verse_c, Shaker, shaker, "hghghghghghghghg");
    a.arpeggio(verse_c, Pluck, pk, 4, "0...1...2...1...");
    a.melody(verse_c, Flute, fl, tune, "01020132", kVibrato | kSequence | kPickup);

    Section outro = a.section(8, "1 2 1 2 4 2 1 1");
    a.release(outro, {Flute, Pluck, Bass});
    a.pads(outro, pads, pd, 4, ".");
    a.arpeggio(outro, Bell, bl, 5, "0...2...4...3...");
    a.melody(outro, Pluck, pk, harp_line, "1.3.", kInvert);
    a.drums(outro, Shaker, shaker, "g...g...g...g...");
    a.shape(outro, {Bell, Pluck, Shaker}, 100, 70);
    return finish(a);
}

}  // namespace songs::vintu
