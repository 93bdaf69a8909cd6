#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Miss Echo: a dub in G minor; offbeat chords and a melodica that slides into its notes and
// answers itself from both sides, its echoes trailing off left, right and far away.
// Form: a bar of drums and the riddim, the verse (sixteen bars, one drop), the dub (the hook over
// E flat and F), the verse again with a new ending, the dub, the version (the band thins out,
// the hook in pieces over A flat and D, the siren), the dub twice, and a two-bar cadence where
// the band stops and the bass and melodica hold the tonic under the echoes.
ComposedSong miss_echo() {
    Arrangement a({.tonic = 7, .mode = Mode::Minor,
                   .speed = 6, .bpm = 100, .tuning_cents = 14},
                  16);
    a.gain = 2.3;
    enum { Kick, Rim, Hat, Bass, SkankA, SkankB, SkankC, Melodica, EchoL, EchoR, EchoFar, Shaker, RimEcho, SkankEcho, Siren,
           SirenEcho };
    // 16-bit samples, the tones at 22 kHz and the drums at 32 kHz. A dub drum machine: a long,
    // round bridged-T kick down where it is felt more than heard, a dry high rim, thin
    // square-wave hats; each sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 70, .end_hz = 44, .drop_s = 0.05, .decay_s = 0.34, .click = 0.15, .click_hz = 1400,
                .circuit = synth::KickCircuit::BridgedT};
    kit.rim = {.body_hz = 780, .body_overtone = 1.47, .body_decay_s = 0.012, .body_level = 1.3, .tail_hz = 3300,
               .tail_width = 1.2, .tail_decay_s = 0.02, .tail_level = 0.3, .crack = 0.5};
    kit.closed_hat = {.decay_s = 0.025, .pitch = 1.05, .ring = 6, .metal = 0.8, .sizzle = 0.3, .sizzle_hz = 7500,
                      .source = synth::MetalSource::Squares};
    kit.shaker = {.length_s = 0.09, .beads_hz = 6100};
    kit.dirt = 0.15;
    kit.room = 0.3;
    const int kick = a.add(library().drum("dub kick", synth::Drum::Kick, kit, 936), 52, false);
    const int rim = a.add(library().drum("rim", synth::Drum::Rim, kit, 51), 30, false);
    const int hat = a.add(library().drum("hat", synth::Drum::ClosedHat, kit, 52), 32, false);
    // A round bass with a growl in its attack and enough upper partials to be heard, let go
    // between its notes.
    const int bs = a.add(library().bass({.name = "dub bass", .brightness = 2.8, .attack_brightness = 9, .tilt = 1.6,
                                         .decay = 24, .sustain = 34, .seed = 53}),
                         46, true, -6);
    // The skank: a guitar chopped short on the offbeat, its pick and muted strings in the attack.
    const int sk = a.add(library().pluck({.name = "skank guitar", .seconds = 0.3, .damping = 0.9, .brightness = 0.85, .seed = 59}),
                         30, true, 7);
    const int mel = a.add(library().lead({.name = "melodica", .brightness = 7, .tilt = 1.2, .odd = true, .breath = 0.25,
                                          .attack = 2, .vibrato = {0, 20, 2, 26}, .seed = 59}),
                          34, true, 13);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 56), 24, false);
    // The dub siren: a plain tone with a fast wobble that rises as it sounds; not in the key.
    const int siren = a.add(library().lead({.name = "siren", .brightness = 1.5, .tilt = 2.5, .breath = 0, .attack = 2,
                                            .vibrato = {0, 0, 8, 44}, .seed = 57}),
                            20, false);
    const std::vector<int> skank = {SkankA, SkankB, SkankC};
    // Hard Amiga-style channels, the kick and the bass in the middle, the melodica just left of it.
    amiga_stereo(a, 120, {Kick, Bass});
    a.place(Melodica, 104);
    a.place(Siren, 90);
    a.swing(1, 1);
    // A siren call: struck at row, rising for rows, released.
    auto siren_call = [&](int row, int rows) {
        a.hit(row, Siren, siren, a.note_for(7, 5));
        for (int k = 1; k < rows; ++k) a.effect(row + k, Siren, xm::fx::kPortaUp, k < rows / 2 ? 0x06 : 0x02);
        a.cell(row + rows, Siren) = {xm::kKeyOff, 0, 0, 0, 0};
    };
    library().habits(a, {"echo... echo... echo"});
    auto dub_echoes = [&](const Section& s, bool wide) {
        a.echo(s, Melodica, EchoL, 3, 50, 0x10);
        a.echo(s, Melodica, EchoR, 6, 34, 0xF0);
        if (wide) a.echo(s, Melodica, EchoFar, 9, 22, 0x50);
    };

    // The verse's opening eight bars: an offbeat call round the fifth that drops to the tonic,
    // the same a fourth up over C minor sliding down, then rising to the top G and back down
    // to the D chord's A.
    const std::string verse_head =
        "2r 2D5 2D5 2D5 2C5 2D5 4Bb4 | 4G4 2G4 2A4 4Bb4 4r | 2r 2Eb5 2Eb5 2Eb5 2D5 2Eb5 4C5 | 8~G4 2A4 2Bb4 4C5 | "
        "2r 2D5 2D5 2D5 2C5 2D5 4F5 | 6~G5 2F5 4D5 4r | 4Eb5 2D5 2C5 4Bb4 4G4 | 8~A4* 4F#4 4r | "
        "2r 2D5 2D5 2D5 2C5 2D5 4Bb4 | 4G4 2G4 2A4 4Bb4 4r | 2r 2Eb5 2Eb5 2Eb5 2D5 2Eb5 4C5 | 8~G4 2A4 2Bb4 4C5 | ";
    const std::string verse_chords = "1 1 4 4 1 1 6 5M 1 1 4 4 3 7 65M 1";

    Section intro = a.section(2, "1");
    a.drums(intro, Kick, kick, "x.......x...x.x.x.......x.......");
    a.drums(intro, Rim, rim, "....x.......rrrr....x.......x..g");
    a.echo(intro, Rim, RimEcho, 3, 45, 0x18);
    a.drums(intro, Hat, hat, "..................x...xs..x...xs");
    a.bass(intro, Bass, bs, "................R..R..-.F.O.R..-", 1);
    a.pads(intro, skank, sk, 3, "....................x-......x-..");

    Section verse = a.section(16, verse_chords);
    a.restart_at(verse);
    a.release(verse, {Melodica, Siren});
    a.drums(verse, Kick, kick, "........x.......");
    a.drums(verse, Rim, rim, "........x.......................x...........x..g");
    a.drums(verse, Hat, hat, "..x...xs..x...xs");
    a.drums(verse, Shaker, shaker, "g.gxg.gxg.gxg.gx");
    a.pads(verse, skank, sk, 3, "....x-......x-..");
    a.bass(verse, Bass, bs, "R..R..-.F.O.R..-R......-..F.A.C.", 1);
    a.tune(verse, Melodica, mel, verse_head +
                                     "2r 2D5 2D5 2D5 2C5 2D5 4F5 | 8F5 2Eb5 2D5 4C5 | 4Eb5 4Bb4 4A4 4F#4 | 12G4* 4r");
    dub_echoes(verse, false);

    // The dub: the hook climbs to the top G over E flat and slides down off it, twice, and
    // answers over C minor and D.
    Section dub = a.section(8, "6 7 1 1 6 7 4 5M");
    a.release(dub, {Melodica});
    a.drums(dub, Kick, kick, "x...x...x...x...");
    a.drums(dub, Rim, rim, "....x..f....x...");
    a.echo(dub, Rim, RimEcho, 3, 45, 0x18);
    a.drums(dub, Hat, hat, "x.x.x.x.x.x.x.x.");
    a.pads(dub, skank, sk, 3, "..x-..x-..x-..x-");
    a.echo(dub, SkankB, SkankEcho, 3, 40, 0xE2);
    a.bass(dub, Bass, bs, "R.....R.O...R.A.", 1);
    a.tune(dub, Melodica, mel,
           "2r 2Bb4 2Eb5 2F5 4G5 4G5 | 4~F5 2F5 2Eb5 4C5 4r | 2r 2Bb4 2D5 2F5 4G5 4G5 | 4~F5 2F5 2D5 8r | "
           "2r 2Bb4 2Eb5 2F5 4G5 4G5 | 4~F5 2F5 2Eb5 4C5 4r | 4Eb5 4~D5 4C5 4G4 | 6A4 2Bb4 8A4*");
    dub_echoes(dub, true);
    siren_call(a.row_of(dub, 3) + 8, 8);
    a.echo(dub, Siren, SirenEcho, 4, 45, 200);
    a.fill(dub, Rim, rim, "x...x...x.x.rrrr");

    // The verse again: the same first twelve bars, a new answer that turns up to F and settles.
    Section verse2 = a.section(16, verse_chords);
    a.release(verse2, {Melodica, Siren});
    a.drums(verse2, Kick, kick, "x.......x.......");
    a.drums(verse2, Rim, rim, "........x...............x.....g.");
    a.drums(verse2, Hat, hat, "..x...xs..x...xs");
    a.drums(verse2, Shaker, shaker, "gggxgggxgggxgggx");
    a.pads(verse2, skank, sk, 3, "....x-......x-..");
    a.echo(verse2, SkankB, SkankEcho, 3, 40, 0xE2);
    a.bass(verse2, Bass, bs, "R..R..-.F.O.R..-R..R....F.O.A.C.", 1);
    a.tune(verse2, Melodica, mel, verse_head +
                                      "2r 2D5 2F5 2G5 4F5 4D5 | 6~C5 2D5 4Eb5 4C5 | 4Bb4 4G4 4A4 4F#4 | 16G4*");
    dub_echoes(verse2, true);
    a.again(dub);

    // The version: the melodica leaves its hook in pieces for the echoes over C minor, A flat
    // and D; the skank and the drums drop out in turn.
    Section version = a.section(12, "4 4 1 1 b2 b2 5M 5M 4 4 5M 5M");
    a.release(version, {Melodica, SkankA, SkankB, SkankC});
    a.drums(version, Kick, kick, "x.......x.......x...............x.......x.......................");
    a.drums(version, Rim, rim, "....x.......................x...........x.......x..x.x.x........");
    a.echo(version, Rim, RimEcho, 3, 50, 0x18);
    a.bass(version, Bass, bs, "R..R..-.F.O.R..-R.......-.......R..R..-.F.O.R..-..........R.A.C.", 1);
    a.pads(version, skank, sk, 3, "....x-..........................x-..........x-..................");
    a.echo(version, SkankB, SkankEcho, 3, 45, 0xE2);
    a.tune(version, Melodica, mel,
           "2r 2Bb4 2Eb5 2F5 4G5 4G5 | 4~F5 2F5 2Eb5 8r | 16r | 16r | 4Eb5 4C5 8~Eb5 | 16r | 12F#5* 4r | 16r | "
           "2r 2G4 2Bb4 2C5 8Eb5 | 4~D5 4C5 8r | 16A4* | 8_ 8r");
    dub_echoes(version, true);
    siren_call(a.row_of(version, 2), 12);
    siren_call(a.row_of(version, 6) + 8, 12);
    a.echo(version, Siren, SirenEcho, 4, 45, 200);
    a.fill(version, Kick, kick, "x.....x.....x.x.");
    a.again(dub);
    a.again(dub);

    // The end: the D chord with the band, then everything stops on the downbeat but the bass
    // and the melodica, holding the tonic while the echoes trail off.
    Section end = a.section(2, "5M 1");
    a.release(end, {Melodica, SkankA, SkankB, SkankC});
    a.drums(end, Kick, kick, "x...x...x...x...x...............");
    a.drums(end, Rim, rim, "....x.......x.x.X...............");
    a.drums(end, Hat, hat, "x.x.x.x.x.x.x.x.c...............");
    a.pads(end, skank, sk, 3, "..x-..x-..x-..x-x-..............");
    a.bass(end, Bass, bs, "R.....R.O...R.A.R...............", 1);
    a.tune(end, Melodica, mel, "6A4 2Bb4 4A4 4F#4 | 16G4*");
    dub_echoes(end, true);
    return finish(a);
}

}  // namespace songs::dorrum
