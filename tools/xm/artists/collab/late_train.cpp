#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/synth/synth.h"

namespace songs::collab {

using namespace songs::dorrum;

// Late train: a dorian night ride in A at speed 8, shuffled; the wheels a snare riff of their own,
// an upright bass riff, an e-piano comping in rootless voicings, the whistle sliding, a horn.
// Form: two bars of the train starting, the verse (two bars of A minor, two of D) and its answer,
// the chorus, the tunnel on an A minor pedal, a quiet station stop (the wheels stop; the crossing
// bell, keys and horn over F, D minor and E), the verse with the horn taking its answer, the
// chorus, the last chorus ending high, and the crossing on E, which runs on into the verse as the
// song loops.
ComposedSong late_train() {
    Arrangement a({.tonic = 9,
                   .mode = Mode::Dorian, .speed = 8, .bpm = 144, .tuning_cents = 10},
                  12);
    a.gain = 1.7;
    enum { Kick, Snare, Wheels, Bass, KeysA, KeysB, KeysC, Whistle, Echo, Horn, Bell, Double };
    // 16-bit samples, the tones at 22 kHz and the drums at 32 kHz. Brushes: a soft kick (felt on
    // a small head), a snare that is mostly a wide swish of wires, and the wheels, a low dull
    // snare with a short dark tail; each sample tuned by ear on its own.
    synth::DrumKit kit = dorrum::library().kit();
    kit.kick = {.start_hz = 84, .end_hz = 48, .drop_s = 0.03, .decay_s = 0.16, .click = 0.25, .click_hz = 1700,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 210, .body_overtone = 1.45, .body_decay_s = 0.04, .body_level = 0.3, .tail_hz = 3000,
                 .tail_width = 0.35, .tail_decay_s = 0.09, .tail_level = 1.2, .crack = 0.4};
    kit.room = 0.2;
    synth::DrumKit rails = kit;
    rails.snare = {.body_hz = 110, .body_overtone = 1.8, .body_decay_s = 0.03, .body_level = 0.9, .tail_hz = 900,
                   .tail_width = 0.7, .tail_decay_s = 0.035, .tail_level = 0.8, .crack = 0};
    rails.room = 0.1;
    const int kick = a.add(dorrum::library().drum("kick", synth::Drum::Kick, kit, 947), 32, false);
    const int snare = a.add(dorrum::library().drum("brush", synth::Drum::Snare, kit, 35), 36, false);
    const int wheel = a.add(dorrum::library().drum("shuffle snare", synth::Drum::Snare, rails, 32), 26, false);
    const int bs = a.add(dorrum::library().bass({.name = "upright", .brightness = 3, .attack_brightness = 8, .tilt = 1.4,
                                                 .decay = 16, .sustain = 30, .seed = 33}),
                         38, true, -2);
    // The e-piano: a hammer on a tine, its bark and ping, the two sides beating, the amplifier's tremolo.
    synth::EpianoSpec tines = synth::epiano_tines();
    tines.decay_s = 6;  // chords held under the whistle ring on
    const int keys = a.add(synth::epiano("e-piano", tines, dorrum::library().take(34, 49)), 24, true, 6);
    const int wh = a.add(dorrum::library().lead({.name = "whistle", .brightness = 2.5, .tilt = 2.0, .breath = 0.35, .attack = 3,
                                                 .vibrato = {0, 20, 3, 24}, .seed = 35}),
                         34, true, 15);
    const int horn = a.add(dorrum::library().pad({.name = "horn", .brightness = 4, .tilt = 1.0, .detune = 0.3, .attack = 10,
                                                  .seed = 36, .odd = true}),
                           24, true, -7);
    const int ding = a.add(synth::clang("triangle", 880, {1, 2.4, 3.9}, 0.25, 37), 16, false);
    const std::vector<int> keys_ch = {KeysA, KeysB, KeysC};
    // Inside the carriage: the kick and the upright in the middle, the wheels and the brushes on
    // either side of it, the keys spread out, the whistle a little left and its echo right, the
    // crossing bell far off to one side.
    narrow_stereo(a, 100, {Kick});
    a.place(Bass, 148);
    a.place(Wheels, 60);
    a.place(Snare, 190);
    a.place(Whistle, 96);
    a.place(Horn, 180);
    a.place(Bell, 30);
    a.swing(3, 2);
    a.vibrato(Whistle, 4, 3);
    a.vibrato(Horn, 3, 2);
    dorrum::library().habits(a, {"kessifon: the whistle", "dorrum: the rest", "next stop: home"});
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    const std::vector<Hit> kicks = {{'x', kick}, {'q', kick, at(kick, 60)}};
    const std::vector<Hit> brushes = {{'x', snare}, {'X', snare, at(snare, 125)}, {'g', snare, at(snare, 35)},
                                      {'r', snare, at(snare, 60), xm::fx::kExtended, 0x94}};
    // The wheels: accented joints, half hits between, and hits dragged half a row late.
    const std::vector<Hit> wheels = {{'X', wheel, at(wheel, 120)}, {'x', wheel}, {'h', wheel, at(wheel, 60)},
                                    {'s', wheel, at(wheel, 60), xm::fx::kExtended, 0xD4}};
    const std::vector<Hit> bell = {{'x', ding}, {'h', ding, at(ding, 60)}};
    const TuneStyle held{.tail_slide = 0};
    auto times = [](const std::string& bar, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += bar;
        return out;
    };

    // The band's bars.
    const std::string k1 = "x.....x...x.....|", k2 = "x.....x...x...q.|", kChorus = "x.....x.x.....x.|";
    const std::string s1 = "....x..g....x.g.|", s2 = "....x..g....x.gg|", sChorus = "....X..g....X..g|";
    const std::string w1 = "X.h.X.hsX.h.X.h.|", w2 = "X.h.X.h.X.h.Xhhh|", wChorus = "X.hsX.hsX.hsX.hs|", wJoint = "XhhsXhhsXhhsXhhs|";
    // The upright's riff, a bar on each chord: the root, its fifth and octave, the root again on
    // three and a walk to the next.
    const std::string bAm = "3A1 1A1 2E2 2A2 3A1 1A1 2G2 2E2 | ", bAm2 = "3A1 1A1 2E2 2A2 3A1 1A1 2C2 2C#2 | ";
    const std::string bD = "3D2 1D2 2A2 2B2 3D2 1D2 2C3 2A2 | ", bD2 = "3D2 1D2 2A2 2D2 3D2 1D2 2B1 2Bb1 | ";
    const std::string bF = "3F1 1F1 2C2 2F2 3F1 1F1 2A1 2C2 | ", bE = "3E1 1E1 2B1 2E2 3E1 1E1 2G#1 2B1 | ";
    const std::string bC = "3C2 1C2 2G1 2C2 3C2 1C2 2A1 2B1 | ", bG = "3G1 1G1 2D2 2G1 3G1 1G1 2E2 2F#2 | ";
    // The e-piano's comping, shell voicings over the bass: A minor seventh, D with its sixth and
    // ninth, F, E seventh, C, G, D minor.
    auto comp = [](const std::string& v) { return "6" + v + " 6" + v + "? 4" + v + "? | 6" + v + " 4r 6" + v + "? | "; };
    const std::string kAm = "A3/C4/G4", kD = "F#3/A3/E4", kF = "F3/A3/C4", kE = "D3/G#3/B3", kC = "E3/G3/C4", kG = "D3/G3/B3",
                      kDm = "F3/A3/D4";

    // The verse: two bars of A minor, two of D (the mode's bright sixth), back to A minor, F, and E.
    const std::string verse_a = "3E5 1E5 2E5 2D5 4C5 3A4 1C5 | 8C5* 2B4 1A4 1G#4 4A4 | 3F#4 1G4 2A4 2B4 4D5 3~F#5 1E5 | 8B4* 4A4 2B4 2C5 | ";
    const std::string verse_chords = "1 1 4M 4M 1 1 b6 5M";
    auto verse_of = [&](const Section& s, const std::string& tune_b, const std::string& drums_b) {
        a.release(s, {Horn, Echo});
        written::beat(a, s, Kick, kicks, k1 + k1 + k1 + k2 + k1 + k1 + k1 + k2);
        written::beat(a, s, Snare, brushes, s1 + s1 + s1 + s2 + drums_b);
        written::beat(a, s, Wheels, wheels, w1 + w1 + w1 + w2 + w1 + w1 + w1 + "X.h.X.h.X.......|");
        a.tune(s, Bass, bs, bAm + bAm2 + bD + bD2 + bAm + bAm2 + bF + bE);
        written::chords(a, s, keys_ch, keys, comp(kAm) + comp(kD) + comp(kAm) + "6" + kF + " 6" + kF + " 4" + kF + " | 16" + kE, held);
        a.tune(s, Whistle, wh, verse_a + tune_b);
    };

    // The train starts: two bars of the wheels gathering speed over the bass and the kick.
    Section intro = a.section(2, "1 1");
    written::beat(a, intro, Wheels, wheels, "X.......X...X...|X...X.h.X.h.Xhhh|");
    written::beat(a, intro, Kick, kicks, "x.........x.....|x.....x...x...q.|");
    a.tune(intro, Bass, bs, "8A1 4r 4E2 | 3A1 1A1 2E2 2A2 2G2 2E2 2D2 2E2");
    a.release(intro, {KeysA, KeysB, KeysC, Horn, Whistle});

    Section verse = a.section(8, verse_chords);
    a.restart_at(verse);
    verse_of(verse, "3E5 1E5 2E5 1F#5 1E5 4G5 3E5 1D5 | 8C5* 2B4 1A4 1B4 4A4 | 3C5 1C5 2C5 2D5 4C5 3A4 1F4 | 12G#4* 4r",
             s1 + s1 + s1 + "....x..g..x.x.gg|");
    // The verse's answer: its first half as before, then higher, to A, and down to the E chord's B;
    // the horn holds under it.
    Section verse2 = a.section(8, verse_chords);
    verse_of(verse2, "3E5 1E5 2E5 1F#5 1G5 4A5 3G5 1E5 | 8G5* 2F#5 1E5 1F#5 4E5 | 3F5 1E5 2D5 2C5 4A4 3C5 1D5 | 8B4* 4G#4 4B4",
             s1 + s2 + s1 + "....x..g....xrrr|");
    a.echo(verse2, Whistle, Echo, 4, 40, 0xD0);
    a.tune(verse2, Horn, horn, "64r | 16C4 | 8B3 8A3 | 16A3 | 16G#3*");

    // The chorus, a chord a bar: C, G, D, A minor, and again to E. The whistle blows the E three
    // times and slides up to G.
    const std::string chorus_a = "2E5 1E5 1E5 4E5 4~G5 3E5 1D5 | 8D5* 2C5 2B4 3G4 1A4 | 2F#4 1F#4 1F#4 4A4 4~C5 3B4 1A4 | 12A4* 4r | "
                                 "2E5 1E5 1E5 4E5 4~G5 3E5 1D5 | 8D5* 2C5 2B4 3G4 1A4 | 2A4 2B4 4C5 4~D5 3F#5 1E5 | ";
    const std::string chorus_chords = "3 7 4M 1 3 7 4M 5M";
    auto chorus_of = [&](const Section& s, const std::string& ending, const std::string& last_drums) {
        a.release(s, {Echo});
        written::beat(a, s, Kick, kicks, times(kChorus, 7) + "x.....x.x...x.x.|");
        written::beat(a, s, Snare, brushes, times(sChorus, 3) + s2 + times(sChorus, 3) + last_drums);
        written::beat(a, s, Wheels, wheels, times(wChorus, 3) + wJoint + times(wChorus, 3) + wJoint);
        a.tune(s, Bass, bs, bC + bG + bD2 + bAm + bC + bG + bD + bE);
        written::chords(a, s, keys_ch, keys,
                        "6" + kC + " 6" + kC + " 4" + kC + " | 6" + kG + " 4r 6" + kG + " | 6" + kD + " 6" + kD + " 4" + kD + " | 16" + kAm +
                            " | 6" + kC + " 6" + kC + " 4" + kC + " | 6" + kG + " 4r 6" + kG + " | 6" + kD + " 6" + kD + " 4" + kD + " | 16" + kE,
                        held);
        a.tune(s, Horn, horn, "8E3? 8r | 16D3? | 8F#3? 8r | 16E3? | 8E3? 8r | 16D3? | 8F#3? 8r | 16G#3");
        a.tune(s, Whistle, wh, chorus_a + ending);
        a.echo(s, Whistle, Echo, 6, 35, 0x30);
    };
    Section chorus = a.section(8, chorus_chords);
    chorus_of(chorus, "12E5* 4r", "....X..g....X.rr|");

    // The tunnel: four bars on A minor, the wheels loud and close, the bass on its pedal.
    Section tunnel = a.section(4, "1 1 1 1");
    a.release(tunnel, {Whistle, Horn, Echo});
    written::beat(a, tunnel, Wheels, wheels, wJoint + wJoint + "XhhsXhhsXhhsXhhh|XhhhXhhhXhhhXhhh|");
    a.shape(tunnel, {Wheels}, 110, 60);
    a.tune(tunnel, Bass, bs, "16A1 | 16A1 | 8A1 8E1 | 16A1");
    written::chords(a, tunnel, keys_ch, keys, "64" + kAm, held);
    written::beat(a, tunnel, Snare, brushes, std::string(48, '.') + "|x..x..x.x.x.rrrr|");

    // The station: the wheels stop; two bars each of F, D minor, F, and E suspended resolving; the
    // crossing bell, the keys and the horn alone, the whistle far off.
    Section station = a.section(8, "b6 b6 4 4 b6 b6 5s 5M");
    a.release(station, {Bass, Wheels});
    written::chords(a, station, keys_ch, keys, "32" + kF + " | 32" + kDm + " | 32" + kF + " | 16D3/A3/B3 | 16" + kE, held);
    written::beat(a, station, Bell, bell, "x...h...x...h...|x...h...h.......|" + std::string(64, '.') + "|x...h...x...h...|x...............|");
    a.tune(station, Horn, horn, "32F3 | 32D3 | 16F3 | 16G3 | 16A3 | 16G#3");
    a.tune(station, Whistle, wh, "12A4 4C5 | 16B4* | 8~D5 4C5 4A4 | 16A4* | 12C5 4E5 | 16D5* | 8~E5 4D5 4A4 | 12G#4* 4r");
    written::beat(a, station, Kick, kicks, std::string(64, '.') + "|x...............|x...............|x.......x.......|x.......x...x...|");
    written::beat(a, station, Snare, brushes, std::string(112, '.') + "|....g...g.g.xxrr|");

    // The wheels start again out of the station.
    a.again(intro);

    // The verse a third time: the first half as before, then the whistle rests and the horn takes
    // the answer low.
    Section verse3 = a.section(8, verse_chords);
    verse_of(verse3, "64r", s1 + s1 + s1 + "....x..g....xrrr|");
    a.tune(verse3, Horn, horn, "64r | 3E4 1E4 2E4 1F#4 1E4 4G4 3E4 1D4 | 8C4* 4B3 4A3 | 3C4 1C4 2C4 2D4 4C4 3A3 1F3 | 12G#3* 4r");

    a.again(chorus);
    // The last chorus, ending high on the G# of E.
    Section last_chorus = a.section(8, chorus_chords);
    chorus_of(last_chorus, "8G#5* 4F#5 4E5", "....X..g..X.Xrrr|");

    // Into the tunnel once more before the crossing.
    a.again(tunnel);

    // The crossing: four bars on E, the bell ringing, the whistle's call, the wheels running on
    // into the verse as the song loops.
    Section crossing = a.section(4, "5M 5M 5M 5M");
    a.release(crossing, {Echo, Horn});
    written::beat(a, crossing, Bell, bell, "x...h...x...h...|x...h...x...h...|x...h...x...h...|x...............|");
    written::beat(a, crossing, Wheels, wheels, w1 + w1 + w1 + w2);
    written::beat(a, crossing, Kick, kicks, k1 + k1 + k1 + k2);
    written::beat(a, crossing, Snare, brushes, s1 + s1 + s1 + "....x..g..x.xrrr|");
    a.tune(crossing, Bass, bs, bE + bE + bE + "3E1 1E1 2B1 2E2 2D2 2B1 2C2 2D2 | ");
    written::chords(a, crossing, keys_ch, keys, "32" + kE + " | 16D3/G3/B3 | 16" + kE, held);
    a.tune(crossing, Whistle, wh, "2E5 1E5 1E5 4~G#5 8E5* | 16r | 2E5 1E5 1E5 4~G5 4E5 4D5 | 12B4* 4r");
    a.echo(crossing, Whistle, Echo, 6, 40, 0x30);
    return finish(a);
}

}  // namespace songs::collab
