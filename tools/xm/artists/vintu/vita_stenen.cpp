#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// The white stone: slow, bright lydian; a breathy flute and bells over a soft pad.
// Form: the flute alone sings the chorus's opening; verse, its answer with the harp, chorus, a
// bridge that drifts to E flat, the chorus, a third verse, the chorus twice, and the verse's
// first line once more over a held F chord.
ComposedSong vita_stenen() {
    Arrangement a({.tonic = 5, .mode = Mode::Lydian,
                   .speed = 6, .bpm = 92, .tuning_cents = 9},
                  12);
    a.gain = 2.3;
    enum { Kick, Rim, Shaker, Bass, PadA, PadB, PadC, Bell, Flute, Harp, Tom, Echo };
    // 16-bit samples at 22 kHz. A soft kit: a round, low kick (a felt beater, no click), a woody
    // rim, a long shaker, a tuned tom and a wide, dark struck cymbal that opens the chorus; each
    // sample tuned by ear on its own.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 80, .end_hz = 56, .drop_s = 0.05, .decay_s = 0.2, .click = 0.08, .click_hz = 900,
                .circuit = synth::KickCircuit::Membrane};
    kit.rim = {.body_hz = 820, .body_overtone = 1.8, .body_decay_s = 0.012, .body_level = 1.1, .tail_hz = 3200,
               .tail_width = 1.2, .tail_decay_s = 0.015, .tail_level = 0.3, .crack = 0.2};
    kit.shaker = {.length_s = 0.14, .beads_hz = 5200};
    kit.low_tom = {.hz = 131, .bend = 0.2, .decay_s = 0.25, .stick_hz = 1800};
    kit.crash = {.decay_s = 1.1, .pitch = 0.7, .ring = 2.5, .metal = 0.6, .sizzle = 0.8, .sizzle_hz = 9000,
                 .source = synth::MetalSource::Plate};
    kit.dirt = 0.1;
    kit.room = 0.25;
    const int kick = a.add(library().drum("soft kick", synth::Drum::Kick, kit, 931), 56, false);
    const int rim = a.add(library().drum("rim", synth::Drum::Rim, kit, 21), 24, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 22), 24, false);
    const int bs = a.add(library().bass({.name = "round bass", .brightness = 2.5, .attack_brightness = 5, .tilt = 2.0,
                                         .decay = 30, .sustain = 36, .seed = 23}),
                         34, true, -4);
    const int pd = a.add(library().pad({.name = "glass pad", .brightness = 7, .tilt = 1.6, .detune = 0.6, .attack = 40, .seed = 24}),
                         29, true, 7);
    const int bl = a.add(library().bell({.name = "bell", .strike = 0.5, .length = 90, .seed = 25}), 26, true, 12);
    const int fl = a.add(library().lead({.name = "flute", .brightness = 3, .tilt = 1.8, .breath = 0.5, .attack = 6, .seed = 26}),
                         36, true, 3);
    const int hp = a.add(library().pluck({.name = "harp", .seconds = 0.9, .damping = 0.3, .brightness = 0.6, .seed = 27}), 26, true, -2);
    const int tom = a.add(library().drum("low tom", synth::Drum::LowTom, kit, 28), 30, false);
    const int cymbal = a.add(library().drum("cymbal", synth::Drum::Crash, kit, 29), 40, false);
    const std::vector<int> pads = {PadA, PadB, PadC};
    // A narrow picture: everything close to the middle, the kick and the bass in it.
    narrow_stereo(a, 36, {Kick, Bass});
    a.swing(1, 2);
    library().habits(a, {"a stone by the lake"});

    // The verse: the third falling to the root, the same a step higher on the raised fourth.
    const char* const kVerse =
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4C5 2C5 2B4 4A4 4C5 | 12E5 4r | "
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4F5 2E5 2D5 4C5 4A4 | 12C5 4r";
    const char* const kVerseAnswer =
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4C5 2C5 2B4 4A4 4C5 | 12E5 4r | "
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4A4 2B4 2C5 4D5 4B4 | 16C5";
    const char* const kVerseThird =
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4C5 2C5 2B4 4A4 4C5 | 12E5 4r | "
        "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 4F5 2E5 2D5 4C5 4A4 | 16C5*";
    // The chorus: a note sung three times and stepping down, a step lower the next bar.
    const char* const kChorus =
        "2F5 2F5 4F5 4E5 4D5 | 2E5 2E5 4E5 4C5 4A4 | 4B4 2C5 2D5 4E5 4D5 | 12C5 4r | "
        "2F5 2F5 4F5 4E5 4D5 | 2E5 2E5 4E5 4C5 4A4 | 4D5 2E5 2D5 4B4 4D5 | 12D5* 4r";
    // The bridge leaves the key: E flat, F, D flat and back by G.
    const char* const kBridge =
        "8G5 4F5 4Eb5 | 12Bb4 4r | 8A4 4C5 4F5 | 12E5 4r | 8G5 4F5 4Eb5 | 12Bb4 4r | 8B4 4D5 4E5 | 12C5* 4r";

    // The flute alone.
    const Section intro = a.section(4, "1 1 2 2");
    a.tune(intro, Flute, fl, "2F5 2F5 4F5 4E5 4D5 | 2E5 2E5 4E5 4C5 4A4 | 4B4 2C5 2D5 4E5 4D5 | 12C5 4r");

    auto verse = [&](const char* tune, bool harp, bool busy) {
        Section s = a.section(8, "1 2 6 3 1 2 6 5");
        a.release(s, {Flute, Harp, Echo});
        a.pads(s, pads, pd, 4, ".");
        a.bass(s, Bass, bs, busy ? "R.......R.A.F..." : "R.......R...F...", 2);
        a.drums(s, Kick, kick, busy ? "x.........x.....x.........x..x.." : "x.........x.....");
        a.drums(s, Rim, rim, busy ? "....x.......x..g....x..g....x.gg" : "....x.......x..g....x.......x...");
        a.drums(s, Shaker, shaker, busy ? "xgxgxgxgxgxgxgxg" : "hghghghghghghghg");
        if (harp) a.arpeggio(s, Harp, hp, 3, "0...1...2...1...0.1.2...4...2...");
        else a.arpeggio(s, Bell, bl, 5, "0.......2...1...");
        a.tune(s, Flute, fl, tune);
        return s;
    };

    const Section verse1 = verse(kVerse, false, false);
    a.restart_at(verse1);
    verse(kVerseAnswer, true, true);

    const Section chorus = a.section(8, "6 3 2 5 6 3 2 2");
    a.release(chorus, {Bell});
    a.pads(chorus, pads, pd, 4, ".");
    a.bass(chorus, Bass, bs, "R.....R...R.F.A.", 2);
    a.drums(chorus, Kick, kick, "x.........x..x..");
    a.drums(chorus, Rim, rim, "....x.......x...");
    a.drums(chorus, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.arpeggio(chorus, Harp, hp, 3, "0.1.2.3.4.3.2.1.4.3.2.1.0.1.2.3.");
    a.tune(chorus, Flute, fl, kChorus);
    a.fill(chorus, Tom, tom, "........x..x.xxx");
    a.hit(a.row_of(chorus), Tom, cymbal);

    // The bridge: no shaker, the bells and the tom, the bass on long notes.
    const Section bridge = a.section(8, "b7 b7 1 1 b7 b7 2 5s");
    a.release(bridge, {Harp, Echo});
    a.pads(bridge, pads, pd, 4, "x.......x.......");
    a.bass(bridge, Bass, bs, "R...............", 2);
    a.arpeggio(bridge, Bell, bl, 5, "0..1..2.........");
    a.echo(bridge, Bell, Echo, 6, 45, 200);
    a.drums(bridge, Tom, tom, "x.......x.....g.");
    a.tune(bridge, Flute, fl, kBridge);
    a.fill(bridge, Rim, rim, "........g.g.h.hx");

    a.again(chorus);
    verse(kVerseThird, true, false);
    a.again(chorus);
    a.again(chorus);

    // The first line once more, and the F chord held with the bell ringing over it.
    const Section ending = a.section(4, "1 2 1 1");
    a.release(ending, {Harp, Echo, Bell});
    a.pads(ending, pads, pd, 4, ".");
    a.bass(ending, Bass, bs, "R.......R.......R...............................................", 2);
    a.drums(ending, Kick, kick, "x.........x.....x.........x.....x...............................");
    a.drums(ending, Shaker, shaker, "hghghghghghghghghghghghghghghghgh...............................");
    a.arpeggio(ending, Bell, bl, 5, "................................0...1...2...4...................");
    a.tune(ending, Flute, fl, "4A4 2A4 2G4 8F4 | 4B4 2B4 2A4 8G4 | 16A4* | 16_");
    a.shape(ending, {PadA, PadB, PadC}, 100, 80);
    return finish(a);
}

}  // namespace songs::vintu
