#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Miss Echo: a dub in G minor at speed 3, thirty-two rows a bar; a one-drop riddim, the bass two
// bars on a chord, the skank chopped on two and four, and a melodica that slides into its notes
// and answers itself from both sides, its echoes trailing off left, right and far away.
// Form: two bars of the riddim, the verse (sixteen bars), the dub (steppers, the hook over E flat
// and F), the verse again with a new ending, the dub, the version (the band thins out, the hook in
// pieces over A flat and D, the siren), the dub a last time with a new answer, and a two-bar end
// where the band stops and the bass and melodica hold the tonic under the echoes.
ComposedSong miss_echo() {
    Arrangement a({.tonic = 7, .mode = Mode::Minor,
                   .speed = 3, .bpm = 82, .beats_per_bar = 8, .tuning_cents = 14},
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
    // Hard Amiga-style channels, the kick in the middle, the bass just right of it and the
    // melodica well left, its echoes answering from the far side.
    amiga_stereo(a, 124, {Kick});
    a.place(Bass, 150);
    a.place(Melodica, 64);
    a.place(Siren, 40);
    a.swing(1, 2);
    a.vibrato(Melodica, 5, 3);
    // A siren call: struck at row, rising for rows, released.
    auto siren_call = [&](int row, int rows) {
        a.hit(row, Siren, siren, a.note_for(7, 5));
        for (int k = 1; k < rows; ++k) a.effect(row + k, Siren, xm::fx::kPortaUp, k < rows / 2 ? 0x08 : 0x03);
        a.cell(row + rows, Siren) = {xm::kKeyOff, 0, 0, 0, 0};
    };
    library().habits(a, {"echo... echo... echo"});
    auto dub_echoes = [&](const Section& s, bool wide) {
        a.echo(s, Melodica, EchoL, 6, 50, 0x10);
        a.echo(s, Melodica, EchoR, 12, 34, 0xF0);
        if (wide) a.echo(s, Melodica, EchoFar, 18, 22, 0x50);
    };
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    const std::vector<Hit> kicks = {{'k', kick}, {'q', kick, at(kick, 55)}};
    const std::vector<Hit> rims = {{'s', rim}, {'S', rim, at(rim, 125)}, {'g', rim, at(rim, 35)},
                                   {'f', rim, at(rim, 70), xm::fx::kExtended, 0xD1}, {'r', rim, at(rim, 60), xm::fx::kExtended, 0x91}};
    const std::vector<Hit> hats = {{'x', hat}, {'h', hat, at(hat, 55)}, {'c', hat, -1, xm::fx::kExtended, 0xC1}};
    const std::vector<Hit> shakes = {{'x', shaker}, {'g', shaker, at(shaker, 40)}};
    const TuneStyle held{.tail_slide = 0};
    auto times = [](const std::string& bar, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += bar;
        return out;
    };

    // Thirty-two rows a bar at speed 3: a row is a thirty-second, so the swing and the echoes fall
    // between the sixteenths. The riddim's bars: the kick and the rim together on three (the one
    // drop), hats on the offbeats, the shaker.
    const std::string kDrop = "................k...............|", kDropTurn = "................k.........k.....|";
    const std::string rDrop = "................s...............|", rDropTurn = "................s.........g...g.|";
    const std::string hOff = "....x.......x.......x.......x...|", hOffTurn = "....x...h...x.......x...h.x.x.h.|";
    const std::string shake = "g...x...g...x...g...x...g...x.g.|";
    // The skank: the chord chopped on two and four.
    auto chop = [](const std::string& v) { return "8r 2" + v + " 6r 8r 2" + v + " 6r | "; };
    const std::string Gm = "Bb3/D4/G4", Cm = "C4/Eb4/G4", Eb = "Bb3/Eb4/G4", D = "A3/D4/F#4", F = "A3/C4/F4", Bb = "Bb3/D4/F4",
                      Ab = "C4/Eb4/Ab4";
    // The bass, two bars on a chord: the root held, up to the third and fifth and walking back.
    const std::string bGm = "6G1 2r 4G1 4Bb1 6D2 2r 4C2 4Bb1 | 6G1 2r 4F1 4G1 8r 4D2 4G1 | ";
    const std::string bCm = "6C2 2r 4C2 4Eb2 6G2 2r 4F2 4Eb2 | 6C2 2r 4Bb1 4C2 8r 4G1 4C2 | ";
    const std::string bEbD = "6Eb2 2r 4Eb2 4G2 6Bb1 2r 4Bb1 4G1 | 6D2 2r 4D2 4F#2 6A1 2r 4C2 4F#1 | ";
    const std::string bBbF = "6Bb1 2r 4Bb1 4D2 6F2 2r 4D2 4Bb1 | 6F1 2r 4F1 4A1 6C2 2r 4Eb2 4F#1 | ";
    const std::string bTurn = "6Eb2 2r 4Eb2 4G2 6D2 2r 4F#2 4A1 | 6G1 2r 4G1 4Bb1 6D2 2r 4C2 4Bb1 | ";

    // The verse: an offbeat call round the fifth that drops to the tonic, the same a fourth up over
    // C minor sliding down, then rising to the top G and back down to the D chord's A.
    const std::string verse_head =
        "4r 4D5 4D5 2D5 2Eb5 4C5 4D5 6Bb4 2A4 | 8G4 4G4 2A4 2Bb4 8~C5 4Bb4 4r | 4r 4Eb5 4Eb5 2Eb5 2F5 4D5 4Eb5 6C5 2Bb4 | 16~G4* 2F4 2G4 4A4 4Bb4 4C5 | "
        "4r 4D5 4D5 2D5 2Eb5 4C5 4D5 6~F5 2F#5 | 12~G5 2F5 2G5 4F5 4D5 8r | 6Eb5 2F5 4D5 4C5 6Bb4 2A4 8G4 | 16~A4* 8F#4 8r | "
        "4r 4D5 4D5 4D5 4C5 4D5 8Bb4 | 8G4 4G4 4A4 6Bb4 2C5 4D5 4r | 4r 4Eb5 4Eb5 4Eb5 4D5 4Eb5 8C5 | 16~G4 4A4 2Bb4 2C5 4D5 4C5 | ";
    // The second time the calls come without their answers, and the echoes answer instead.
    const std::string verse_head_calls = verse_head.substr(0, verse_head.find("4r 4D5 4D5 4D5 4C5 4D5 8Bb4 | 8G4 4G4 4A4 6Bb4")) +
                                         "4r 4D5 4D5 4D5 4C5 4D5 8Bb4 | 32r | 4r 4Eb5 4Eb5 4Eb5 4D5 4Eb5 8C5 | 32r | ";
    const char* verse_chords = "1 1 4 4 1 1 6 5M 1 1 4 4 3 7 65M 1";
    const std::string verse_skank = chop(Gm) + chop(Gm) + chop(Cm) + chop(Cm) + chop(Gm) + chop(Gm) + chop(Eb) + chop(D) + chop(Gm) +
                                    chop(Gm) + chop(Cm) + chop(Cm) + chop(Bb) + chop(F) + "8r 2" + Eb + " 6r 8r 2" + D + " 6r | " + chop(Gm);
    auto verse_of = [&](const Section& s, const std::string& head, const std::string& tune_end, const std::string& kick_end) {
        a.release(s, {Melodica, Siren});
        written::beat(a, s, Kick, kicks, times(times(kDrop, 3) + kDropTurn, 3) + times(kDrop, 3) + kick_end);
        written::beat(a, s, Rim, rims, times(times(rDrop, 3) + rDropTurn, 3) + times(rDrop, 3) + "................s.......s.s.rrrr|");
        written::beat(a, s, Hat, hats, times(times(hOff, 3) + hOffTurn, 4));
        written::beat(a, s, Shaker, shakes, times(shake, 16));
        written::chords(a, s, skank, sk, verse_skank, held);
        a.tune(s, Bass, bs, bGm + bCm + bGm + bEbD + bGm + bCm + bBbF + bTurn);
        a.tune(s, Melodica, mel, head + tune_end);
        dub_echoes(s, false);
    };

    // Two bars of the riddim: the drums, the bass answering them, the skank coming in.
    Section intro = a.section(2, "1 1");
    written::beat(a, intro, Kick, kicks, "k...............k.......k...k...|k...............k...............|");
    written::beat(a, intro, Rim, rims, "........s...............rrrr....|........s.......s.......s.....g.|");
    a.echo(intro, Rim, RimEcho, 6, 45, 0x18);
    written::beat(a, intro, Hat, hats, "................................|....x.......x.......x...h.x.x.h.|");
    a.tune(intro, Bass, bs, "32r | 6G1 2r 4G1 4Bb1 6D2 2r 4C2 4Bb1");
    written::chords(a, intro, skank, sk, "32r | " + chop(Gm));

    Section verse = a.section(16, verse_chords);
    a.restart_at(verse);
    verse_of(verse, verse_head, "4r 4D5 4D5 4D5 4C5 4D5 8F5 | 16F5* 4Eb5 4D5 8C5 | 8Eb5 8Bb4 8A4 8F#4 | 24G4* 8r", kDropTurn);

    // The dub: steppers, the kick on every beat; the hook climbs to the top G over E flat and
    // slides down off it, twice, and answers over C minor and D.
    auto chop8 = [](const std::string& v) { return "4r 2" + v + " 2r 4r 2" + v + " 2r 4r 2" + v + " 2r 4r 2" + v + " 2r | "; };
    const std::string dub_hook = "4r 4Bb4 4Eb5 2F5 2F#5 8~G5 8G5 | 8~F5 4F5 4Eb5 8C5 8r | 4r 4Bb4 4D5 2F5 2F#5 8~G5 6G5 2F5 | 8~F5 4F5 4D5 16r | ";
    const std::string dub_bass = "8Eb2 4r 4Eb2 8Bb1 4C2 4D2 | 8F2 4r 4F2 8C2 4D2 4Eb2 | 8G1 4r 4G1 8D2 4F2 4D2 | 8G1 4r 4Bb1 4C2 4D2 4F2 4G2 | "
                                 "8Eb2 4r 4Eb2 8Bb1 4C2 4D2 | 8F2 4r 4F2 8C2 4D2 4Eb2 | 8C2 4r 4C2 8G1 4Bb1 4C2 | 8D2 4r 4D2 8A1 4C2 4F#1";
    const std::string kFour = "k.......k.......k.......k.......|";
    auto dub_of = [&](const Section& s, const std::string& answer, const std::string& fill) {
        a.release(s, {Melodica});
        written::beat(a, s, Kick, kicks, times(kFour, 7) + "k.......k.......k...k...k.k.k.k.|");
        written::beat(a, s, Rim, rims, times("........s.......f.......s.......|", 3) + "........s.......f.......s.....g.|" +
                                           times("........s.......f.......s.......|", 3) + fill);
        a.echo(s, Rim, RimEcho, 6, 45, 0x18);
        written::beat(a, s, Hat, hats, times("x...x...x...x...x...x...x...x.h.|", 8));
        written::chords(a, s, skank, sk, chop8(Eb) + chop8(F) + chop8(Gm) + chop8(Gm) + chop8(Eb) + chop8(F) + chop8(Cm) + chop8(D), held);
        a.echo(s, SkankB, SkankEcho, 6, 40, 0xE2);
        a.tune(s, Bass, bs, dub_bass);
        a.tune(s, Melodica, mel, dub_hook + answer);
        dub_echoes(s, true);
        siren_call(a.row_of(s, 3) + 16, 16);
        a.echo(s, Siren, SirenEcho, 8, 45, 200);
    };
    Section dub = a.section(8, "6 7 1 1 6 7 4 5M");
    dub_of(dub, "4r 4Bb4 4Eb5 4F5 8G5 8G5 | 8~F5 4F5 4Eb5 8C5 8r | 6Eb5 2F5 8~D5 6C5 2Bb4 8G4 | 12A4 2Bb4 2C5 16A4*", "s.......s.......s...s...s.s.rrrr|");

    // The verse again: the same first eight bars, then the calls alone with the echoes answering,
    // and a new answer that turns up to F and settles.
    Section verse2 = a.section(16, verse_chords);
    verse_of(verse2, verse_head_calls, "4r 4D5 4F5 4G5 8F5 8D5 | 12~C5 4D5 8Eb5 8C5 | 8Bb4 8G4 8A4 8F#4 | 32G4*", "................k.....k...k.k...|");
    a.again(dub);

    // The version: the melodica leaves its hook in pieces for the echoes over C minor, G minor, A
    // flat and D; the bass and the skank drop out in turn.
    Section version = a.section(12, "4 4 1 1 b6 b6 5M 5M 4 4 5M 5M");
    a.release(version, {Melodica, SkankA, SkankB, SkankC});
    written::beat(a, version, Kick, kicks,
                  "k...............k...............|" + times(kDrop, 3) + "k...............k...............|" + times(kDrop, 6) +
                      "k.......k.......k...k...k.k.k.k.|");
    written::beat(a, version, Rim, rims, times(rDrop, 2) + std::string(64, '.') + "|" + times(rDropTurn, 4) + std::string(64, '.') + "|" +
                                             "........s.......s.......s...s.s.|s.s.s.s.s.s.s.s.rrrrrrrr........|");
    a.echo(version, Rim, RimEcho, 6, 50, 0x18);
    a.tune(version, Bass, bs, bCm + "8G1 24r | 32r | 6Ab1 2r 4Ab1 4C2 6Eb2 2r 4Db2 4C2 | 8Ab1 24r | "
                              "6D2 2r 4D2 4F#2 6A1 2r 4C2 4F#1 | 32r | " + bCm + "6D2 2r 4D2 4F#2 6A1 2r 4C2 4F#1 | 8D2 8r 4D2 4F#2 4A2 4C3");
    written::chords(a, version, skank, sk, chop(Cm) + chop(Cm) + "64r | " + chop(Ab) + "32r | 64r | " + chop(Cm) + "32r | " + chop(D) + chop(D));
    a.echo(version, SkankB, SkankEcho, 6, 45, 0xE2);
    a.tune(version, Melodica, mel,
           "4r 4Bb4 4Eb5 4F5 8G5 8G5 | 8~F5 4F5 4Eb5 16r | 32r | 32r | 8Eb5 8C5 16~Eb5* | 32r | 24F#5* 8r | 32r | "
           "4r 4G4 4Bb4 4C5 16Eb5 | 8~D5 8C5 16r | 32A4* | 16_ 16r");
    dub_echoes(version, true);
    siren_call(a.row_of(version, 2), 24);
    siren_call(a.row_of(version, 6) + 16, 24);
    a.echo(version, Siren, SirenEcho, 8, 45, 200);

    // The dub a last time: the hook, and an answer that climbs once more before the end.
    Section dub2 = a.section(8, "6 7 1 1 6 7 4 5M");
    dub_of(dub2, "4r 4Bb4 4Eb5 4F5 8G5 4Bb5 4A5 | 8~G5 4F5 4Eb5 8D5 8r | 8Eb5 4D5 4Eb5 8~F5 8Eb5 | 12D5 4C5 16A4*",
           "s.......s.......s.s.s.s.rrrrrrrr|");

    // The end: the band on D, then everything stops on the downbeat but the bass and the
    // melodica, holding the tonic while the echoes trail off.
    Section end = a.section(2, "5M 1");
    a.release(end, {Melodica, SkankA, SkankB, SkankC});
    written::beat(a, end, Kick, kicks, kFour + "k...............................|");
    written::beat(a, end, Rim, rims, "........s.......s...s...S.......|................................|");
    written::beat(a, end, Hat, hats, "x...x...x...x...x...x...x...x...|c...............................|");
    written::chords(a, end, skank, sk, chop8(D) + "2" + D + " 30r");
    a.tune(end, Bass, bs, "8D2 4r 4D2 8A1 4C2 4F#1 | 32G1");
    a.tune(end, Melodica, mel, "12A4 4Bb4 8A4 8F#4 | 32G4*");
    dub_echoes(end, true);
    return finish(a);
}

}  // namespace songs::dorrum
