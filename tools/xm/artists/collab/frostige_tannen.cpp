#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::collab {

using namespace songs::vintu;

// Frosty firs: a slow waltz in B harmonic minor, speed 5; a flute over a choir held two bars a
// chord, the bass on one and three, sleigh bells in eighths, brushes, a glockenspiel on the
// after-beats and a cello under the last chorus.
// Form: the sleigh coming (two bars of bells, kick and bass), the verse, the chorus turning to D
// major, the verse again with a new answer and the glockenspiel replying, the chorus with a new
// answer, a still passage on the Neapolitan C major and F sharp that slows, the last chorus with
// the cello, and the music box: the glockenspiel alone with the chorus's first line as the tempo
// runs down.
ComposedSong frostige_tannen() {
    Arrangement a({.tonic = 11,
                   .mode = Mode::HarmonicMinor, .speed = 5, .bpm = 84, .beats_per_bar = 3, .tuning_cents = 11},
                  12);
    a.gain = 1.15;
    enum { Kick, Snare, Sleigh, Bass, ChoirA, ChoirB, ChoirC, Glock, Flute, Echo, Low, Tom };
    // 16-bit samples at 22 kHz. Soft drums in the snow: a deep, round kick (felt on a big head),
    // a dark brushed snare whose wires hiss and stop, a low tom; each sample tuned by ear on its
    // own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 70, .end_hz = 46, .drop_s = 0.04, .decay_s = 0.24, .click = 0.15, .click_hz = 1200,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 176, .body_overtone = 1.48, .body_decay_s = 0.07, .body_level = 0.7, .tail_hz = 2300,
                 .tail_width = 0.4, .tail_decay_s = 0.09, .tail_level = 1.2, .crack = 0.1};
    kit.low_tom = {.hz = 92, .bend = 0.3, .decay_s = 0.26, .stick_hz = 1500};
    kit.dirt = 0.2;
    kit.room = 0.3;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 944), 54, false);
    const int snare = a.add(library().drum("snow snare", synth::Drum::Snare, kit, 91), 36, false);
    const int sleigh = a.add(synth::jingle("jingles", 2400, 6, 0.07, 92), 21, false);
    const int bs = a.add(library().bass({.name = "bass", .brightness = 2.5, .attack_brightness = 6, .tilt = 1.5, .decay = 30,
                                         .sustain = 40, .seed = 93}),
                         48, true, -3);
    const int choir = a.add(library().pad({.name = "choir", .brightness = 4, .tilt = 1.3, .detune = 0.8, .attack = 36,
                                           .seed = 94, .odd = true}),
                            27, true, 9);
    const int glock = a.add(library().bell({.name = "glockenspiel", .strike = 0.45, .length = 36, .seed = 95}), 28, true, 16);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 2.5, .tilt = 2.0, .breath = 0.45, .attack = 5,
                                         .vibrato = {0, 36, 2, 22}, .seed = 97}),
                         34, true, 4);
    const int cello = a.add(library().lead({.name = "cello", .brightness = 4, .tilt = 1.4, .breath = 0.3, .attack = 6,
                                            .seed = 98}),
                            30, true, -6);
    const int tom = a.add(library().drum("low tom", synth::Drum::LowTom, kit, 99), 40, false);
    const std::vector<int> choir_ch = {ChoirA, ChoirB, ChoirC};
    // Wide: the choir's voices left, centre and right, the glockenspiel drifting on the left, the
    // cello left and the sleigh bells and the snare right; kick, bass and flute in the middle.
    a.place(Kick, 128);
    a.place(Bass, 112);
    a.place(Flute, 76);
    a.place(ChoirA, 8);
    a.place(ChoirB, 176);
    a.place(ChoirC, 248);
    a.place(Sleigh, 224);
    a.place(Snare, 168);
    a.place(Tom, 96);
    a.place(Low, 72);
    a.place(Echo, 200);
    a.wander(Glock, 30, 110, 6);
    a.vibrato(Flute, 5, 2);
    a.vibrato(Low, 4, 3);
    library().habits(a, {"qef & vintu in the snow", "god jul!"});
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    const std::vector<Hit> kicks = {{'k', kick}, {'q', kick, at(kick, 55)}};
    const std::vector<Hit> brushes = {{'s', snare, at(snare, 80)},
                                      {'S', snare},
                                      {'g', snare, at(snare, 35)},
                                      {'r', snare, at(snare, 60), xm::fx::kExtended, 0x92}};
    const std::vector<Hit> bells = {{'x', sleigh}, {'h', sleigh, at(sleigh, 60)}, {'g', sleigh, at(sleigh, 35)}};
    const std::vector<Hit> toms = {{'t', tom}, {'m', tom, at(tom, 80), 0, 0, 54}};
    const TuneStyle held{.tail_slide = 0};

    // A slow waltz, twelve rows a bar. The band's bars, written once and copied: the kick on one
    // (and softly on three), brushes on two and three, the sleigh bells in eighths.
    const std::string k1 = "k.......q...|", k2 = "k...........|", kTurn = "k.......k.k.|";
    const std::string s1 = "....s...s...|", s2 = "....s...s.g.|", sTurn = "....s.g.rrrr|";
    const std::string j1 = "x.h.x.h.x.h.|", j2 = "x.h.x.h.xhhg|", jOpen = "x...h...h...|";
    auto times = [](const std::string& bar, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += bar;
        return out;
    };
    // Four bars of the waltz, the last turning into the next phrase.
    const std::string kPhrase = k1 + k2 + k1 + kTurn, sPhrase = s1 + s1 + s1 + s2, jPhrase = j1 + j1 + j1 + j2;

    // The verse, two bars on each chord: B minor, E minor, F sharp seventh and home; then B minor,
    // E minor, G, and F sharp for a half close. The flute sings in dotted steps with grace notes.
    const std::string verse_a = "6F#5 1G5 1F#5 2E5 2D5 | 8B4* 1C#5 1B4 1C#5 1D5 | 6E5 1F#5 1E5 2D5 2C#5 | 8E5* 2r 1D5 1E5 | "
                                "6F#5 1G5 1F#5 2E5 2C#5 | 4A#4 1B4 1C#5 2E5 4~F#5 | 6D5 1E5 1D5 2C#5 2B4 | 10B4* 2r | ";
    const std::string verse_b = "6F#5 1G5 1F#5 2E5 2F#5 | 8B5* 1C#6 1B5 1A5 1G5 | 6G5 1A5 1G5 2F#5 2E5 | 8E5* 2r 1D5 1E5 | "
                                "6D5 1E5 1D5 2C#5 2B4 | 4B4 2C#5 2D5 4G5 | 6F#5 1G5 1F#5 2E5 2C#5 | 10A#4* 2r";
    // The bass: the root on one, the fifth on three, walking into the next chord every second bar.
    const std::string bass_a = "6B2 2r 4F#2 | 6B2 2r 2C#3 2D3 | 6E2 2r 4B2 | 6E2 2r 2F#2 2E2 | "
                               "6F#2 2r 4C#3 | 6F#2 2r 2E2 2C#2 | 6B1 2r 4F#2 | 6B1 2r 2C#2 2D2 | ";
    const std::string bass_b = "6B1 2r 4F#2 | 6B1 2r 2C#2 2D2 | 6E2 2r 4B1 | 6E2 2r 2F#2 2E2 | "
                               "6G2 2r 4D2 | 6G2 2r 2A2 2G2 | 6F#2 2r 4C#2 | 6F#2 2r 2E2 2C#2";
    const std::string choir_a = "24D4/F#4/B4? | 24E4/G4/B4? | 24C#4/E4/A#4? | 24D4/F#4/B4? | ";
    const std::string choir_b = "24D4/F#4/B4? | 24E4/G4/B4? | 24D4/G4/B4? | 24C#4/F#4/A#4?";
    const char* verse_chords = "1 1 4 4 5M7 5M7 1 1 1 1 4 4 6 6 5M 5M";
    auto verse_of = [&](const Section& s, const std::string& tune_b, const std::string& drums_b) {
        a.release(s, {Echo, Low, Glock});
        written::beat(a, s, Kick, kicks, kPhrase + kPhrase + kPhrase + (drums_b.empty() ? kPhrase : k1 + k2 + kTurn + "k...k.k.k.k.|"));
        written::beat(a, s, Snare, brushes, sPhrase + sPhrase + sPhrase + (drums_b.empty() ? sPhrase : drums_b));
        written::beat(a, s, Sleigh, bells, jPhrase + jPhrase + jPhrase + jPhrase);
        a.tune(s, Bass, bs, bass_a + bass_b);
        written::chords(a, s, choir_ch, choir, choir_a + choir_b, held);
        a.tune(s, Flute, fl, verse_a + tune_b);
    };

    // The sleigh comes: two bars of the bells and the kick on B, the bass under them.
    Section opening = a.section(2, "1 1");
    written::beat(a, opening, Kick, kicks, k2 + k1);
    written::beat(a, opening, Sleigh, bells, jOpen + j2);
    a.tune(opening, Bass, bs, "6B1 2r 4F#2 | 6B1 2r 2C#2 2D2");
    a.tune(opening, Glock, glock, "4r 4F#5 4D5 | 4r 4F#5 2B5 2C#6");

    Section verse = a.section(16, verse_chords);
    a.restart_at(verse);
    verse_of(verse, verse_b, "");

    // The chorus in D major: two bars of D, of A, of B minor and of F sharp, then D, G, and E
    // minor and F sharp a bar each back to B minor. The glockenspiel plays the waltz's after-beats.
    const std::string chorus_a = "2F#5! 2F#5 2F#5 1G5 1F#5 4A5 | 8F#5* 1G5 1F#5 1E5 1D5 | 2E5 2E5 2E5 1F#5 1E5 4C#5 | 8A4* 1B4 1A4 1B4 1C#5 | "
                                 "2D5 2D5 2D5 1E5 1D5 4F#5 | 6B5* 2A5 2F#5 2D5 | 4E5 1F#5 1E5 2D5 2C#5 2E5 | 10C#5* 2r | ";
    const std::string chorus_b = "2F#5! 2F#5 2F#5 1G5 1F#5 4A5 | 8A5* 1B5 1A5 1G5 1A5 | 4B5 2A5 2G5 2F#5 2G5 | 8D5* 1E5 1D5 1E5 1F#5 | "
                                 "4G5 1F#5 1E5 2D5 2E5 2G5 | 4F#5 2E5 1D5 1C#5 4A#4 | 6B4 1C#5 1D5 4F#5 | 10B4* 2r";
    const std::string chorus_b2 = "2F#5! 2F#5 2F#5 1G5 1A5 4B5 | 8A5* 1B5 1A5 2F#5 | 2G5 2G5 2G5 1A5 1G5 4E5 | 6D5* 2E5 2F#5 2G5 | "
                                  "4G5 1A5 1G5 2F#5 2E5 2G5 | 4F#5 1G5 1F#5 2E5 2C#5 2A#4 | 6B4 1C#5 1D5 4~F#5 | 10B4* 2r";
    const std::string chorus_bass_a = "6D2 2r 4A2 | 6D2 2r 2E2 2F#2 | 6A1 2r 4E2 | 6A1 2r 2C#2 2A1 | "
                                      "6B1 2r 4F#2 | 6B1 2r 2A1 2G1 | 6F#1 2r 4C#2 | 6F#1 2r 2A#1 2C#2 | ";
    const std::string chorus_bass_b = "6D2 2r 4A2 | 6D2 2r 2E2 2F#2 | 6G2 2r 4D2 | 6G2 2r 2F#2 2E2 | "
                                      "6E2 2r 4B1 | 6F#2 2r 4C#2 | 6B1 2r 4F#2 | 6B1 2r 2C#2 2D2";
    const std::string chorus_choir_a = "24D4/F#4/A4 | 24C#4/E4/A4 | 24D4/F#4/B4 | 24C#4/F#4/A#4 | ";
    const std::string chorus_choir_b = "24D4/F#4/A4 | 24D4/G4/B4 | 12E4/G4/B4 | 12C#4/E4/A#4 | 24D4/F#4/B4";
    const std::string chimes_a = "4r 4A5 4F#5 | 4r 4A5 4F#5 | 4r 4A5 4E5 | 4r 4A5 4C#6 | 4r 4B5 4F#5 | 4r 4B5 4D6 | 4r 4A#5 4F#5 | 4r 4A#5 4C#6 | ";
    const std::string chimes_b = "4r 4A5 4F#5 | 4r 4A5 4D6 | 4r 4B5 4G5 | 4r 4B5 4D6 | 4r 4G5 4E5 | 4r 4A#5 4F#5 | 4r 4B5 4F#5 | 4r 2B5 2D6 4F#6";
    const char* chorus_chords = "3M 3M b7 b7 1 1 5M 5M 3M 3M 6 6 4 5M 1 1";
    const std::string kChorus = "k.......k...|", sChorus = "....S...s...|", jChorus = "xhxhxhxhxhxh|";
    auto chorus_of = [&](const Section& s, const std::string& tune_b, const std::string& last_bar) {
        a.release(s, {Low});
        written::beat(a, s, Kick, kicks, times(kChorus, 3) + kTurn + times(kChorus, 3) + kTurn + times(kChorus, 3) + kTurn + times(kChorus, 3) + "k...k.k.k.k.|");
        written::beat(a, s, Snare, brushes, times(sChorus, 3) + s2 + times(sChorus, 3) + sTurn + times(sChorus, 3) + s2 + times(sChorus, 3) + last_bar);
        written::beat(a, s, Sleigh, bells, times(jChorus, 7) + j2 + times(jChorus, 7) + j2);
        a.tune(s, Bass, bs, chorus_bass_a + chorus_bass_b);
        written::chords(a, s, choir_ch, choir, chorus_choir_a + chorus_choir_b, held);
        a.tune(s, Flute, fl, chorus_a + tune_b);
        a.echo(s, Flute, Echo, 3, 35, 200);
        a.tune(s, Glock, glock, chimes_a + chimes_b);
    };
    Section snow = a.section(16, chorus_chords);
    chorus_of(snow, chorus_b, sTurn);

    // The second verse: its first half as the first, then the answer climbs anew and the
    // glockenspiel answers the flute, the brushes busier.
    Section verse_turn = a.section(16, verse_chords);
    verse_of(verse_turn,
             "6F#5 1G5 1A5 2B5 2A5 | 8F#5* 2E5 2D5 | 6G5 1F#5 1E5 2D5 2E5 | 8B4* 2r 1C#5 1D5 | "
             "6D5 1C#5 1B4 2C#5 2D5 | 4G5 2F#5 2E5 4D5 | 6C#5 1D5 1C#5 2B4 2C#5 | 10A#4* 2r",
             s1 + s2 + "....s.g.s.g.|" + sTurn);
    a.tune(verse_turn, Glock, glock, "96r | 8r 2F#6 2E6 | 12D6 | 8r 2E6 2D6 | 12B5 | 8r 2D6 2C#6 | 12B5 | 8r 2C#6 2B5 | 12A#5");

    // The chorus again: the same first half, and the new answer reaching B at the top.
    Section snow2 = a.section(16, chorus_chords);
    chorus_of(snow2, chorus_b2, "....s.s.rrrr|");

    // The still passage: the drums rest, the Neapolitan C major four bars and F sharp four, the
    // cello and the flute low over the choir, slowing.
    Section still = a.section(8, "b2 b2 b2 b2 5M 5M 5M7 5M7");
    a.release(still, {Echo, Glock});
    written::beat(a, still, Sleigh, bells, "x...........|" + std::string(36, '.') + "|x...........|............|x...h...h...|x.h.x.h.xhhh|");
    a.tune(still, Bass, bs, "48C2 | 48F#1");
    written::chords(a, still, choir_ch, choir, "24C4/E4/G4? | 24C4/E4/A4? | 24C#4/F#4/A#4? | 24C#4/E4/A#4?", held);
    a.tune(still, Flute, fl, "8E5 2D5 2C5 | 10E5* 2r | 6C5 1D5 1C5 2B4 2A4 | 10G4* 2r | 8A#4 2B4 2C#5 | 10F#5* 2r | 6E5 1F#5 1E5 2C#5 2A#4 | 10C#5* 2r");
    a.tune(still, Low, cello, "24G3* | 12E3 12A3* | 24F#3* | 12E3 6C#3 6A#2");
    a.ritardando(still, 2, 70);

    // The last chorus: the cello sings its own line under the flute, the drums fuller.
    Section last_snow = a.section(16, chorus_chords);
    chorus_of(last_snow, chorus_b2, "....s.s.rrrr|");
    written::beat(a, last_snow, Tom, toms, std::string(84, '.') + "|........m.t.|" + std::string(84, '.') + "|....m.m.t.t.|");
    a.tune(last_snow, Low, cello, "24F#3 | 12E3 12C#3 | 24D3 | 12C#3 12A#2 | 24A3 | 12B3 12G3 | 12G3 12F#3 | 24F#3*");

    // The music box: the glockenspiel alone plays the chorus's first line as the tempo runs down,
    // the sleigh bells farther off, and the last B sounds over the bass and the choir, hushed.
    Section music_box = a.section(6, "3M 3M b7 b7 1 1");
    a.release(music_box, {Flute, Echo, Low, ChoirA, ChoirB, ChoirC});
    a.tune(music_box, Glock, glock, "2F#5 2F#5 2F#5 1G5 1F#5 4A5 | 8F#5 2E5 2D5 | 2E5 2E5 2E5 1F#5 1E5 4C#5 | 8A4 2B4 2C#5 | 12D5 | 12B4");
    written::beat(a, music_box, Sleigh, bells, "h.....g.....|g...........|g.....g.....|g...........|............|............|");
    a.tune(music_box, Bass, bs, "60r | 12B1");
    written::chords(a, music_box, choir_ch, choir, "48r | 24B3/D4/F#4?", {.tail_slide = 0, .soft_percent = 40});
    a.ritardando(music_box, 4, 54);
    return finish(a);
}

}  // namespace songs::collab
