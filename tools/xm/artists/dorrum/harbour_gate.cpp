#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Harbour gate: broad and slow in C minor; strings over a low harp ostinato, a bass horn, a brass
// tune, a cello under it and a bell on the pier.
// Form: the cello alone under the strings and the bell, the verse on a falling lament bass, the
// verse again with the cello answering, the gate (the chorus, in the relative major's light)
// twice, the verse, the gate, a storm on the toms over D flat and G, the gate a last time with
// the cello under it, and a cadence that slows onto a held C minor chord.
ComposedSong harbour_gate() {
    Arrangement a({.tonic = 0, .mode = Mode::Minor,
                   .speed = 6, .bpm = 94, .tuning_cents = 16},
                  12);
    a.gain = 1.35;
    enum { Kick, Snare, Tom, Surf, Bass, StrA, StrB, StrC, Horn, Bell, Echo, Counter };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass horn an
    // octave lower. A big kit sampled in a hall: a deep kick (a felt beater on a big head, low enough
    // to be felt), a snare with dark wires that stop, a tom tuned low like a timpani and a dark struck
    // cymbal; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 62, .end_hz = 41, .drop_s = 0.06, .decay_s = 0.3, .click = 0.3, .click_hz = 1500,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 178, .body_overtone = 1.5, .body_decay_s = 0.08, .body_level = 0.9, .tail_hz = 2600,
                 .tail_width = 0.5, .tail_decay_s = 0.09, .tail_level = 1.3, .crack = 0.4};
    kit.low_tom = {.hz = 82, .bend = 0.25, .decay_s = 0.3, .stick_hz = 1500};
    kit.crash = {.decay_s = 0.9, .pitch = 0.7, .ring = 3, .metal = 0.8, .sizzle = 0.6, .sizzle_hz = 7000,
                 .source = synth::MetalSource::Plate};
    kit.dirt = 0.05;
    kit.room = 0.25;
    const int kick = a.add(low.drum("big kick", synth::Drum::Kick, kit, 953), 60, false);
    const int snare = a.add(lib.drum("big snare", synth::Drum::Snare, kit, 71), 48, false);
    const int tom = a.add(lib.drum("timpani tom", synth::Drum::LowTom, kit, 72), 44, false);
    // A harp in eighths, low, carries the pulse under the strings.
    const int surf = a.add(lib.pluck({.name = "harp", .seconds = 0.6, .damping = 0.55, .brightness = 0.6, .seed = 73}),
                           24, true, 4);
    const int bs = a.add(low.bass({.name = "bass horn", .brightness = 2.5, .attack_brightness = 5, .tilt = 1.0,
                                   .odd = true, .decay = 60, .sustain = 48, .seed = 74}),
                         18, true, -7);
    const int str = a.add(lib.pad({.name = "strings", .brightness = 9, .tilt = 1.0, .detune = 0.7, .attack = 50, .seed = 75}),
                          18, true, 10);
    const int hn = a.add(lib.lead({.name = "brass", .brightness = 8, .tilt = 0.9, .breath = 0.1, .attack = 6,
                                   .vibrato = {0, 40, 3, 16}, .seed = 76}),
                         31, true, 0);
    const int bl = a.add(lib.bell({.name = "pier bell", .strike = 1.0, .length = 110, .seed = 77}), 22, true, 17);
    const int crash = a.add(metal.drum("cymbal", synth::Drum::Crash, kit, 83), 22, false);
    const int cello = a.add(lib.lead({.name = "cello", .brightness = 4, .tilt = 1.3, .breath = 0.2, .attack = 10,
                                      .vibrato = {0, 50, 3, 14}, .seed = 79}),
                            28, true, -3);
    const std::vector<int> strings = {StrA, StrB, StrC};
    // A narrow, concert-hall picture: everything within a little of the centre.
    narrow_stereo(a, 44, {Kick, Bass, Horn});
    a.wander(Bell, 150, 210, 6);
    library().habits(a, {"for the night ferry"});

    // The verse: a tune that rises to the minor third and sinks over a falling bass (C, B flat,
    // A flat, G), then reaches up to G and comes down to the leading note.
    const std::string verse_head = "4C5 2C5 2D5 4Eb5 4C5 | 4D5 2D5 2C5 4Bb4 4r | 4C5 2C5 2Bb4 4Ab4 4C5 | 12B4 4r | ";
    // The gate's hook: the E flat three times and the F above, falling to B flat; restated rising
    // to G and held; answered from the A flat down.
    const std::string gate_head =
        "4Eb5 2Eb5 2Eb5 4F5 4Eb5 | 6D5 2C5 8Bb4 | 4Eb5 2Eb5 2Eb5 4F5 4G5 | 12G5 4r | 4Ab5 2G5 2F5 4Eb5 4C5 | 6D5 2Eb5 8F5 | ";

    Section intro = a.section(6, "1 1 6 6 4 5M");
    a.tune(intro, Counter, cello, "8C4 4Bb3 4G3 | 16C4 | 8Eb4 4C4 4Ab3 | 16Eb4 | 8F4 4Eb4 4C4 | 8D4 8B3*");
    a.pads(intro, strings, str, 4, "x...............");
    a.shape(intro, strings, 25, 100);
    a.hit(a.row_of(intro), Bell, bl, a.note_for(0, 5));

    Section verse = a.section(8, "1 7 6 5M 1 7 6 45M");
    a.restart_at(verse);
    a.release(verse, {Horn, Echo, Counter});
    a.drums(verse, Kick, kick, "x.......x.x.....");
    a.drums(verse, Snare, snare, "........x...............x.....g.");
    a.arpeggio(verse, Surf, surf, 3, "0.0.1.0.2.0.1.0.");
    a.bass(verse, Bass, bs, "R.......R.....A.", 2);
    a.pads(verse, strings, str, 4, ".");
    a.tune(verse, Horn, hn, verse_head + "6C5 2D5 4Eb5 4G5 | 6F5 2Eb5 4D5 4r | 4Eb5 4C5 4Ab4 4C5 | 8C5 8B4*");
    a.hit(a.row_of(verse), Bell, bl, a.note_for(7, 4));

    // The verse again: its answer climbs higher and ends low on G, and the cello walks under it.
    Section verse2 = a.section(8, "1 7 6 5M 1 7 6 45M");
    a.release(verse2, {Horn, Echo});
    a.drums(verse2, Kick, kick, "x.......x.x.....x.......x...x.x.");
    a.drums(verse2, Snare, snare, "........x...............x.....g.");
    a.arpeggio(verse2, Surf, surf, 3, "0.0.1.0.2.0.1.0.");
    a.bass(verse2, Bass, bs, "R.......R.....A.", 2);
    a.pads(verse2, strings, str, 4, ".");
    a.tune(verse2, Horn, hn, verse_head + "6Eb5 2F5 4G5 4Eb5 | 6F5 2G5 4F5 4D5 | 4Eb5 4C5 4Ab4 4Bb4 | 6C5 2Ab4 8G4*");
    a.tune(verse2, Counter, cello, "8C4 8Eb4 | 8D4 8F4 | 8Eb4 8C4 | 8B3 8D4 | 8Eb4 8G4 | 8F4 8D4 | 8C4 8Ab3 | 8Ab3 8G3*");
    a.fill(verse2, Tom, tom, "..........x.x.xx", 0, 37);

    // The band under the gate, once its tune is written: the cymbal on its first beat.
    auto gate_band = [&](const Section& s) {
        a.drums(s, Kick, kick, "x...x...x...x...");
        a.drums(s, Tom, tom, "..........x.x.x.", 0, 37);
        a.hit(a.row_of(s), Tom, crash);
        a.bass(s, Bass, bs, "R...R...R...F...", 2);
        a.pads(s, strings, str, 4, ".");
        a.arpeggio(s, Surf, surf, 3, "0.0.1.0.2.0.1.0.");
        a.echo(s, Horn, Echo, 3, 40, 0x30);
    };
    Section gate = a.section(8, "6 7 3 1 6 7 4 5M");
    a.release(gate, {Bell, Counter});
    a.drums(gate, Snare, snare, "X...x.......x.......x.......x.xg...x.......x.......x.......x.xg");
    a.tune(gate, Horn, hn, gate_head + "4Ab5 4G5 4F5 4Eb5 | 8D5 8B4*");
    gate_band(gate);
    a.fill(gate, Tom, tom, "x..x..x.x.x.xxxx", 0, 37);
    a.again(gate);
    a.again(verse);
    a.again(gate);

    // The storm: the toms build from far off over F minor, D flat and G; the cello climbs and
    // the horn comes in over it with long notes.
    Section storm = a.section(8, "4 4 b2 b2 7 7 5M 5M7");
    a.release(storm, {Horn, Echo, Bell});
    a.drums(storm, Tom, tom, "x.......x.......x...x...x...x...x.x.x.x.x.x.x.x.xxxxxxxxxxxxxxxx", 0, 37);
    a.shape(storm, {Tom}, 40, 110);
    a.drums(storm, Kick, kick, "x.......x.......");
    a.arpeggio(storm, Surf, surf, 3, "0.0.1.0.2.0.1.0.");
    a.bass(storm, Bass, bs, "R.......R...R...", 2);
    a.pads(storm, strings, str, 4, "x.......x.......");
    a.tune(storm, Counter, cello, "8F3 8Ab3 | 8C4 8Ab3 | 8Db4 8F3 | 8Ab3 8Db4 | 8Bb3 8D4 | 8F4 8D4 | 8B3 8D4 | 8G3 8F3*");
    a.tune(storm, Horn, hn, "16r | 16r | 16r | 16r | 16F5 | 16D5 | 16D5 | 12B4* 4r");
    a.shape(storm, {StrA, StrB, StrC, Counter}, 60, 110);
    a.fill(storm, Snare, snare, "x.x.x.x.xxxxrrrr");

    // The gate a last time: the answer turns back up to G over the dominant seventh, the cello
    // under it.
    Section last_gate = a.section(8, "6 7 3 1 6 7 4 5M7");
    a.release(last_gate, {Counter});
    a.drums(last_gate, Snare, snare, "....x.......x.......x.......x.xg");
    a.tune(last_gate, Horn, hn, gate_head + "4Ab5 4G5 4F5 4Ab5 | 16G5*");
    gate_band(last_gate);
    a.tune(last_gate, Counter, cello, "8Ab3 8C4 | 8Bb3 8D4 | 8Eb4 8G3 | 8C4 8G3 | 8Ab3 8C4 | 8Bb3 8D4 | 8F3 8Ab3 | 16G3");

    // The cadence: F minor, G seventh, and C minor held with the band as the tempo eases.
    Section coda = a.section(4, "4 5M7 1 1");
    a.release(coda, {Echo, Counter});
    // Patterns over the whole coda, silent after the last chord.
    auto whole = [&](std::string pattern) { return pattern + std::string(64 - pattern.size(), '.'); };
    a.drums(coda, Kick, kick, whole("x.......x.......x.......x...x.x.x"));
    a.drums(coda, Snare, snare, whole("........x...............x...r.r."));
    a.hit(a.row_of(coda, 2), Tom, crash);
    a.bass(coda, Bass, bs, whole("R.......R.......R.......R.......R"), 2);
    a.pads(coda, strings, str, 4, whole("x.......x.......x"));
    a.arpeggio(coda, Surf, surf, 3, whole("0.0.1.0.2.0.1.0.0.0.1.0.2.0.1.0.0-"));
    a.tune(coda, Horn, hn, "8C5 8Ab4 | 8B4 8D5 | 16C5* | 16_");
    a.hit(a.row_of(coda, 2), Bell, bl, a.note_for(0, 5));
    a.ritardando(coda, 3, 72);
    return finish(a);
}

}  // namespace songs::dorrum
