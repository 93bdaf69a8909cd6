#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Rusty railings: a grinding minor groove; the struck rail rings through it.
// Form: a bar of drums kicks it off; a sixteen-bar verse (the phrase and its answer), the chorus,
// the verse again with a second voice under it, the chorus, a bridge on the Neapolitan E flat with
// the drums in half time, a break where the hollow lead takes the verse, the chorus twice, and a
// cadence with the whole band that slows onto a held D minor.
ComposedSong rostiga_racken() {
    Arrangement a({.tonic = 2, .mode = Mode::Minor,
                   .speed = 6, .bpm = 118, .tuning_cents = 14},
                  12);
    a.gain = 1.7;
    enum { Kick, Snare, Hat, Rail, Bass, PadA, PadB, PadC, Lead, Echo, Counter, Crash };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick at 8.4 kHz. A drum
    // machine played hard: a swept kick with a hard click, a machine snare with a short snappy tail,
    // square-wave hats and a floor tom; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 230, .end_hz = 52, .drop_s = 0.018, .decay_s = 0.13, .click = 0.55, .click_hz = 3400,
                .circuit = synth::KickCircuit::Swept};
    kit.snare = {.body_hz = 182, .body_overtone = 1.72, .body_decay_s = 0.05, .body_level = 0.9, .tail_hz = 3200,
                 .tail_width = 0.6, .tail_decay_s = 0.075, .tail_level = 1.5, .crack = 0.5, .circuit = synth::SnareCircuit::Machine};
    kit.closed_hat = {.decay_s = 0.022, .pitch = 0.95, .ring = 5, .metal = 0.9, .sizzle = 0.3, .sizzle_hz = 7500,
                      .source = synth::MetalSource::Squares};
    kit.crash = {.decay_s = 0.5, .pitch = 0.8, .ring = 4, .metal = 0.9, .sizzle = 0.6, .sizzle_hz = 6500,
                 .source = synth::MetalSource::Squares};
    kit.open_hat = {.decay_s = 0.12, .pitch = 0.95, .ring = 5, .metal = 0.9, .sizzle = 0.4, .sizzle_hz = 7000,
                    .source = synth::MetalSource::Squares};
    kit.low_tom = {.hz = 88, .bend = 0.4, .decay_s = 0.16, .stick_hz = 2100};
    kit.dirt = 0.35;
    kit.room = 0.04;
    const int kick = a.add(low.drum("kick", synth::Drum::Kick, kit, 917), 26, false);
    const int snare = a.add(lib.drum("snare", synth::Drum::Snare, kit, 11), 44, false);
    const int hat = a.add(metal.drum("hat", synth::Drum::ClosedHat, kit, 12), 22, false);
    const int rail = a.add(synth::clang("rail", 310, {1, 2.32, 4.25, 6.63, 9.38}, 0.5, 13), 22, false);
    const int bs = a.add(low.bass({.name = "bass", .brightness = 6, .attack_brightness = 14, .seed = 14}), 18, true, -6);
    const int pd = a.add(lib.pad({.name = "pad", .brightness = 5, .detune = 0.5, .attack = 24, .seed = 15}), 10, true, 9);
    const int ld = a.add(lib.lead({.name = "lead", .brightness = 9, .tilt = 1.0, .breath = 0, .attack = 2,
                                   .vibrato = {0, 30, 3, 18}, .seed = 16}),
                         25, true, 2);
    const int crash = a.add(metal.drum("crash", synth::Drum::Crash, kit, 17), 20, false);
    const int open_hat = a.add(metal.drum("open hat", synth::Drum::OpenHat, kit, 19), 20, false);
    const int tom = a.add(lib.drum("floor tom", synth::Drum::LowTom, kit, 20), 40, false);
    const int gl = a.add(lib.lead({.name = "hollow lead", .brightness = 5, .tilt = 1.2, .odd = true, .breath = 0,
                                   .attack = 4, .vibrato = {0, 40, 2, 12}, .seed = 18}),
                         19, true, 14);
    const std::vector<int> pads = {PadA, PadB, PadC}, tonal = {Bass, PadA, PadB, PadC, Lead, Echo, Counter};
    // Left, right, right, left at half width; the kick, the snare and the bass in the middle.
    amiga_stereo(a, 72, {Kick, Snare, Bass});
    spread(a, pads, 60);
    a.swing(1, 1);
    library().habits(a, {"oil your railings"});

    // The verse: the fifth hammered and down to the root; answered higher, from the top D. The
    // second verse keeps the call and rewrites the answer, with a second voice under it.
    const char* const kCall =
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4D5 2D5 2C5 4Bb4 4A4 | 8G4 8r | "
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4Bb4 2Bb4 2A4 4G4 4F4 | 12E4* 4r";
    const char* const kAnswer =
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4D5 2D5 2C5 4Bb4 4A4 | 8G4 8r | "
        "4D5 2F5 2E5 4D5 4C5 | 4E5 4D5 8C5 | 4Bb4 2A4 2G4 4F4 4E4 | 12A4* 4r";
    const char* const kAnswer2 =
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4D5 2D5 2C5 4Bb4 4A4 | 8G4 8r | "
        "4D5 2F5 2E5 4D5 4C5 | 4E5 4D5 8C5 | 4G4 2A4 2Bb4 4A4 4G4 | 12A4* 4r";
    const char* const kUnder = "8A3 8G3 | 8F3 8A3 | 8Bb3 8D4 | 8C4 8G3 | 8A3 8F3 | 8A3 8D4 | 8D4 8Bb3 | 16A3";
    // The chorus: the fifth of each chord sounded three times; the answer rises to G and comes
    // down through the borrowed C sharp.
    const char* const kChorus =
        "4F5 2F5 2F5 4D5 2C5 2D5 | 4E5 2E5 2E5 4C5 2D5 2C5 | 4F5 2E5 2D5 4C5 4D5 | 12C5 4r | "
        "4F5 2F5 2F5 4D5 2C5 2D5 | 4E5 2E5 2E5 4C5 2D5 2C5 | 4E5 2D5 2C#5 8A4 | 8E5* 4D5 4C#5";
    // The bridge: long notes over the Neapolitan, the hollow lead below.
    const char* const kBridge =
        "8D5 4Bb4 4G4 | 8G4 4Bb4 4C5 | 12A4 4F4 | 8D4 8A4 | 8D5 4Bb4 4G4 | 8G4 4Bb4 4C5 | 8E5 4D5 4C#5 | 12E5* 4r";
    const char* const kBridgeUnder = "16Bb3 | 16G3 | 8F3 8A3 | 16F3 | 16Bb3 | 16G3 | 8A3 8C#4 | 16E4";
    // The break: the hollow lead takes the verse's call, the lead rests.
    const char* const kBreak =
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4D5 2D5 2C5 4Bb4 4A4 | 8G4 8r | "
        "4A4 2A4 2G4 4F4 4E4 | 6D4 2E4 4F4 4A4 | 4Bb4 2Bb4 2A4 4G4 4F4 | 8E4 4F4 4G4";

    // A bar of drums to start.
    const Section kickoff = a.section(1, "1");
    a.drums(kickoff, Kick, kick, "x.......x.x.....");
    a.drums(kickoff, Snare, snare, "....x.......xrXr");

    auto verse = [&](const char* tune, bool second) {
        Section s = a.section(8, "1 1 6 7 1 1 4 5M");
        a.release(s, tonal);
        a.drums(s, Kick, kick, second ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
        a.drums(s, Snare, snare, "....x.......x..p....x.......x.gp");
        a.drums(s, Hat, hat, second ? "x.xhx.xhx.xhx.xhx.xhx.xhx.xhxxxh" : "x.xhx.xhx.xhx.xh");
        a.drums(s, Rail, rail, "..........x...........g...x.....");
        a.bass(s, Bass, bs, "R..R..O.R.xR..A.R..R..O.F.xR.CA.", 2);
        a.pads(s, pads, pd, 4, ".");
        a.tune(s, Lead, ld, tune);
        if (second) {
            a.tune(s, Counter, gl, kUnder);
        }
        if (second) a.fill(s, Snare, snare, "....x.......xrXr");
        return s;
    };
    auto chorus_in = [&]() {
        Section s = a.section(8, "6 7 1 3 6 7 5M 5M");
        a.release(s, tonal);
        a.drums(s, Kick, kick, "x...x.....x.x...x...x.....x.x.x.");
        a.drums(s, Snare, snare, "....X.......X.......X.......X..g");
        a.drums(s, Hat, hat, "xhxhxhxhxhxhxhoh", open_hat);
        a.drums(s, Rail, rail, "..x.......x.....");
        a.hit(a.row_of(s), Crash, crash);
        a.bass(s, Bass, bs, "R.RO..R.F.R...AC", 2);
        a.pads(s, pads, pd, 4, ".");
        a.tune(s, Lead, ld, kChorus);
        return s;
    };

    const Section call = verse(kCall, false);
    a.restart_at(call);
    verse(kAnswer, false);
    const Section chorus = chorus_in();
    a.again(call);
    verse(kAnswer2, true);
    a.again(chorus);

    // The bridge: kick and snare in half time, the rail and the hollow lead in the open.
    const Section bridge = a.section(8, "4 b2 1 1 4 b2 5M 5M");
    a.release(bridge, tonal);
    a.drums(bridge, Kick, kick, "x...............x.........x.....");
    a.drums(bridge, Snare, snare, "................x...............");
    a.drums(bridge, Rail, rail, "......g.....x...");
    a.drums(bridge, Hat, hat, "..h...h...h...h.");
    a.bass(bridge, Bass, bs, "R.......-.......R.....F.-.....A.", 2);
    a.pads(bridge, pads, pd, 3, "x...............");
    a.tune(bridge, Lead, ld, kBridge);
    a.tune(bridge, Counter, gl, kBridgeUnder);
    a.shape(bridge, {Kick, Snare, Hat, Bass, PadA, PadB, PadC}, 60, 110);
    a.fill(bridge, Snare, snare, "x.x.x.xx....XXXX");
    a.fill(bridge, Crash, tom, "........xxxx....");

    const Section brk = a.section(8, "1 1 6 7 1 1 4 5M");
    a.release(brk, tonal);
    a.drums(brk, Kick, kick, "x.....x...x.....");
    a.drums(brk, Snare, snare, "....x.......x..p");
    a.drums(brk, Rail, rail, "..x.........g.....x.....g...x.g.");
    a.bass(brk, Bass, bs, "R..R..O.R.xR..A.", 2);
    a.pads(brk, pads, pd, 4, "x.......x.......");
    a.tune(brk, Counter, gl, kBreak);
    a.echo(brk, Counter, Echo, 3, 45, 200);
    a.fill(brk, Snare, snare, "x.x.....rrrrXXXX");
    a.fill(brk, Crash, tom, "....x.xx........");

    a.again(chorus);
    a.again(chorus);

    // The cadence: the band plays the hook once more, slows, and holds the tonic.
    const Section cadence = a.section(4, "6 7 1 1");
    a.release(cadence, tonal);
    a.drums(cadence, Kick, kick, "x.....x...x.....x.....x...x.x.x.x...............................");
    a.drums(cadence, Snare, snare, "....x.......x.......x.......xxXXX...............................");
    a.drums(cadence, Hat, hat, "x.xhx.xhx.xhx.xhx.xhx.xhx.xhx.x.................................");
    a.drums(cadence, Rail, rail, "................................x...............g...............");
    a.hit(a.row_of(cadence, 2), Crash, crash);
    a.bass(cadence, Bass, bs, "R..R..O.R.xR..A.R..R..O.F.x.C...R...............................", 2);
    a.pads(cadence, pads, pd, 4, ".");
    a.tune(cadence, Lead, ld, "4F5 2F5 2F5 4D5 2C5 2D5 | 4E5 2E5 2E5 4C5 2D5 2E5 | 16D5* | 16_");
    a.ritardando(cadence, 2, 92);
    return finish(a);
}

}  // namespace songs::vintu
