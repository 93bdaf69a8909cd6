#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Miss Echo: a dub in G minor; offbeat chords and a melodica that answers itself from both sides,
// its echoes trailing off left, right and far away.
// Form: intro, verse, dub, verse, dub, the version (everything but the echoes drops out in turn),
// the verse on new chords, the first verse and the dub again, and out on the echoes.
ComposedSong miss_echo() {
    Arrangement a({.file_name = "dorrum-echo.xm", .title = "dorrum - miss echo", .tonic = 7, .mode = Mode::Minor,
                   .speed = 6, .bpm = 100},
                  16);
    a.gain = 2.26;
    enum { Kick, Rim, Hat, Bass, SkankA, SkankB, SkankC, Melodica, EchoL, EchoR, EchoFar, Shaker, RimEcho, SkankEcho, Siren,
           SirenEcho };
    const int kick = a.add(library().drum("dub kick", synth::Drum::Kick, 936), 52, false);
    const int rim = a.add(synth::knock("rim", 1900, 0.01, 0.6, 51), 30, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, 52), 34, false);
    // A round bass with a growl in its attack and enough upper partials to be heard, let go
    // between its notes.
    const int bs = a.add(library().bass("dub bass", 2.8, 9, 1.6, false, 24, 34, 53), 46, true);
    // The skank: a guitar chopped short on the offbeat, its pick and muted strings in the attack.
    const int sk = a.add(library().pluck("skank guitar", 0.3, 0.9, 0.85, 59), 30, true);
    const int mel = a.add(library().lead("melodica", 7, 1.2, true, 0.25, 2, {0, 20, 2, 26}, 59), 34, true);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, 56), 26, false);
    // The dub siren: a plain tone with a fast wobble that rises as it sounds; not in the key.
    const int siren = a.add(library().lead("siren", 1.5, 2.5, false, 0, 2, {0, 0, 8, 44}, 57), 20, false);
    const std::vector<int> skank = {SkankA, SkankB, SkankC};
    a.place(Hat, 190);
    a.place(Shaker, 66);
    a.place(Rim, 110);
    spread(a, skank, 64);
    a.place(RimEcho, 24);
    a.place(SkankEcho, 226);
    a.place(Siren, 90);
    a.swing(1, 1);
    // A siren call: struck at row, rising for rows, released.
    auto siren_call = [&](int row, int rows) {
        a.hit(row, Siren, siren, a.note_for(7, 5));
        for (int k = 1; k < rows; ++k) a.effect(row + k, Siren, xm::fx::kPortaUp, k < rows / 2 ? 0x06 : 0x02);
        a.cell(row + rows, Siren) = {xm::kKeyOff, 0, 0, 0, 0};
    };
    library().habits(a, {"echo... echo... echo"});
    // The hook: the fifth twice, a step down and back, twice; answered falling to the tonic.
    const Melody tune{{"2c 2+1 4+1 6-1 2r", "4h 2-1 2-1 4-1 4r", "3c 3+1 2+1 4+2 4r", "10c 6r", "2c 2-1 2-1 2-1 8c",
                       "2@4 2= 4@3 2@4 2= 4r", "2@2 2= 4@1 8@0", "2@4 2= 4@5 2@4 2@3 4r", "4@2 4@1 8@-1"},
                      a.note_for(-2, 4), a.note_for(10, 4)};
    auto dub_echoes = [&](const Section& s, int from, bool wide) {
        a.echo(s, from, EchoL, 3, 50, 0x20);
        a.echo(s, from, EchoR, 6, 34, 0xE0);
        if (wide) a.echo(s, from, EchoFar, 9, 22, 0x50);
    };

    Section intro = a.section(4, "1 1 4 4");
    a.drums(intro, Rim, rim, "....x.......x...");
    a.pads(intro, skank, sk, 4, "....x-......x-..");
    a.echo(intro, SkankB, SkankEcho, 3, 40, 226);
    a.bass(intro, Bass, bs, "R.........R.....", 1);
    a.shape(intro, {Bass}, 30, 100);

    Section first_verse{}, first_dub{};
    for (int pass = 0; pass < 3; ++pass) {
        // The verse and the dub are written once and come back note for note; the last verse
        // turns to new chords.
        if (pass == 1) {
            a.again(first_verse);
        } else {
            Section verse = a.section(8, pass == 2 ? "1 1 4 4 1 1 6 5M" : "1 1 4 4 1 1 7 7");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Melodica});
            a.drums(verse, Kick, kick, pass ? "x.......x.......": "........x.......");
            a.drums(verse, Rim, rim, "....x.......x.......x.......x..g");
            a.drums(verse, Hat, hat, "..x...xs..x...xs");
            a.drums(verse, Shaker, shaker, "gggxgggxgggxgggx");
            a.pads(verse, skank, sk, 4, "....x-......x-..");
            a.bass(verse, Bass, bs, pass ? "R..R..-.F.O.R..-R..R....F.O.A.C." : "R..R..-.F.O.R..-", 1);
            a.melody(verse, Melodica, mel, tune, "56575658", pass == 0 ? kPlain : kVibrato);
            dub_echoes(verse, Melodica, pass > 0);
            if (pass == 0) first_verse = verse;
        }

        if (pass == 2) break;
        if (pass == 1) {
            a.again(first_dub);
        } else {
            Section dub = a.section(8, "6 7 1 1 6 7 4m 5M");
            first_dub = dub;
            a.release(dub, {Melodica});
            a.drums(dub, Kick, kick, "x.......x.......");
            a.drums(dub, Rim, rim, "....x..f....x...");
            a.echo(dub, Rim, RimEcho, 3, 45, 24);
            a.drums(dub, Hat, hat, "x.x.x.x.x.x.x.x.");
            a.pads(dub, skank, sk, 4, "..x-..x-..x-..x-");
            a.echo(dub, SkankB, SkankEcho, 3, 40, 226);
            a.bass(dub, Bass, bs, "R.....R.O...R.A.", 1);
            a.melody(dub, Melodica, mel, tune, ".3.4.3.2", kSlides);
            dub_echoes(dub, Melodica, true);
            siren_call(a.row_of(dub, 3) + 8, 8);
            a.echo(dub, Siren, SirenEcho, 4, 45, 200);
            a.fill(dub, Rim, rim, "x...x...x.x.rrrr");
        }

        if (pass == 1) {
            // The version: the band drops out part by part and the echoes carry on alone.
            Section version = a.section(8, "1 1 4 4 6 6 7 7");
            a.release(version, {Melodica, SkankA, SkankB, SkankC});
            a.drums(version, Kick, kick, "x.......x.......x...............x.......x.......................");
            a.drums(version, Rim, rim, "....x.......x.......................x...........x.......x..x.x.x");
            a.echo(version, Rim, RimEcho, 3, 50, 24);
            a.bass(version, Bass, bs, "R..R..-.F.O.R..-R.......-.......R..R..-.F.O.R..-..........R.A.C.", 1);
            a.pads(version, skank, sk, 4, "....x-..........................x-..........x-..................");
            a.echo(version, SkankB, SkankEcho, 3, 45, 226);
            a.melody(version, Melodica, mel, tune, "3...4..1", kVibrato);
            dub_echoes(version, Melodica, true);
            siren_call(a.row_of(version, 2), 12);
            siren_call(a.row_of(version, 6) + 8, 12);
            a.echo(version, Siren, SirenEcho, 4, 45, 200);
        }
    }

    a.again(first_verse);
    a.again(first_dub);

    Section out = a.section(8, "1 1 4 4 1 1 1 1");
    a.release(out, {Melodica, SkankA, SkankB, SkankC});
    a.drums(out, Kick, kick, "x.......x.......");
    a.drums(out, Rim, rim, "....x.......x...");
    a.echo(out, Rim, RimEcho, 3, 50, 24);
    a.pads(out, skank, sk, 4, "....x-......x-..");
    a.bass(out, Bass, bs, "R..R..-.F.O.R..-", 1);
    a.melody(out, Melodica, mel, tune, "3...3...", kVibrato);
    dub_echoes(out, Melodica, true);
    a.shape(out, {Kick, Rim, Bass, SkankA, SkankB, SkankC}, 100, 40);
    return finish(a);
}

}  // namespace songs::dorrum
