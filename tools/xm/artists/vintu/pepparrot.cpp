#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Horseradish: hot and quick, phrygian, with tracker arpeggios and a biting square lead.
// Form: intro, then three rounds of verse and the same hot chorus, the third round's verse a chip solo, with
// a cool-down between the rounds; the last round plays the chorus three times.
ComposedSong pepparrot() {
    Arrangement a({.file_name = "vintu-vinter1.xm", .title = "vintu - pepparrot", .tonic = 4, .mode = Mode::Phrygian,
                   .speed = 5, .bpm = 116},
                  10);
    a.gain = 1.09;
    enum { Kick, Clap, Hat, Block, Bass, Chip, Lead, Echo, Stab, Solo };
    const int kick = a.add(library().drum("tight kick", synth::Drum::Kick, 922), 58, false);
    const int clap = a.add(library().drum("clap", synth::Drum::Clap, 81), 42, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, 82), 22, false);
    const int blk = a.add(synth::knock("woodblock", 880, 0.02, 0.2, 83), 26, false);
    const int bs = a.add(library().bass("pluck bass", 6, 16, 1.0, true, 10, 16, 84), 36, true);
    const int chip = a.add(library().organ("chip", {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11}, {}, 85), 20, true);
    const int ld = a.add(library().lead("square", 10, 1.0, true, 0, 1, {1, 0, 3, 36}, 86), 30, true);
    const int stab = a.add(library().pluck("stab", 0.3, 0.8, 1.0, 87), 26, true);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, 88), 20, false);
    a.place(Hat, 196);
    a.place(Block, 48);
    a.place(Chip, 56);
    a.wander(Stab, 150, 232, 4);
    a.place(Solo, 60);
    // The square stands left of centre; its echoes answer from the right, in the chorus from far left.
    a.place(Lead, 96);
    a.swing(1, 1);
    library().habits(a, {"hot hot hot!"});
    // The motif: the tonic twice, the flat second and back, then a leap that changes each time.
    const Melody tune{{"2@0 2= 2@1 2@0 4r 4@4", "2@0 2= 2@1 2@0 4r 4@3", "2@4 2= 2@5 2@4 4r 4@1", "4@1 4@0 8r",
                       "2c 2-1 2c 2+1 8r"},
                      a.note_for(0, 4), a.note_for(11, 4)};
    Section hot{};

    Section intro = a.section(4, "1 2 1 7");
    a.chip_chord(intro, Chip, chip, 4, "x.....-.x.....-.");
    a.drums(intro, Block, blk, "x..x..x...x..x..");
    a.fill(intro, Clap, clap, "........x.x.xxxx");

    for (int pass = 0; pass < 3; ++pass) {
        Section verse = a.section(8, pass == 2 ? "1 2 1 7 4m 2 5s 5M" : "1 2 1 7");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Lead, Echo, Stab, Solo});
        a.drums(verse, Kick, kick, pass ? "x..x..x...x..x..x..x..x...x.xx.." : "x..x..x...x..x..");
        a.drums(verse, Clap, clap, "....x.......x.......x.......x..x");
        // The hats open up from round to round: eighths, then sixteenths, then room for the solo.
        a.drums(verse, Hat, hat, pass == 0 ? "x.c.x.c.x.c.x.ccx.c.x.c.x.c.xcxc" : pass == 1 ? "xcxcxcxcxcxcxcxcxxcxxxcxxcxcxxxc" : "x...x.c.x...x.c.x...x.c.x.c.xcxc");
        a.drums(verse, Block, blk, pass ? "..x.....x.x.....": "................");
        a.bass(verse, Bass, bs, "R.RO.R.RF.R.RO.A", 2);
        a.chip_chord(verse, Chip, chip, 4, "x.....-.x.....-.");
        if (pass < 2) {
            a.melody(verse, Lead, ld, tune, "01010123", pass ? kVibrato : kPlain);
            a.echo(verse, Lead, Echo, 3, 45, 0xE0);
        } else {
            // The solo: the chip takes the tune a bar at a time, the square answers in sequence.
            a.melody(verse, Solo, chip, tune, "0.2.4.3.", kSlides);
            a.melody(verse, Lead, ld, tune, ".1.1.2.0", kRhythm);
            a.echo(verse, Lead, Echo, 3, 45, 0xE0);
        }

        if (pass == 0) {
            hot = a.section(8, "4 2 1 1 4 2 7 7");
            a.release(hot, {Chip, Solo});
            a.drums(hot, Kick, kick, "x...x...x...x...");
            a.drums(hot, Clap, clap, "....x.......x..x");
            a.drums(hot, Hat, hat, "xxcxxxcxxxcxxxcxxxcxxxcxxxcxxxxx");
            a.hit(a.row_of(hot), Hat, crash);
            a.bass(hot, Bass, bs, "R.R.R.R.O.O.R.R.R.RO.R.RO.O.R.AC", 2);
            a.arpeggio(hot, Stab, stab, 5, "0.-.1.-.2.-.1.-.0.1.2.-.4.3.2.-.");
            a.melody(hot, Lead, ld, tune, "22232223", kSlides);
            a.echo(hot, Lead, Echo, 3, 40, 0x20);
        } else {
            a.again(hot);
            if (pass == 2) {
                a.again(hot);
                a.again(hot);
            }
        }

        Section cool = a.section(4, pass == 1 ? "1 1 2 7" : "1 1 2 2");
        a.release(cool, {Lead, Echo, Stab, Bass});
        a.chip_chord(cool, Chip, chip, 4, "x...............");
        a.drums(cool, Block, blk, pass ? "x..x..x...x.xxx." : "x..x..x...x..x..");
        a.drums(cool, Hat, hat, "..x...x...x...x.");
        a.fill(cool, Clap, clap, "x.x.x.x.xxxxrrrr");
    }
    return finish(a);
}

}  // namespace songs::vintu
