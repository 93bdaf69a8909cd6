#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

// Harbour gate: broad and slow in C minor, speed 7; a harp figure that keeps its shape over every
// chord, strings, a bass horn down to the low G, a brass tune, a cello under it and a bell on the
// pier, panned hard as an Amiga's four voices are.
// Form: the pier (the harp alone on C, the cello's first phrase), the verse on a lament two bars a
// chord, the verse answered higher with the cello walking, the gate (the chorus, in the relative
// major's light) played twice, a storm on the toms, four bars on D flat and four on G, the last
// gate, and the quay on G, played twice, which leads the loop back into the verse.
ComposedSong harbour_gate() {
    Arrangement a({.tonic = 0, .mode = Mode::Minor,
                   .speed = 7, .bpm = 110, .tuning_cents = 16},
                  12);
    a.gain = 1.6;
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
    // Amiga channels panned hard: the tune, a string voice and the kick left, the harp, the cello,
    // the bass horn and the snare right; the bell drifts on the right.
    a.place(Kick, 24);
    a.place(Bass, 232);
    a.place(Horn, 16);
    a.place(Echo, 240);
    a.place(Surf, 236);
    a.place(Counter, 224);
    a.place(Snare, 216);
    a.place(Tom, 48);
    a.place(StrA, 16);
    a.place(StrB, 240);
    a.place(StrC, 128);
    a.wander(Bell, 170, 230, 6);
    a.vibrato(Horn, 4, 3);
    a.vibrato(Counter, 5, 2);
    library().habits(a, {"for the night ferry"});
    using written::Hit;
    auto at = [&](int instrument, int percent) { return a.volume_of(instrument) * percent / 100; };
    const std::vector<Hit> kicks = {{'k', kick}, {'K', kick, at(kick, 120)}, {'q', kick, at(kick, 55)}};
    const std::vector<Hit> snares = {{'s', snare},
                                     {'S', snare, at(snare, 125)},
                                     {'g', snare, at(snare, 30)},
                                     {'f', snare, at(snare, 70), xm::fx::kExtended, 0xD3},
                                     {'r', snare, at(snare, 80), xm::fx::kExtended, 0x93}};
    const std::vector<Hit> toms = {{'t', tom, -1, 0, 0, 44}, {'m', tom, at(tom, 85), 0, 0, 49}, {'h', tom, at(tom, 75), 0, 0, 53},
                                   {'c', crash}, {'C', crash, at(crash, 130)}};
    const TuneStyle held{.tail_slide = 0};

    // The harp's figure, one bar on each chord: root, fifth, octave, a turn through the ninth and
    // the third to the fifth on top, and down again. It stays the same shape whatever the chord.
    const std::string hCm = "2C3 2G3 2C4 1D4 1Eb4 2G4 2D4 2C4 2G3 | ";
    const std::string hBb = "2Bb2 2F3 2Bb3 1C4 1D4 2F4 2C4 2Bb3 2F3 | ";
    const std::string hAb = "2Ab2 2Eb3 2Ab3 1Bb3 1C4 2Eb4 2Bb3 2Ab3 2Eb3 | ";
    const std::string hFm = "2F2 2C3 2F3 1G3 1Ab3 2C4 2G3 2F3 2C3 | ";
    const std::string hG = "2G2 2D3 2G3 1Ab3 1B3 2D4 2Ab3 2G3 2D3 | ";
    const std::string hG_run = "2G2 2D3 2G3 1Ab3 1B3 2D4 1F4 1D4 1B3 1Ab3 1G3 1F3 | ";
    const std::string hGm = "2G2 2D3 2G3 1Bb3 1C4 2D4 2Bb3 2G3 2D3 | ";
    const std::string hDb = "2Db3 2Ab3 2Db4 1Eb4 1F4 2Ab4 2Eb4 2Db4 2Ab3 | ";
    // Over the gate the figure opens out: every other note an octave up, in sixteenths at the top.
    const std::string hAb_up = "2Ab2 2Eb3 2C4 1Eb4 1Ab4 2C5 1Bb4 1Ab4 2Eb4 2C4 | ";
    const std::string hBb_up = "2Bb2 2F3 2D4 1F4 1Bb4 2D5 1C5 1Bb4 2F4 2D4 | ";

    // The drums of the verse: the kick on one and under the third beat, the snare on three, half
    // time as a ship's slow roll; the fourth bar of a phrase turns.
    const std::string kVerse = "k.......k.q.....|";
    const std::string kTurn = "k.......k...k.q.|";
    const std::string sVerse = "........s.......|";
    const std::string sTurn = "........s.....gg|";
    const std::string sLead = "........s..g.frr|";

    // The pier: the harp alone on C, the bell, strings coming in, and the cello's first phrase.
    Section pier = a.section(6, "1 1 1 1 6 5M");
    a.tune(pier, Surf, surf, hCm + hCm + hCm + "2C3 2G3 2C4 1D4 1Eb4 2G4 2D4 2C4 1G3 1Ab3 | " + hAb + hG_run);
    a.tune(pier, Counter, cello, "16r | 16r | 6G3 1Ab3 1G3 4Eb3 4C3 | 12G3* 2F3 2Eb3 | 8Eb3 4C3 2Eb3 2F3 | 12D3* 4B2");
    written::chords(a, pier, strings, str, "32r | 32C4/Eb4/G4? | 16C4/Eb4/Ab4 | 16B3/D4/G4", held);
    a.shape(pier, strings, 30, 100);
    a.hit(a.row_of(pier), Bell, bl, a.note_for(0, 5));
    a.hit(a.row_of(pier, 4), Bell, bl, a.note_for(8, 4));
    written::beat(a, pier, Tom, toms, "................|................|................|................|t...............|t.......m.m.hhhh");

    // The verse: two bars on each chord of the lament, C minor, B flat, A flat, and F minor falling
    // to G. The horn's tune rises to the minor third and sinks, in sixteenths round its long notes.
    const std::string verse_call = "3C5 1D5 1Eb5 1F5 1Eb5 1D5 4C5 3G4 1C5 | 4Eb5 1D5 1C5 1D5 1F5 6~G5* 2r | ";
    const std::string verse_tune = verse_call + "3F5 1Eb5 1D5 1C5 2D5 4F5 3D5 1Bb4 | 6D5 1C5 1D5 6Bb4* 2r | "
                                   "3C5 1D5 1Eb5 1D5 2C5 4Ab4 3C5 1Eb5 | 3Ab5 1Bb5 1Ab5 1G5 1F5 1G5 6Eb5* 2r | "
                                   "3F5 1Eb5 1D5 1C5 2D5 4Ab4 2C5 1Eb5 1F5 | 4D5 1Eb5 1D5 1C5 1D5 6B4* 2r";
    const std::string verse_bass = "14C2 2Bb1 | 12C2 2D2 2Eb2 | 14Bb1 2A1 | 12Bb1 2D2 2C2 | 14Ab1 2G1 | 12Ab1 2Bb1 2C2 | 12F1 4Ab1 | 8G1 4G1 2A1 2B1";
    const std::string verse_strings = "32Eb4/G4/C5? | 32D4/F4/Bb4? | 32C4/Eb4/Ab4? | 16C4/F4/Ab4? | 16B3/D4/G4?";
    const std::string verse_harp = hCm + hCm + hBb + hBb + hAb + hAb + hFm + hG_run;
    auto verse_of = [&](const Section& s, const std::string& kicks_after, const std::string& snares_after, const std::string& tune) {
        a.release(s, {Echo, Counter, Tom});
        written::beat(a, s, Kick, kicks, kVerse + kVerse + kVerse + kTurn + kicks_after);
        written::beat(a, s, Snare, snares, sVerse + sVerse + sVerse + sTurn + snares_after);
        a.tune(s, Surf, surf, verse_harp);
        a.tune(s, Bass, bs, verse_bass);
        written::chords(a, s, strings, str, verse_strings, held);
        a.tune(s, Horn, hn, tune);
        a.hit(a.row_of(s), Bell, bl, a.note_for(7, 4));
    };
    // The ropes: the harp's figure, the bass and the ship's roll looped over four bars, the bass
    // sliding in semitones back to C; played twice, the horn resting.
    Section ropes = a.section(4, "1 1 7 6");
    a.release(ropes, {Horn, Echo, Counter});
    written::beat(a, ropes, Kick, kicks, kVerse + kVerse + kVerse + kTurn);
    written::beat(a, ropes, Snare, snares, sVerse + sVerse + sVerse + sTurn);
    a.tune(ropes, Surf, surf, hCm + hCm + hBb + hAb);
    a.tune(ropes, Bass, bs, "6C2 2C2 4G1 4C2 | 6C2 2C2 4Eb2 2D2 2Db2 | 6Bb1 2Bb1 4F1 4Bb1 | 6Ab1 2Ab1 4Eb1 2A1 2B1");
    written::chords(a, ropes, strings, str, "32C4/Eb4/G4? | 16Bb3/D4/F4? | 16Ab3/C4/Eb4?", held);
    a.again(ropes);

    Section verse = a.section(8, "1 1 7 7 6 6 4 5M");
    a.restart_at(verse);
    verse_of(verse, kVerse + kVerse + kVerse + kTurn, sVerse + sVerse + sVerse + sLead, verse_tune);

    // The verse again: the tune answers higher and ends low on G; the cello walks under it in
    // steps, the kick picks up and the toms turn the phrase.
    Section verse2 = a.section(8, "1 1 7 7 6 6 4 5M");
    a.release(verse2, {Echo});
    const std::string kBusy = "k.......k.q...k.|";
    written::beat(a, verse2, Kick, kicks, kVerse + kBusy + kVerse + kTurn + kVerse + kBusy + kVerse + "k.......k.k.k.k.|");
    written::beat(a, verse2, Snare, snares, sVerse + sVerse + sVerse + sTurn + sVerse + sVerse + sVerse + "........s.g.s.rr|");
    written::beat(a, verse2, Tom, toms, std::string(48, '.') + "..........m.t.t.|" + std::string(48, '.') + "..........h.m.tt|");
    a.tune(verse2, Surf, surf, verse_harp);
    a.tune(verse2, Bass, bs, "14C2 2Bb1 | 12C2 2D2 2Eb2 | 14Bb1 2A1 | 12Bb1 2D2 2C2 | 14Ab1 2G1 | 12Ab1 2Bb1 2C2 | 12F1 2Ab1 2F1 | 12G1 2F1 2D1");
    written::chords(a, verse2, strings, str, "32Eb4/G4/C5? | 32D4/F4/Bb4? | 32Eb4/Ab4/C5? | 16C4/F4/Ab4? | 16D4/G4/B4?", held);
    a.tune(verse2, Horn, hn,
           verse_call + "3Bb5 1Ab5 1G5 1F5 2G5 4F5 3D5 1F5 | 6F5 1Eb5 1D5 6Bb4* 2r | "
           "3C5 1D5 1Eb5 1F5 2G5 4Eb5 3C5 1G5 | 3Ab5 1Bb5 1Ab5 1G5 1F5 1G5 6C5* 2r | 3C5 1Bb4 1Ab4 1Bb4 2C5 4F5 2Eb5 2D5 | 6C5 1B4 1C5 8G4*");
    a.tune(verse2, Counter, cello, "8C4 6Eb4 2D4 | 8C4 8G3 | 8D4 6F4 2Eb4 | 8D4 8Bb3 | 8Eb4 6C4 2Bb3 | 8Ab3 8C4 | 8Ab3 4C4 4F3 | 12G3* 4B3");

    // The gate: into the relative major's light, two bars on A flat, two on B flat, then G minor,
    // C minor, F minor and G. The hook strikes the E flat three times and climbs.
    const std::string gate_hook = "3Eb5 1Eb5 2Eb5 1F5 1G5 3F5 1Eb5 2C5 2Eb5 | 6C5 1Bb4 1C5 6Ab4* 2r | 3F5 1F5 2F5 1G5 1Ab5 3G5 1F5 2D5 2F5 | 6D5 1Eb5 1F5 8~Bb5* | ";
    const std::string gate_bass_head = "6Ab1 2Ab1 4Eb2 4Ab1 | 6Ab1 2Ab1 4C2 2Bb1 2G1 | 6Bb1 2Bb1 4F2 4Bb1 | 6Bb1 2Bb1 4D2 2C2 2A1 | ";
    const std::string gate_strings_head = "32C4/Eb4/Ab4? | 32D4/F4/Bb4? | ";
    const std::string kGate = "k...k...k...k.q.|";
    const std::string sGate = "....s.......s...|";
    const std::string sGateTurn = "....s.......s.gs|";
    const std::string tGate = "c.........m.t...|";
    const std::string tGateOn = "..........m.t...|";
    auto gate_of = [&](const Section& s, const std::string& answer, const std::string& bass_answer,
                       const std::string& strings_answer, const std::string& last_drums) {
        a.release(s, {Bell, Counter});
        written::beat(a, s, Kick, kicks, kGate + kGate + kGate + "k...k...k...k.k.|" + kGate + kGate + kGate + "k...k...k.k.k.k.|");
        written::beat(a, s, Snare, snares, sGate + sGate + sGate + sGateTurn + sGate + sGate + sGate + last_drums);
        written::beat(a, s, Tom, toms, tGate + tGateOn + tGateOn + "..........m.t.tt|" + tGateOn + tGateOn + tGateOn + "t..t..m.m.h.hhhh|");
        a.tune(s, Surf, surf, hAb_up + hAb + hBb_up + hBb + hGm + hCm + hFm + hG_run);
        a.tune(s, Bass, bs, gate_bass_head + bass_answer);
        written::chords(a, s, strings, str, gate_strings_head + strings_answer, held);
        a.tune(s, Horn, hn, gate_hook + answer);
        a.echo(s, Horn, Echo, 3, 40, 240);
    };
    Section gate = a.section(8, "6 6 7 7 5 1 4 5M");
    gate_of(gate, "3G5 1F5 2D5 3Bb4 1C5 4D5 2G5 | 4G5 1F5 1Eb5 1D5 1C5 8G5* | 3Ab5 1G5 2F5 3Eb5 1D5 2C5 2Bb4 2Ab4 | 4B4 1C5 1D5 1Eb5 1F5 6~G5* 2r",
            "6G1 2G1 4D2 4G1 | 6C2 2C2 4G1 4Bb1 | 6F1 2F1 4C2 4Ab1 | 8G1 4G1 2A1 2B1",
            "16D4/G4/Bb4? | 16Eb4/G4/C5? | 16F4/Ab4/C5? | 16D4/G4/B4?", sLead);
    // The gate twice, note for note.
    a.again(gate);

    // The verse a last time: its first half as before, then the horn rests and the cello takes the
    // tune's answer low, over the kick alone.
    Section verse3 = a.section(8, "1 1 7 7 6 6 4 5M");
    verse_of(verse3, "k...............|k...............|k.......k.......|k.......k.k.k.k.|",
             std::string(48, '.') + "|........s.s.rrrr|", verse_call + "3F5 1Eb5 1D5 1C5 2D5 4F5 3D5 1Bb4 | 6D5 1C5 1D5 6Bb4* 2r | 64r");
    a.tune(verse3, Counter, cello,
           "64r | 3C4 1D4 1Eb4 1D4 2C4 4Ab3 3C4 1Eb4 | 3Ab4 1Bb4 1Ab4 1G4 1F4 1G4 6Eb4* 2r | 3F4 1Eb4 1D4 1C4 2D4 4Ab3 2C4 1Eb4 1F4 | "
           "4D4 1Eb4 1D4 1C4 1D4 6B3* 2r");

    // The storm: four bars over D flat, four over G, the toms building from far off; the cello
    // climbs and the horn holds long notes over it, slid from one to the next.
    Section storm = a.section(8, "b2 b2 b2 b2 5M 5M 5M 5M7");
    a.release(storm, {Horn, Echo, Bell});
    written::beat(a, storm, Tom, toms,
                  "C...............|t.......t.......|t.......t...t...|t...t...t...t.t.|"
                  "C.......t.......|t...t...t...t.t.|t.t.t.t.m.m.m.m.|t.t.m.m.h.h.hhhh|");
    a.shape(storm, {Tom}, 45, 110);
    written::beat(a, storm, Kick, kicks, std::string(7, '.') + "........." + "|k...............|k.......k.......|k.......k...k...|"
                                             "k...............|k.......k.......|k...k...k...k...|k.k.k.k.k.k.k.k.|");
    written::beat(a, storm, Snare, snares, std::string(112, '.') + "s.s.s.s.ssssrrrr|");
    a.tune(storm, Surf, surf, hDb + hDb + hDb + "2Db3 2Ab3 2Db4 1Eb4 1F4 2Ab4 1F4 1Eb4 1Db4 1C4 1Bb3 1Ab3 | " + hG + hG + hG + hG_run);
    a.tune(storm, Bass, bs, "64Db1 | 32G1 | 16G1 | 8G1 4F1 4D1");
    written::chords(a, storm, strings, str, "32Db4/F4/Ab4 | 32Db4/F4/Bb4 | 32B3/D4/G4 | 16B3/D4/F4 | 16B3/D4/G4!", held);
    a.tune(storm, Counter, cello, "8F3 8Ab3 | 8Db4 6C4 2Bb3 | 8Ab3 8F3 | 4Ab3 4Bb3 8C4 | 8B3 8D4 | 8G4 6F4 2D4 | 8B3 8D4 | 8G3 8F3*");
    a.tune(storm, Horn, hn, "16r | 16r | 16F5* | 12~Ab5* 4Bb5 | 16F5* | 12~D5* 4F5 | 16~G5* | 12B4* 4r");
    a.shape(storm, {StrA, StrB, StrC, Counter}, 60, 110);

    // The last gate: the hook with the cello under it and the storm's drive on the kick; its
    // answer climbs on to C, then falls as the first did and turns up to G over the dominant
    // seventh, and the harp runs on into the quay.
    Section last_gate = a.section(8, "6 6 7 7 5 1 4 5M7");
    gate_of(last_gate, "3Bb5 1A5 2G5 3D5 1Eb5 4G5 2Bb5 | 4C6 1Bb5 1Ab5 1G5 1F5 8Eb5* | 3Ab5 1G5 2F5 3Eb5 1D5 2C5 2Bb4 2Ab4 | 4B4 1C5 1D5 1Eb5 1F5 6~G5* 2r",
            "6G1 2G1 4D2 4G1 | 6C2 2C2 4G1 4Bb1 | 6F1 2F1 4C2 4Ab1 | 8G1 4F1 2D1 2B0",
            "16D4/G4/Bb4? | 16Eb4/G4/C5? | 16F4/Ab4/C5? | 16F4/G4/B4?", "....s.......s.rr|");
    a.tune(last_gate, Counter, cello, "8Ab3 8C4 | 8Eb4 6C4 2Bb3 | 8Bb3 8D4 | 8F4 8D4 | 8G3 8Bb3 | 8C4 8Eb4 | 8F3 8Ab3 | 8G3 8B3*");

    // The quay: the band falls away on G, the harp and the bell alone, the strings' suspension
    // resolving; played twice, and the horn's last call leads the loop back into the verse.
    Section quay = a.section(4, "5M 5M 5M 5M");
    a.release(quay, {Echo, Counter, Horn});
    written::beat(a, quay, Tom, toms, "c...............|................|t...............|t.......m.m.hhhh|");
    written::beat(a, quay, Kick, kicks, "k...............|k...............|k.......k.......|k.......k.k.k.k.|");
    written::beat(a, quay, Snare, snares, std::string(48, '.') + "|........s.g.srrr|");
    a.tune(quay, Surf, surf, hG + hG + hG + hG_run);
    a.tune(quay, Bass, bs, "32G1 | 16G1 | 12G1 2A1 2B1");
    written::chords(a, quay, strings, str, "16C4/D4/G4 | 16B3/D4/G4 | 16B3/F4/Ab4 | 16B3/D4/G4", held);
    a.tune(quay, Horn, hn, "16r | 4G4 2Ab4 2B4 8D5* | 3F5 1Eb5 2D5 2C5 8B4* | 16r");
    a.hit(a.row_of(quay), Bell, bl, a.note_for(7, 4));
    a.hit(a.row_of(quay, 2), Bell, bl, a.note_for(0, 5));
    a.again(quay);
    return finish(a);
}

}  // namespace songs::dorrum
