#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// The brown barn: a mixolydian hoedown with a fiddle, a banjo and a bass that walks root to fifth,
// played hard left and right as an Amiga plays four channels, and tuned a little sharp.
// Form: a kick-off where the whole band plays the chorus's first line; the verse and the chorus,
// each a strain played twice with a second ending; the verse again with its second strain written
// out anew, the chorus note for note; a break where banjo and fiddle trade bars; the chorus once
// more, its second strain a tone up; and a two-bar tag that stops the band cold.
ComposedSong bruna_ladan() {
    Arrangement a({.tonic = 7, .mode = Mode::Mixolydian,
                   .speed = 6, .bpm = 126, .tuning_cents = 16},
                  12);
    a.gain = 2.27;
    enum { Kick, Snare, Shaker, Bass, OrganA, OrganB, OrganC, Fiddle, Banjo, Echo, Double, Spoons };
    // 16-bit samples at 22 kHz. A barn's kit: a short knocking kick (a hard beater on a small
    // head), a snare with a woody shell and wires that stop short, a shaker and a struck crash;
    // each sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 120, .end_hz = 66, .drop_s = 0.02, .decay_s = 0.1, .click = 0.6, .click_hz = 3300,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 215, .body_overtone = 1.63, .body_decay_s = 0.06, .body_level = 0.9, .tail_hz = 3100,
                 .tail_width = 0.5, .tail_decay_s = 0.08, .tail_level = 1.4, .crack = 0.35};
    kit.shaker = {.length_s = 0.085, .beads_hz = 7400};
    kit.crash = {.decay_s = 0.7, .pitch = 0.92, .ring = 3, .metal = 0.8, .sizzle = 0.6, .sizzle_hz = 7500,
                 .source = synth::MetalSource::Plate};
    kit.dirt = 0.5;
    kit.room = 0.08;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 926), 52, false);
    const int snare = a.add(library().drum("snare", synth::Drum::Snare, kit, 61), 40, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 62), 20, false);
    const int bs = a.add(library().bass({.name = "bass", .brightness = 3, .attack_brightness = 9, .tilt = 1.2, .decay = 14,
                                         .sustain = 24, .seed = 63}),
                         48, true, -3);
    const int org = a.add(library().organ({.name = "barn organ", .drawbars = {1, 0.6, 0.4, 0.5, 0, 0.3, 0, 0.2},
                                           .vibrato = {0, 0, 2, 40}, .seed = 64}),
                          16, true, 6);
    const int fid = a.add(library().lead({.name = "fiddle", .brightness = 12, .tilt = 0.9, .breath = 0.4, .attack = 3,
                                          .vibrato = {0, 14, 4, 30}, .seed = 65}),
                          32, true, 4);
    const int bj = a.add(library().pluck({.name = "banjo", .seconds = 0.5, .damping = 0.6, .brightness = 0.9, .seed = 66}), 28, true, 13);
    const int crash = a.add(library().drum("crash", synth::Drum::Crash, kit, 67), 20, false);
    const int acc = a.add(library().organ({.name = "accordion", .drawbars = {1, 0.8, 0.5, 0.4, 0.3, 0.2}, .vibrato = {0, 0, 8, 20},
                                           .seed = 68}),
                          24, true, -6);
    const int spoons = a.add(synth::knock("spoons", 2300, 0.018, 0.6, 69), 22, false);
    const std::vector<int> organ_ch = {OrganA, OrganB, OrganC};
    amiga_stereo(a, 104, {Kick, Bass});
    a.place(Banjo, 0xD8);  // the banjo across from the fiddle
    library().habits(a, {"hoedown in the barn"});
    a.swing(2, 2);

    // The verse, a strain of eight bars played twice: the third sawn twice and climbing to the
    // fifth, answered stepping down to the tonic; the hook again, and a half close on D, which the
    // second time round turns home to G.
    const std::string b1 = "2B4 2B4 2C5 2D5 2D5 2B4 4D5", b2 = "2C5 2C5 2B4 2A4 2G4 2A4 4B4";
    const std::string strain = b1 + " | " + b2 + " | 2C5 2C5 2A4 2A4 2F4 2G4 4A4 | 4B4 2A4 2G4 4G4 2r 2D5 | " + b1 + " | " + b2 +
                               " | 2C5 2B4 2A4 2B4 2C5 2E5 4C5 | ";
    const std::string verse_tune = strain + "4A4 2B4 2C5 6D5 2r";
    const std::string verse_home_tune = strain + "4A4 2B4 2C5 8B4";
    // The second verse's second strain, written out: from the top G down, and home through E
    // major, A minor and D seven.
    const std::string verse_turn_tune = "6G5* 2F5 2E5 2D5 4B4 | " + b2 + " | 2C5 2C5 2A4 2A4 2F4 2G4 4A4 | 4G4 2A4 2B4 6C5 2r | "
                                        "2B4 2B4 2G#4 2A4 2B4 2D5 4E5 | 2E5 2E5 2D5 2C5 2B4 2C5 4A4 | 2A4 2A4 2B4 2C5 4D5 4C5 | 4B4 4A4 6G4 2r";
    // The chorus, a strain played twice: the sixth sawn and run up to G, answered a step lower;
    // the first time up through D major to A, the second through E minor, B flat and C to D, home.
    const std::string c1 = "2E5! 2E5 2E5 2D5 2E5 2F5 4G5", c2 = "4E5 2D5 2C5 4D5 4E5";
    const std::string chorus_head = c1 + " | " + c2 + " | 2D5 2D5 2D5 2C5 2D5 2E5 4D5 | 4B4 2C5 2D5 6D5 2r | ";
    const std::string chorus_tune = chorus_head + c1 + " | " + c2 + " | 2F#5 2F#5 2F#5 2E5 2F#5 2G5 4A5 | 4F#5 2E5 2D5 4D5 2A4 2D5";
    const std::string chorus_home_tune =
        chorus_head + "2~G5 2G5 2F#5 2E5 4G5 4E5 | 2F5 2F5 2F5 2D5 4F5 4D5 | 4E5 4G5 4F#5 4D5 | 4D5 4B4 8G4*";
    const char* chorus_chords = "4 4 1 1 4 4 5M 5M";
    const char* chorus_home_chords = "4 4 1 1 6 b3 45M 1";

    // Everything a chorus strain plays but its tune.
    auto chorus_band = [&](const Section& s) {
        a.drums(s, Kick, kick, "x.....x.x.......");
        a.drums(s, Snare, snare, "....x.......x.xg");
        a.drums(s, Shaker, shaker, "xxxxxxxxxxxxxxxxxgxgxgxgxgxgxxxx");
        a.drums(s, Spoons, spoons, "..x...x...x..xx.");
        a.bass(s, Bass, bs, "R...F...O...F.A.", 2);
        a.pads(s, organ_ch, org, 4, "..x-..x-..x-..x-");
        a.arpeggio(s, Banjo, bj, 3, "0120120120120120");
    };
    auto verse_band = [&](const Section& s) {
        a.drums(s, Kick, kick, "x.......x.......");
        a.drums(s, Snare, snare, "....x.......x...");
        a.drums(s, Shaker, shaker, "xgxgxgxgxgxgxgxg");
        a.bass(s, Bass, bs, "R...F...R...F...", 2);
        a.arpeggio(s, Banjo, bj, 3, "0.1.2.1.0.1.2.1.");
    };

    // The kick-off: the whole band on the chorus's first line.
    Section kickoff = a.section(4, "4 4 1 1");
    chorus_band(kickoff);
    a.tune(kickoff, Fiddle, fid, c1 + " | " + c2 + " | 2D5 2D5 2D5 2C5 2D5 2E5 4D5 | 4B4 2C5 2D5 6D5 2r");
    a.fill(kickoff, Snare, snare, "....x.......x.xx");

    Section verse = a.section(8, "1 1 7 1 1 1 2 5M");
    a.restart_at(verse);
    a.release(verse, {OrganA, OrganB, OrganC, Echo, Spoons});
    verse_band(verse);
    a.tune(verse, Fiddle, fid, verse_tune);

    Section verse_home = a.section(8, "1 1 7 1 1 1 2 5M1");
    verse_band(verse_home);
    a.tune(verse_home, Fiddle, fid, verse_home_tune);
    a.fill(verse_home, Snare, snare, "............x.xx");

    Section chorus = a.section(8, chorus_chords);
    a.release(chorus, {Echo});
    chorus_band(chorus);
    a.hit(a.row_of(chorus), Shaker, crash);
    a.tune(chorus, Fiddle, fid, chorus_tune);
    a.echo(chorus, Fiddle, Echo, 3, 35, 0xE8);

    Section chorus_home = a.section(8, chorus_home_chords);
    chorus_band(chorus_home);
    a.hit(a.row_of(chorus_home, 4), Shaker, crash);
    a.tune(chorus_home, Fiddle, fid, chorus_home_tune);
    a.echo(chorus_home, Fiddle, Echo, 3, 35, 0xE8);
    a.fill(chorus_home, Snare, snare, "........x.x.xxxx");

    // The second time round: the verse's first strain note for note, its second written out anew
    // over a walking bass, and the chorus again.
    a.again(verse);
    Section verse_turn = a.section(8, "1 1 7 4 6M7 2 5M7 1");
    a.release(verse_turn, {OrganA, OrganB, OrganC, Echo, Spoons});
    a.drums(verse_turn, Kick, kick, "x.......x.......x.......x...x...");
    a.drums(verse_turn, Snare, snare, "....x.......x.......x.......x.gg");
    a.drums(verse_turn, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.drums(verse_turn, Spoons, spoons, "....x.......x..x");
    a.bass(verse_turn, Bass, bs, "R...F...R.T.F.A.", 2);
    a.arpeggio(verse_turn, Banjo, bj, 3, "0.1.2.1.0.1.2.10.1.2.3.2.1.2.1.");
    a.tune(verse_turn, Fiddle, fid, verse_turn_tune);
    a.fill(verse_turn, Snare, snare, "x.x.x.x.xxxxrrXX");
    a.again(chorus);
    a.again(chorus_home);

    // The break: the banjo asks, the fiddle answers, a bar each; the last answer turns to E.
    Section brk = a.section(8, "1 7 4 1 1 7 5M 6M7");
    a.release(brk, {Fiddle, Banjo, OrganA, OrganB, OrganC, Echo, Spoons});
    a.drums(brk, Kick, kick, "x.......x.......");
    a.drums(brk, Snare, snare, "....g.......x...");
    a.drums(brk, Shaker, shaker, "x.x.x.x.x.x.x.x.");
    a.bass(brk, Bass, bs, "R...F...R...F.A.", 2);
    a.tune(brk, Banjo, bj,
           "2B4 2C5 2D5 2B4 2G4 2A4 4B4 | 16r | 2C5 2D5 2E5 2C5 2G4 2A4 4C5 | 16r | "
           "2B4 2C5 2D5 2B4 2G4 2A4 4B4 | 16r | 2A4 2B4 2C5 2A4 2F#4 2G4 4A4 | 16r");
    a.tune(brk, Fiddle, fid,
           "16r | 2A4 2A4 2C5 2D5 2E5 2E5 4F5* | 16r | 4D5 2C5 2B4 6G4 2r | "
           "16r | 2A4 2A4 2C5 2D5 2E5 2E5 4F5* | 16r | 2B4 2B4 2G#4 2B4 2D5 2D5 4E5");
    a.fill(brk, Snare, snare, "x.x.x.x.xxxxrrXX");

    // The last chorus: its first strain at home, note for note, then its second a tone up, the
    // chorus's D major taken as the new key's fourth; the accordion along an octave under.
    a.again(chorus);
    Section high = a.section(8, chorus_home_chords);
    a.modulate(high, 2);
    chorus_band(high);
    a.hit(a.row_of(high), Shaker, crash);
    a.tune(high, Fiddle, fid, chorus_home_tune);
    a.echo(high, Fiddle, Echo, 3, 35, 0xE8);
    a.doubled(high, Fiddle, Double, acc, -12, 80, 0x30);

    // The tag: a run over D seven, and the band stops together on two hits of the tonic.
    Section tag = a.section(2, "5M7 1");
    a.modulate(tag, 2);
    a.release(tag, {OrganA, OrganB, OrganC, Echo, Double, Spoons});
    a.drums(tag, Kick, kick, "x.......x.......X.......X.......");
    a.drums(tag, Snare, snare, "x.x.x.x.xxxxrrrrX.......X.......");
    a.hit(a.row_of(tag, 1), Shaker, crash);
    a.hit(a.row_of(tag, 1) + 8, Shaker, crash);
    a.bass(tag, Bass, bs, "R...T...F...A...R.......R.......", 2);
    a.pads(tag, organ_ch, org, 4, "................x.......x.......");
    a.tune(tag, Banjo, bj, "2F#4 2G4 2A4 2B4 2C5 2B4 2A4 2F#4 | 4D5! 4r 8D5!");
    a.tune(tag, Fiddle, fid, "2A4 2B4 2C5 2D5 2E5 2D5 2C5 2A4 | 4G4! 4r 8G4!*");
    return finish(a);
}

}  // namespace songs::vintu
