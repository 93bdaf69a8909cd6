#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Nightrun: fast, driving, F# minor; a pulsing octave bass and a saw lead with its echo.
// Form: a building intro, run, climb, breath, run and climb again, a half-time breakdown that
// builds back up, the climb four times, and the breath it loops from. The climb is the chorus: its
// two-bar hook, stated, answered and restated, comes back note for note each time.
ComposedSong nightrun() {
    Arrangement a({.file_name = "dorrum-nightrun.xm", .title = "dorrum - nightrun", .tonic = 6, .mode = Mode::Minor,
                   .speed = 6, .bpm = 154},
                  12);
    a.gain = 1.07;
    enum { Kick, Snare, Hat, Bass, PadA, PadB, PadC, Arp, Lead, Echo, Arp2, Double };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 911), 58, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, 121), 44, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, 122), 20, false);
    const int open_hat = a.add(library().drum("open hat", synth::Drum::OpenHat, 123), 16, false);
    const int bs = a.add(library().bass("pulse bass", 7, 18, 1.0, false, 8, 28, 124), 32, true);
    const int pd = a.add(library().pad("night pad", 8, 1.0, 0.8, 20, 125), 16, true);
    const int arp = a.add(library().pluck("arp", 0.35, 0.7, 1.0, 126), 24, true);
    const int ld = a.add(library().lead("saw lead", 14, 1.0, false, 0, 2, {0, 20, 4, 28}, 127), 30, true);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, 128), 20, false);
    const int sq = a.add(library().lead("square lead", 6, 1.0, true, 0, 2, {0, 16, 3, 30}, 129), 26, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 80);
    a.place(Hat, 184);
    a.wander(Arp, 40, 120, 8);
    a.place(Arp2, 200);
    library().habits(a, {"for night owls"});
    // The run's riff: round the fifth and back, answered climbing to the octave; stated again, and
    // the last time it holds the fifth.
    const Melody tune{{"2@4 2@2 2@4 2@5 2@4 2@2 4@4", "2@5 2@4 2@2 2@4 2@5 2@6 4@7", "4@4 2@3 2@2 8@1", "4@4 4@6 8@4",
                       "16c"},
                      a.note_for(-2, 4), a.note_for(10, 4)};
    // The hook: three quick repeats, a step up and back, falling to the third; answered by the
    // third repeated and a fall to the tonic.
    const Melody hook{{"2@4 2= 2= 2@5 4@4 4@2", "2@2 2= 2@1 2@2 8@0", "2@2 2= 2@3 2@4 8@4", "4@2 4@1 8@0"},
                      a.note_for(-2, 4), a.note_for(10, 4)};
    Section climb{};

    Section intro = a.section(8, "1 6 7 5");
    a.arpeggio(intro, Arp, arp, 4, "0120120120120120");
    a.shape(intro, {Arp}, 40, 100);
    a.drums(intro, Kick, kick, "................................x...x...x...x...x...x...x...x...");
    a.drums(intro, Hat, hat, "..................................................x...x...x.x.x.x.");
    a.bass(intro, Bass, bs, "R.R.R.R.R.R.R.R.", 2);
    a.shape(intro, {Bass}, 30, 100);
    a.fill(intro, Snare, snare, "x...x...x.x.xrrr");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section run = a.section(8, pass ? "1 6 7 5 1 6 4m 5M" : "1 6 7 5");
            if (pass == 0) a.restart_at(run);
            a.release(run, {Lead, Echo});
            a.drums(run, Kick, kick, "x...x...x...x...");
            a.drums(run, Snare, snare, pass ? "....x.......x.......x.......x..g" : "....x.......x...");
            a.drums(run, Hat, hat, pass ? "xhxhoh.hxhxhoh.hxhxhoh.hxhxhohxh" : "xhxhoh.hxhxhoh.h", open_hat);
            a.hit(a.row_of(run), Hat, crash);
            a.bass(run, Bass, bs, pass ? "RORORORORORORORORORORORORORORAC." : "RORORORORORORORO", 1);
            a.pads(run, pads, pd, 4, ".");
            a.arpeggio(run, Arp, arp, 4, "0120120120120120");
            if (pass) a.arpeggio(run, Arp2, arp, 5, "..2...1...2...0.");
            a.melody(run, Lead, ld, tune, "01020103", pass ? kVibrato : kPlain);
            a.echo(run, Lead, Echo, 3, 45, 0xD8);
        } else {
            // The breakdown: drums away, the pads and the lead alone, then the snare builds back.
            Section down = a.section(8, "6 7 1 1 6 7 5 5M7");
            a.tempo(down, 0, 12, 0);
            a.tempo(down, 4, 6, 0);
            a.release(down, {Lead, Echo, Bass, Arp});
            a.pads(down, pads, pd, 4, "x...............");
            a.melody(down, Lead, ld, tune, "4...3...", kVibrato | kSlides);
            a.echo(down, Lead, Echo, 6, 40, 0x28);
            a.arpeggio(down, Arp2, arp, 5, "................................0.1.2.1.0.1.2.1.0123012301230123");
            a.drums(down, Snare, snare, "................................x.......x.......x...x...x.x.x.x.");
            a.shape(down, {Snare, Arp2}, 40, 110);
            a.fill(down, Snare, snare, "x.x.xxxxrrrrrrrr");
        }

        if (pass == 0) {
            climb = a.section(8, "6 7 1 1 6 7 5 5");
            a.drums(climb, Kick, kick, "x...x...x...x...");
            a.drums(climb, Snare, snare, "....x.......x..p");
            a.drums(climb, Hat, hat, "xhxxxhxxxhxxxhxxxhxhxhxhxhxhxxxx");
            a.hit(a.row_of(climb), Hat, crash);
            a.bass(climb, Bass, bs, "ROROROROROROROAC", 1);
            a.pads(climb, pads, pd, 4, ".");
            a.arpeggio(climb, Arp, arp, 5, "0123012301230123");
            a.arpeggio(climb, Arp2, arp, 5, "3...2...1...0...");
            a.melody(climb, Lead, ld, hook, "01020103", kSlides | kVibrato);
            a.echo(climb, Lead, Echo, 3, 45, 0x28);
            a.doubled(climb, Lead, Double, sq, -12, 70, 64);
            a.fill(climb, Snare, snare, "x.x.x.x.xxxxrrrr");
        } else {
            a.again(climb);
            if (pass == 2) {
                a.again(climb);
                a.again(climb);
                a.again(climb);
            }
        }

        if (pass == 1) continue;
        Section breath = a.section(6, "6 6 7 7 6 7");
        a.release(breath, {Lead, Echo, Bass, Arp2, Double});
        a.pads(breath, pads, pd, 4, ".");
        a.arpeggio(breath, Arp, arp, 4, "0.1.2.1.0.1.2.1.");
        a.drums(breath, Hat, hat, "..x...x...x...x.");
        a.fill(breath, Kick, kick, "x...x...x.x.xxxx");
    }
    return finish(a);
}

}  // namespace songs::dorrum
