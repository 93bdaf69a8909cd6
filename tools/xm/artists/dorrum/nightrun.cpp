#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Nightrun: fast, driving, F# minor; a pulsing octave bass and a saw lead with its echo.
// Form: straight in with the hook over the bass and kick, the run (the verse) and its answer,
// the climb (the chorus), the run, the climb twice, a half-time breakdown over B minor, G and C#
// that builds back, the climb, then the climb twice a tone higher, and a cold stop on a stab.
ComposedSong nightrun() {
    Arrangement a({.tonic = 6, .mode = Mode::Minor,
                   .speed = 6, .bpm = 154, .tuning_cents = 15},
                  12);
    a.gain = 1.1;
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
    // Hard Amiga-style channels; the kick, the bass and the lead in the middle.
    amiga_stereo(a, 100, {Kick, Bass, Lead});
    a.wander(Arp, 40, 120, 8);
    library().habits(a, {"for night owls"});

    // The run: the third and a turn round it, rising to E and back; the same over D; over E
    // and C# minor it comes down to G#.
    const std::string run_head =
        "2C#5 2C#5 2B4 2C#5 4E5 4C#5 | 2D5 2D5 2C#5 2D5 4F#5 4D5 | 2B4 2B4 2A4 2B4 4D5 4B4 | 8C#5 2B4 2A4 4G#4 | "
        "2C#5 2C#5 2B4 2C#5 4E5 4C#5 | 2D5 2D5 2C#5 2D5 4F#5 4D5 | ";
    // The climb's hook: three quick F#s, a step up and back, falling to D; the same from E down
    // to B; from C# to A and rising again; answered over C# major.
    const std::string hook =
        "2F#5 2F#5 2F#5 2G#5 4F#5 4D5 | 2E5 2E5 2D5 2E5 8B4 | 2C#5 2C#5 2C#5 2D5 4C#5 4A4 | 4A4 4B4 8C#5 | "
        "2F#5 2F#5 2F#5 2G#5 4F#5 4D5 | 2E5 2E5 2D5 2E5 8B4 | 2C#5 2C#5 2C#5 2D5 4C#5 4G#4 | 8G#4 4B4 4C#5";
    const std::string climb_chords = "6 7 1 3 6 7 5M 5M";

    // The head: the hook at once, over the bass, the kick and the arpeggio.
    Section head = a.section(8, climb_chords);
    a.drums(head, Kick, kick, "x...x...x...x...");
    a.drums(head, Hat, hat, "..x...x...x...x.");
    a.bass(head, Bass, bs, "RORORORORORORORO", 2);
    a.arpeggio(head, Arp, arp, 3, "0120120120120120");
    a.tune(head, Lead, ld, hook);
    a.echo(head, Lead, Echo, 3, 40, 0xD8);
    a.fill(head, Snare, snare, "x...x...x.x.xrrr");

    Section run = a.section(8, "1 6 7 5 1 6 4 5M");
    a.restart_at(run);
    a.release(run, {Lead, Echo, Double});
    a.drums(run, Kick, kick, "x...x...x...x...");
    a.drums(run, Snare, snare, "....x.......x...");
    a.drums(run, Hat, hat, "xhxhoh.hxhxhoh.h", open_hat);
    a.hit(a.row_of(run), Hat, crash);
    a.bass(run, Bass, bs, "RORORORORORORORO", 2);
    a.pads(run, pads, pd, 4, ".");
    a.arpeggio(run, Arp, arp, 3, "0120120120120120");
    a.tune(run, Lead, ld, run_head + "2B4 2B4 2A4 2B4 4D5 4C#5 | 8C#5 4B4 4G#4");
    a.echo(run, Lead, Echo, 3, 45, 0xD8);

    // The run's answer: up to F# over B minor, and held on C#.
    Section run2 = a.section(8, "1 6 7 5 1 6 4 5M");
    a.release(run2, {Lead, Echo, Double});
    a.drums(run2, Kick, kick, "x...x...x...x...");
    a.drums(run2, Snare, snare, "....x.......x.......x.......x..g");
    a.drums(run2, Hat, hat, "xhxhoh.hxhxhoh.hxhxhoh.hxhxhohxh", open_hat);
    a.bass(run2, Bass, bs, "RORORORORORORORORORORORORORORAC.", 2);
    a.pads(run2, pads, pd, 4, ".");
    a.arpeggio(run2, Arp, arp, 3, "0120120120120120");
    a.arpeggio(run2, Arp2, arp, 3, "..2...1...2...0.");
    a.tune(run2, Lead, ld, run_head + "2D5 2D5 2C#5 2D5 4F#5 4E5 | 12C#5* 4r");
    a.echo(run2, Lead, Echo, 3, 45, 0xD8);

    // The climb, the chorus: the hook with the whole band, the square an octave under it.
    auto climb_of = [&](const Section& climb) {
        a.release(climb, {Echo});
        a.drums(climb, Kick, kick, "x...x...x...x...");
        a.drums(climb, Snare, snare, "....x.......x..p");
        a.drums(climb, Hat, hat, "xhxxxhxxxhxxxhxxxhxhxhxhxhxhxxxx");
        a.hit(a.row_of(climb), Hat, crash);
        a.bass(climb, Bass, bs, "ROROROROROROROAC", 2);
        a.pads(climb, pads, pd, 4, ".");
        a.arpeggio(climb, Arp, arp, 3, "0123012301230123");
        a.arpeggio(climb, Arp2, arp, 3, "3...2...1...0...");
        a.tune(climb, Lead, ld, hook);
        a.echo(climb, Lead, Echo, 3, 45, 0x28);
        a.doubled(climb, Lead, Double, sq, -12, 70, 64);
        a.fill(climb, Snare, snare, "x.x.x.x.xxxxrrrr");
    };
    Section climb = a.section(8, climb_chords);
    climb_of(climb);
    a.again(run);
    a.again(climb);
    a.again(climb);

    // The breakdown: half time, drums away, the lead alone in long slid notes over B minor, D,
    // G and C#; the snare builds back.
    Section down = a.section(8, "4 4 6 6 b2 b2 5M 5M");
    a.tempo(down, 0, 12, 0);
    a.tempo(down, 4, 6, 0);
    a.release(down, {Lead, Echo, Bass, Arp, Double});
    a.pads(down, pads, pd, 4, "x...............");
    a.tune(down, Lead, ld, "16D5* | 12~F#5 4E5 | 16D5* | 8A4 8F#4 | 16B4* | 8~D5 8B4 | 16C#5* | 8G#4 8C#5");
    a.echo(down, Lead, Echo, 6, 40, 0x28);
    a.arpeggio(down, Arp2, arp, 3, "................................0.1.2.1.0.1.2.1.0123012301230123");
    a.drums(down, Snare, snare, "................................x.......x.......x...x...x.x.x.x.");
    a.shape(down, {Snare, Arp2}, 40, 110);
    a.fill(down, Snare, snare, "x.x.xxxxrrrrrrrr");
    a.again(climb);

    // The climb a tone higher, twice, and the stop: three stabs, the last with the cymbal.
    Section lift = a.section(8, climb_chords);
    climb_of(lift);
    a.modulate(lift, 2);
    a.again(lift);
    Section stop = a.section(1, "1");
    a.release(stop, {Echo, Double, Arp2});
    a.drums(stop, Kick, kick, "x.....x.....x...");
    a.drums(stop, Snare, snare, "x.....x.....X...");
    a.hit(a.row_of(stop) + 12, Hat, crash);
    a.bass(stop, Bass, bs, "R.-...R.-...O...", 2);
    a.pads(stop, pads, pd, 4, "x-....x-....x...");
    a.arpeggio(stop, Arp, arp, 3, "0-....0-....2...");
    a.tune(stop, Lead, ld, "2C#5 4r 2A4 4r 4F#4");
    a.modulate(stop, 2);
    return finish(a);
}

}  // namespace songs::dorrum
