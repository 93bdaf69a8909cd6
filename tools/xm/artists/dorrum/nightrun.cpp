#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Nightrun: fast and driving in F sharp minor, speed 4; a bass riff flicking its octave in
// sixteenths, kick and snare on one channel as on a four-voice machine, hats, a plucked
// arpeggio, a chip chord turned by the tracker's arpeggio, and a saw lead with its echo, all
// panned hard.
// Form: straight in with the hook over the bass riff and a four-to-the-floor kick, the run (the
// verse, two bars a chord) and its answer, the climb (the chorus), the run again with the lead
// dropping out, the climb with a new answer, a half-time breakdown over B minor, G and C sharp
// that builds back into the climb, the climb a tone higher twice, and the way out: bass and drums alone in the
// new key, the hook's first bar, and three stabs.
ComposedSong nightrun() {
    Arrangement a({.tonic = 6, .mode = Mode::Minor,
                   .speed = 4, .bpm = 104, .tuning_cents = 15},
                  12);
    a.gain = 2.0;
    enum { Kick, Snare, Hat, Bass, PadA, PadB, PadC, Arp, Lead, Echo, Arp2, Double };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass at 8.4
    // kHz. A drum machine, tight and punchy: a swept kick with a hard click and a sub under it, a
    // machine snare with a hissing snap that stops, crisp square-wave hats; each sample tuned by ear a
    // little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 260, .end_hz = 44, .drop_s = 0.016, .decay_s = 0.16, .click = 0.6, .click_hz = 3500,
                .circuit = synth::KickCircuit::Swept};
    kit.snare = {.body_hz = 240, .body_overtone = 1.7, .body_decay_s = 0.04, .body_level = 0.8, .tail_hz = 5200,
                 .tail_width = 0.8, .tail_decay_s = 0.07, .tail_level = 1.7, .crack = 0.5, .circuit = synth::SnareCircuit::Machine};
    kit.closed_hat = {.decay_s = 0.018, .pitch = 1.2, .ring = 5, .metal = 0.9, .sizzle = 0.4, .sizzle_hz = 7500,
                      .source = synth::MetalSource::Squares};
    kit.open_hat = {.decay_s = 0.11, .pitch = 1.2, .ring = 5, .metal = 0.9, .sizzle = 0.4, .sizzle_hz = 7500,
                    .source = synth::MetalSource::Squares};
    kit.crash = {.decay_s = 0.6, .pitch = 0.95, .ring = 4, .metal = 0.9, .sizzle = 0.7, .sizzle_hz = 7500,
                 .source = synth::MetalSource::Squares};
    kit.dirt = 0.35;
    kit.room = 0.05;
    const int kick = a.add(low.drum("kick", synth::Drum::Kick, kit, 911), 58, false);
    const int snare = a.add(lib.drum("snare", synth::Drum::Snare, kit, 121), 44, false);
    const int hat = a.add(metal.drum("hat", synth::Drum::ClosedHat, kit, 122), 20, false);
    const int open_hat = a.add(metal.drum("open hat", synth::Drum::OpenHat, kit, 123), 16, false);
    const int bs = a.add(low.bass({.name = "pulse bass", .brightness = 7, .attack_brightness = 18, .tilt = 1.0,
                                   .decay = 8, .sustain = 28, .seed = 124}),
                         24, true, -8);
    const int pd = a.add(lib.pad({.name = "night pad", .brightness = 8, .tilt = 1.0, .detune = 0.8, .attack = 20, .seed = 125}),
                         16, true, 9);
    const int arp = a.add(lib.pluck({.name = "arp", .seconds = 0.35, .damping = 0.7, .brightness = 1.0, .seed = 126}), 24, true, 14);
    const int ld = a.add(lib.lead({.name = "saw lead", .brightness = 14, .tilt = 1.0, .breath = 0, .attack = 2,
                                   .vibrato = {0, 20, 4, 28}, .seed = 127}),
                         30, true, 1);
    const int crash = a.add(metal.drum("crash", synth::Drum::Crash, kit, 128), 20, false);
    const int sq = a.add(lib.lead({.name = "square lead", .brightness = 6, .tilt = 1.0, .odd = true, .breath = 0,
                                   .attack = 2, .vibrato = {0, 16, 3, 30}, .seed = 129}),
                         26, true, -3);
    const std::vector<int> pads = {PadA, PadB, PadC};
    // Amiga channels panned hard, two voices a side: the drums' channel, the echo, the plucked
    // arpeggio and the hats left; the bass, the lead, the chip chord and the doubling right.
    a.place(Kick, 12);
    a.place(Snare, 12);
    a.place(Hat, 4);
    a.place(Arp, 20);
    a.place(Echo, 16);
    a.place(Bass, 244);
    a.place(Lead, 236);
    a.place(Arp2, 248);
    a.place(Double, 228);
    a.place(PadA, 16);
    a.place(PadB, 240);
    a.place(PadC, 128);
    a.vibrato(Lead, 6, 3);
    library().habits(a, {"for night owls"});
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    // Kick and snare share a channel, as on a four-voice machine; p plays the snare from a little
    // way in, its attack left out.
    const std::vector<Hit> drums = {{'k', kick}, {'K', kick, at(kick, 120)}, {'s', snare}, {'S', snare, at(snare, 125)},
                                    {'g', snare, at(snare, 35)}, {'r', snare, at(snare, 80), xm::fx::kExtended, 0x92},
                                    {'p', snare, at(snare, 70), xm::fx::kSampleOffset, 0x03}};
    const std::vector<Hit> hats = {{'x', hat}, {'h', hat, at(hat, 55)}, {'o', open_hat}, {'c', crash}};
    const TuneStyle held{.tail_slide = 0};
    auto times = [](const std::string& bar, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += bar;
        return out;
    };

    // The bass riff, one bar on each chord: the root low, its octave flicked in sixteenths, a
    // step down and up to the third and fifth.
    const std::string bFm = "2F#1 1F#1 1F#2 2F#1 2E2 2F#1 1F#1 1F#2 2A1 2C#2 | ";
    const std::string bD = "2D1 1D1 1D2 2D1 2C#2 2D1 1D1 1D2 2F#1 2A1 | ";
    const std::string bE = "2E1 1E1 1E2 2E1 2D2 2E1 1E1 1E2 2G#1 2B1 | ";
    const std::string bBm = "2B1 1B1 1B2 2B1 2A1 2B1 1B1 1B2 2F#1 2A1 | ";
    const std::string bCs = "2C#1 1C#1 1C#2 2C#1 2B1 2C#1 1C#1 1C#2 2F1 2G#1 | ";
    const std::string bCs_turn = "2C#1 1C#1 1C#2 2C#1 2B1 2C#1 1E1 1F1 2G#1 2B1 | ";
    const std::string bA = "2A1 1A1 1A2 2A1 2G#1 2A1 1A1 1A2 2C#2 2E2 | ";
    // The plucked arpeggio's figure, the same shape on every chord.
    const std::string aFm = "2F#4 2C#5 2A4 2C#5 2F#4 2C#5 1A4 1B4 2C#5 | ";
    const std::string aD = "2D4 2A4 2F#4 2A4 2D4 2A4 1F#4 1G#4 2A4 | ";
    const std::string aE = "2E4 2B4 2G#4 2B4 2E4 2B4 1G#4 1A4 2B4 | ";
    const std::string aBm = "2B3 2F#4 2D4 2F#4 2B3 2F#4 1D4 1E4 2F#4 | ";
    const std::string aCs = "2C#4 2G#4 2F4 2G#4 2C#4 2G#4 1F4 1F#4 2G#4 | ";
    const std::string aA = "2A3 2E4 2C#4 2E4 2A3 2E4 1C#4 1D4 2E4 | ";

    // The drums' bars.
    const std::string dRun = "k...s...k.k.s...|", dRunTurn = "k...s...k.k.s.gk|", dRunFill = "k...s...k.s.ssrr|";
    const std::string dClimb = "k...s..kk...s..p|", dClimbTurn = "k...s..kk...s.gg|", dClimbFill = "k.s.s.k.s.s.rrrr|";
    const std::string dFour = "k...k...k...k...|";
    const std::string hRun = "x.h.x.h.x.h.o.h.|", hRunTurn = "x.h.x.h.x.hhx.o.|", hClimb = "x.o.x.o.x.o.x.o.|", hClimbTurn = "x.o.x.o.x.o.xxxx|";

    // The climb, the chorus: D, E, F sharp minor, A, D, E and two bars of C sharp. The hook: the F
    // sharp galloping, a step up and back, falling to D.
    const std::string hook_a = "2F#5 1F#5 1F#5 2F#5 2G#5 4F#5 3D5 1E5 | 2E5 1E5 1E5 2D5 2E5 6B4* 1C#5 1D5 | 2C#5 1C#5 1C#5 2C#5 2D5 4C#5 4A4 | "
                               "4A4 4B4 6~C#5* 1D5 1E5 | 2F#5 1F#5 1F#5 2F#5 2G#5 4F#5 3D5 1E5 | 2E5 1E5 1E5 2D5 2E5 8B4* | ";
    const std::string hook = hook_a + "2C#5 1C#5 1C#5 2C#5 2D5 4C#5 3G#4 1A4 | 8G#4* 4B4 3C#5 1D5";
    const std::string climb_bass = bD + bE + bFm + bA + bD + bE + bCs + bCs_turn;
    const std::string climb_arp = aD + aE + aFm + aA + aD + aE + aCs + aCs;
    // The chip chord: the square held under the hook, the tracker's arpeggio turning it into the chord.
    const std::string chip = "16D4? | 16E4? | 16F#4? | 16A3? | 16D4? | 16E4? | 32C#4?";
    const std::string chip_fx = "16:047 | 16:047 | 16:037 | 16:047 | 16:047 | 16:047 | 16:047 | 16:047";
    const char* climb_chords = "6 7 1 3 6 7 5M 5M";

    // The head: the hook at once, over the bass riff, a four-to-the-floor kick and the hats.
    Section head = a.section(8, climb_chords);
    written::beat(a, head, Kick, drums, times(dFour, 3) + "k...k...k...k.k.|" + times(dFour, 3) + "k...s...k.s.srrr|");
    written::beat(a, head, Hat, hats, times("..x...x...x...x.|", 7) + "..x...x...x.xxxx|");
    a.tune(head, Bass, bs, climb_bass);
    a.tune(head, Arp, arp, climb_arp);
    a.tune(head, Lead, ld, hook);
    a.echo(head, Lead, Echo, 3, 40, 16);

    // The engine: the bass riff, the arpeggio and the drums alone over F sharp minor and D, four
    // bars looped; later the lead rides it with a riff of its own, slid up to the top and down
    // with the blue F over D, the second time round turned at the end.
    auto engine_of = [&](const Section& s) {
        a.release(s, {Lead, Echo, Double, Arp2, PadA, PadB, PadC});
        for (int bar = 0; bar < s.bars; bar += 4) {
            const Section four{s.first_bar + bar, 4};
            written::beat(a, four, Kick, drums, dRun + dRunTurn + dRun + (bar + 4 < s.bars ? dRunTurn : dRunFill));
            written::beat(a, four, Hat, hats, hRun + hRun + hRun + hRunTurn);
            a.tune(four, Bass, bs, bFm + bFm + bD + (bar + 4 < s.bars ? bD : "2D1 1D1 1D2 2D1 2C#2 2D1 1D1 1D2 2E1 2F1 | "));
            a.tune(four, Arp, arp, aFm + aFm + aD + aD);
        }
    };
    Section engine = a.section(4, "1 1 6 6");
    engine_of(engine);
    a.again(engine);
    const std::string ride = "2F#5 1E5 1F#5 2A5 2F#5 2~C#6 2B5 2A5 2F#5 | 4E5 2F#5 2E5 4C#5 2E5 2r | "
                             "2D5 1C#5 1D5 2F#5 2D5 2~A5 2G5 2F#5 2D5 | ";

    // The run, the verse: two bars of F sharp minor, two of D, two of B minor and two of C sharp;
    // a line that turns round the third and rises.
    const std::string run_a = "2C#5 2C#5 2B4 1C#5 1B4 4E5 3C#5 1B4 | 2A4 1B4 1C#5 2E5 2F#5 6E5* 1F#5 1E5 | "
                              "2D5 2D5 2C#5 1D5 1C#5 4F#5 3D5 1C#5 | 2A4 1B4 1C#5 2D5 2E5 6F#5* 2r | ";
    auto run_of = [&](const Section& s, const std::string& tune_b, const std::string& last_drums) {
        a.release(s, {Lead, Echo, Double, Arp2});
        written::beat(a, s, Kick, drums, times(dRun, 3) + dRunTurn + times(dRun, 3) + last_drums);
        written::beat(a, s, Hat, hats, "c.h.x.h.x.h.o.h.|" + times(hRun, 2) + hRunTurn + times(hRun, 3) + hRunTurn);
        a.tune(s, Bass, bs, bFm + bFm + bD + bD + bBm + bBm + bCs + bCs_turn);
        a.tune(s, Arp, arp, aFm + aFm + aD + aD + aBm + aBm + aCs + aCs);
        a.tune(s, Lead, ld, run_a + tune_b);
        a.echo(s, Lead, Echo, 3, 45, 16);
    };
    Section run = a.section(8, "1 1 6 6 4 4 5M 5M");
    a.restart_at(run);
    run_of(run, "2B4 2B4 2A4 1B4 1A4 4D5 3B4 1A4 | 2F#4 1G#4 1A4 2B4 2D5 6C#5* 2r | 8C#5 2B4 2A4 3G#4 1A4 | 12G#4* 4r", dRunFill);
    // The run's answer: its first half as before, then up to F sharp and held on C sharp.
    Section run2 = a.section(8, "1 1 6 6 4 4 5M 5M");
    run_of(run2, "2B4 2B4 2A4 1B4 1C#5 4D5 3F#5 1E5 | 4D5 2C#5 2B4 6D5* 2r | 2C#5 2C#5 2D5 1C#5 1B4 4C#5 3F5 1G#5 | 12~C#5* 4r",
           "k...s...k.k.s.s.|");
    written::chords(a, run2, pads, pd, "64r | 32D4/F#4/B4? | 32C#4/F4/G#4?", held);

    // The climb with the whole band: the chip chord, the square doubling the hook an octave under.
    auto climb_of = [&](const Section& s, const std::string& tune, const std::string& last_drums) {
        a.release(s, {Echo, PadA, PadB, PadC});
        written::beat(a, s, Kick, drums, times(dClimb, 3) + dClimbTurn + times(dClimb, 3) + last_drums);
        written::beat(a, s, Hat, hats, "c.o.x.o.x.o.x.o.|" + times(hClimb, 2) + hClimbTurn + times(hClimb, 3) + hClimbTurn);
        a.tune(s, Bass, bs, climb_bass);
        a.tune(s, Arp, arp, climb_arp);
        a.tune(s, Arp2, sq, chip, held);
        written::effects(a, s, Arp2, chip_fx);
        a.tune(s, Lead, ld, tune);
        a.echo(s, Lead, Echo, 3, 45, 16);
        a.doubled(s, Lead, Double, sq, -12, 60, 228);
    };
    Section climb = a.section(8, climb_chords);
    climb_of(climb, hook, dClimbFill);

    // The run a third time: the first half again, then the lead rests and the arpeggio carries
    // the C sharp alone into the climb.
    Section run3 = a.section(8, "1 1 6 6 4 4 5M 5M");
    run_of(run3, "2B4 2B4 2A4 1B4 1A4 4D5 3B4 1A4 | 2F#4 1G#4 1A4 2B4 2D5 6C#5* 2r | 32r", "k.s.s.k.s.s.rrrr|");
    // The climb again, its answer new: up to E and down the scale to C sharp.
    Section climb2 = a.section(8, climb_chords);
    climb_of(climb2, hook_a + "2C#5 2C#5 2D5 2E5 4F5 3G#5 1F5 | 4E5 1D5 1C#5 1B4 1A4 8~C#5*", dClimbFill);

    // The engine with the lead riding it, twice.
    Section engine_ride = a.section(8, "1 1 6 6 1 1 6 6");
    engine_of(engine_ride);
    a.tune(engine_ride, Lead, ld, ride + "4C#5 2D5 2F5 8F#5* | " + ride + "4C#5 2D5 2E5 2F5 2F#5 4~G#5");
    a.echo(engine_ride, Lead, Echo, 3, 45, 16);
    a.again(engine_ride);

    // The breakdown: half time, the drums away, the lead alone in long slid notes over four bars
    // of B minor, two of G and two of C sharp; the chip chord and the snare build back.
    Section down = a.section(8, "4 4 4 4 b6 b6 5M 5M");
    a.tempo(down, 0, 8, 0);
    a.tempo(down, 4, 4, 0);
    a.release(down, {Lead, Echo, Arp, Double, Hat});
    written::chords(a, down, pads, pd, "64D4/F#4/B4 | 32D4/G4/B4 | 32C#4/F4/G#4", held);
    a.tune(down, Bass, bs, "64B1 | 32G1 | 16C#2 | 16C#1");
    a.tune(down, Lead, ld, "16D5* | 12~F#5 4E5 | 16D5* | 8A4 8F#4 | 16B4* | 8~D5 8B4 | 16C#5* | 8G#4 8C#5");
    a.echo(down, Lead, Echo, 6, 40, 16);
    a.tune(down, Arp2, sq, "64r | 16G4? | 16G4 | 16C#4 | 16C#4!", held);
    written::effects(a, down, Arp2, "64- | 16:047 | 16:047 | 16:047 | 16:047");
    written::beat(a, down, Kick, drums, std::string(64, '.') + "|s.......s.......|s.......s.......|s...s...s...s...|s.s.s.s.ssssrrrr|");
    a.shape(down, {Kick, Arp2}, 40, 110);
    a.again(engine);
    a.again(climb);

    // The climb a tone higher, twice, the second with its own answer.
    Section lift = a.section(8, climb_chords);
    climb_of(lift, hook, dClimbFill);
    a.modulate(lift, 2);
    Section lift2 = a.section(8, climb_chords);
    climb_of(lift2, hook_a + "2C#5 2C#5 2D5 2E5 4F5 3G#5 1F5 | 4E5 1D5 1C#5 1B4 1A4 8~C#5*", dClimbFill);
    a.modulate(lift2, 2);

    // The way out: in the new key the bass riff and the drums run on alone, the hook's first bar
    // comes back twice in the echo, and three stabs stop it cold.
    Section out = a.section(4, "1 1 1 1");
    a.release(out, {Double, Arp2, Arp});
    written::beat(a, out, Kick, drums, dRun + dRunTurn + dRun + "k.....k.....S...|");
    written::beat(a, out, Hat, hats, hRun + hRunTurn + hRun + "x.....x.....c...|");
    a.tune(out, Bass, bs, bFm + bFm + bFm + "2F#1 4r 2F#1 4r 4F#2");
    a.tune(out, Lead, ld, "2F#5 1F#5 1F#5 2F#5 2G#5 4F#5 4r | 16r | 2F#5 1F#5 1F#5 2F#5 2G#5 4F#5 4r | 2C#5 4r 2A4 4r 4F#4");
    a.echo(out, Lead, Echo, 3, 45, 16);
    written::chords(a, out, pads, pd, "48r | 2C#4/F#4/A4 4r 2C#4/F#4/A4 4r 4C#4/F#4/A4!");
    a.modulate(out, 2);
    return finish(a);
}

}  // namespace songs::dorrum
