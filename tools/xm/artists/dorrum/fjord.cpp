#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// The fjord: wide and slow; half-time drums, long pads, wind over the water, a distant flute.
// Form: intro, verse, the open water, a calm, verse and the same open water, the northern lights (slower,
// drums away, bells and two flutes over the wind), the open water a last time, the calm.
ComposedSong fjord() {
    Arrangement a({.file_name = "dorrum-fjord.xm", .title = "dorrum - fjord", .tonic = 10, .mode = Mode::Major,
                   .speed = 6, .bpm = 78},
                  12);
    a.gain = 1.94;
    enum { Kick, Snare, Hat, Wind, Bass, PadA, PadB, PadC, Flute, Bells, Echo, Second };
    const int kick = a.add(library().drum("deep kick", synth::Drum::Kick, 915), 60, false);
    const int snare = a.add(library().drum("far snare", synth::Drum::Snare, 101), 40, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, 102), 16, false);
    const int wnd = a.add(synth::wind("wind", 0.9, 103), 18, false);
    const int bs = a.add(library().bass("deep bass", 1.8, 3, 2.0, false, 80, 50, 104), 48, true);
    const int pd = a.add(library().pad("fjord pad", 6, 1.1, 0.9, 70, 105), 19, true);
    const int fl = a.add(library().lead("flute", 2, 2.2, false, 0.6, 10, {0, 50, 3, 16}, 106), 32, true);
    const int bl = a.add(library().bell("bells", {1, 0.15, 0.15, 0.05}, 0.4, 120, 107), 22, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 90);
    a.place(Hat, 176);
    a.wander(Bells, 150, 232, 10);
    a.place(Wind, 100);
    a.place(Second, 70);
    library().habits(a, {"mist on the water"});
    // The open water's hook: the fifth twice, a step up and back; answered falling to the third.
    // The verse's: the third, a turn round it and up to the fifth, answered from the fifth down;
    // stated twice more, and the last time it opens onto the fourth.
    const Melody tune{{"6@2 2@1 4@2 4@4", "8@4 4@3 4@1", "6@2 2@1 4@2 4@5", "16@3", "6c 2-1 8-1",
                       "4@4 4= 4@5 4@4", "8@2 4@1 4@0", "4@4 4= 4@5 4@7", "8@4 8@1"},
                      a.note_for(2, 5), a.note_for(14, 5)};
    Section first_open{};
    const Melody second{{"16c", "8c 8+1", "8h 4-1 4-1", "16l"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 5 6 4");
    a.drums(intro, Wind, wnd, kEveryFourBars, 0, 37);
    a.fade_in(a.row_of(intro), Wind, 48, a.volume_of(wnd));
    for (int k = 0; k < 16; ++k) a.effect(a.row_of(intro) + 16 + k, Wind, xm::fx::kPortaUp, 0x01);
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 25, 100);

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 5 6 4 1 5 2m7 5s" : "1 5 6 4");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Flute, Echo, Second});
            a.drums(verse, Kick, kick, pass ? "x.........x.....x.........x..x.." : "x.........x.....");
            a.drums(verse, Snare, snare, "........x...............x.....g.");
            a.drums(verse, Hat, hat, pass ? "x.h.x.h.x.h.x.h." : "x...x...x...x...");
            a.bass(verse, Bass, bs, pass ? "R.......R...A..." : "R...............", 1);
            a.pads(verse, pads, pd, 4, ".");
            a.melody(verse, Flute, fl, tune, "01020103", pass ? (kVibrato | kSlides | kPickup) : kVibrato);
            if (pass) a.echo(verse, Flute, Echo, 6, 35, 0xD8);
            a.arpeggio(verse, Bells, bl, 5, pass ? "0...1...2...4..." : "0.......2.......");
        } else {
            // The northern lights: no drums, the wind rising and falling, two flutes over bells.
            Section lights = a.section(8, "4 4 1 1 6 6 b7 5s");
            a.tempo(lights, 0, 0, 66);
            a.release(lights, {Flute, Echo, Bass});
            a.drums(lights, Wind, wnd, kEveryFourBars, 0, 37);
            for (int k = 0; k < 32; ++k) a.effect(a.row_of(lights) + 16 + k, Wind, k < 16 ? xm::fx::kPortaUp : xm::fx::kPortaDown, 0x01);
            a.pads(lights, pads, pd, 4, "x...............");
            a.arpeggio(lights, Bells, bl, 5, "0..1..2..3..4..3..2..1..0.......");
            a.melody(lights, Flute, fl, tune, "3...1...", kVibrato | kSlides);
            a.melody(lights, Second, fl, second, ".0.1.2.3", kVibrato);
            a.shape(lights, pads, 70, 110);
            a.fill(lights, Snare, snare, "........g.g.x.xx");
        }

        // The open water, the chorus: written once, played again note for note, and last on new
        // chords with the second flute.
        if (pass == 1) {
            a.again(first_open);
        } else {
            Section open = a.section(8, pass == 2 ? "4 1 5 6 4 1 2M 5" : "4 1 5 6 4 1 5 5");
            if (pass == 0) first_open = open;
            a.release(open, {Second});
            a.drums(open, Kick, kick, "x.........x.x...");
            a.drums(open, Snare, snare, "........x.......");
            a.drums(open, Hat, hat, "xhxhxhxhxhxhxhxhxhxhxhxhxhxhxxxh");
            a.bass(open, Bass, bs, "R.......R...A...", 1);
            a.pads(open, pads, pd, 4, ".");
            a.melody(open, Flute, fl, tune, "56575658", kVibrato);
            a.echo(open, Flute, Echo, 6, 35, 0xD8);
            a.arpeggio(open, Bells, bl, 5, "0..1..2..3..4...");
            if (pass == 2) a.melody(open, Second, fl, second, "0213", kVibrato);
            a.fill(open, Snare, snare, "........x..xrrrr");
        }

        if (pass == 1) continue;
        Section water = a.section(4, "6 4 1 1");
        a.release(water, {Flute, Bass, Echo, Second});
        a.pads(water, pads, pd, 4, ".");
        a.arpeggio(water, Bells, bl, 5, "0.......1.......");
    }
    return finish(a);
}

}  // namespace songs::dorrum
