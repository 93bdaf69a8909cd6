#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

namespace songs::vintu {

// Horseradish: hot and quick, phrygian, tracker arpeggios under a biting square lead.
// Form: no intro, the band comes in on the hook. Verse (a phrase and its answer over the E-F rock
// of the mode), chorus (C, D minor, E minor and a borrowed E major that pulls home), the verse
// again with its ends rewritten, the chorus, a middle eight that climbs from A minor, the chorus
// twice, and a cold stop on the band's unison hits.
ComposedSong pepparrot() {
    Arrangement a({.tonic = 4, .mode = Mode::Phrygian,
                   .speed = 5, .bpm = 116, .tuning_cents = 15},
                  10);
    a.gain = 1.8;
    enum { Kick, Clap, Hat, Block, Bass, Chip, Lead, Echo, Stab, Crash };
    // An Amiga song: 8-bit samples at 16.7 kHz (the metal at 27.9 kHz), the kick and the bass at 8.4
    // kHz. A small drum machine: a short bridged-T kick that barely drops, three quick hands, square-
    // wave hats that tick; each sample tuned by ear a little sharp.
    const InstrumentLibrary lib = library().bank({.rate = 16726, .drum_rate = 16726, .sixteen_bit = false});
    const InstrumentLibrary low = library().bank({.rate = 8363, .drum_rate = 8363, .sixteen_bit = false});
    const InstrumentLibrary metal = library().bank({.rate = 16726, .drum_rate = 27928, .sixteen_bit = false});
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 150, .end_hz = 62, .drop_s = 0.012, .decay_s = 0.09, .click = 0.7, .click_hz = 4200,
                .circuit = synth::KickCircuit::BridgedT};
    kit.clap = {.claps = 3, .gap_s = 0.006, .gap_jitter_s = 0.003, .hands_hz = 1900, .hands_width = 1.8, .tail_s = 0.06,
                .body_hz = 240, .body_decay_s = 0.02, .body_level = 0.35};
    kit.closed_hat = {.decay_s = 0.016, .pitch = 1.15, .ring = 6, .metal = 1.0, .sizzle = 0.3, .sizzle_hz = 7000,
                      .source = synth::MetalSource::Squares};
    kit.crash = {.decay_s = 0.45, .pitch = 0.95, .ring = 3, .metal = 0.8, .sizzle = 0.7, .sizzle_hz = 7000,
                 .source = synth::MetalSource::Squares};
    kit.open_hat = {.decay_s = 0.1, .pitch = 1.1, .ring = 6, .metal = 1.0, .sizzle = 0.4, .sizzle_hz = 7000,
                    .source = synth::MetalSource::Squares};
    kit.high_tom = {.hz = 210, .bend = 0.3, .decay_s = 0.1, .stick_hz = 3000};
    kit.dirt = 0.15;
    kit.room = 0.03;
    const int kick = a.add(low.drum("tight kick", synth::Drum::Kick, kit, 922), 20, false);
    const int clap = a.add(lib.drum("clap", synth::Drum::Clap, kit, 81), 40, false);
    const int hat = a.add(metal.drum("hat", synth::Drum::ClosedHat, kit, 82), 22, false);
    const int blk = a.add(synth::knock("woodblock", 880, 0.02, 0.2, 83), 24, false);
    const int bs = a.add(low.bass({.name = "pluck bass", .brightness = 6, .attack_brightness = 16, .odd = true,
                                   .decay = 10, .sustain = 16, .seed = 84}),
                         18, true, -5);
    const int chip = a.add(lib.organ({.name = "chip", .drawbars = {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11}, .seed = 85}), 12, true, 8);
    const int ld = a.add(lib.lead({.name = "square", .brightness = 10, .tilt = 1.0, .odd = true, .breath = 0, .attack = 1,
                                   .vibrato = {1, 0, 3, 36}, .seed = 86}),
                         25, true, 3);
    const int stab = a.add(lib.pluck({.name = "stab", .seconds = 0.3, .damping = 0.8, .brightness = 1.0, .seed = 87}), 20, true, 12);
    const int crash = a.add(metal.drum("crash", synth::Drum::Crash, kit, 88), 20, false);
    const int open_hat = a.add(metal.drum("open hat", synth::Drum::OpenHat, kit, 89), 20, false);
    const int tom = a.add(lib.drum("tom", synth::Drum::HighTom, kit, 90), 34, false);
    // Tracker-hard: left, right, right, left; the kick and the bass in the middle.
    amiga_stereo(a, 100, {Kick, Bass});
    a.swing(1, 1);
    library().habits(a, {"hot hot hot!"});

    // The verse: the tonic hammered, the flat second and back; the answer climbs to the fifth.
    const char* const kVerseCall =
        "2E5 2E5 2F5 2E5 4D5 4B4 | 2C5 2C5 2D5 2C5 4A4 4F4 | 2G4 2G4 2A4 2B4 4C5 4B4 | 4A4 4G4 8F4 | "
        "2D5 2D5 2E5 2F5 4E5 4D5 | 2C5 2C5 2D5 2E5 4D5 4C5 | 2A4 2C5 2B4 2A4 4G4 4F4 | 4G4 4F4 8E4";
    const char* const kVerseAnswer =
        "2E5 2E5 2F5 2E5 4D5 4B4 | 2C5 2C5 2D5 2C5 4A4 4F4 | 2G4 2G4 2A4 2B4 4C5 4B4 | 4A4 4G4 8F4 | "
        "2D5 2D5 2E5 2F5 4G5 4F5 | 2E5 2E5 2F5 2G5 4F5 4E5 | 4D5 2C5 2D5 4F5 4C5 | 4B4 4D5 8E5";
    // The second verse: the same call, its answer written anew.
    const char* const kVerse2Answer =
        "2E5 2E5 2F5 2E5 4D5 4B4 | 2C5 2C5 2D5 2C5 4A4 4F4 | 2G4 2G4 2A4 2B4 4C5 4B4 | 4A4 4G4 8F4 | "
        "2D5 2D5 2E5 2F5 4G5 4F5 | 2E5 2E5 2F5 2G5 4F5 4E5 | 4C5 2A4 2C5 2D5 2C5 4A4 | 4B4 4D5 8E5";
    // The chorus: "hot, hot, hot" on the fifth of each chord, the verse's hook in the middle, the
    // top A at the end and down to the borrowed dominant.
    const char* const kChorus =
        "2G5 2G5 4G5 4E5 4C5 | 2F5 2F5 4F5 4D5 4A4 | 2E5 2E5 2F5 2E5 4D5 4B4 | 8E5 8r | "
        "2G5 2G5 4G5 4E5 4C5 | 2F5 2F5 4F5 4D5 4A4 | 2C5 2D5 2F5 2G5 8A5* | 8E5 4D5 4B4";
    // The middle eight climbs out of A minor and hands back to the chorus.
    const char* const kMiddle =
        "4A4 2B4 2C5 8E5 | 4D5 2C5 2B4 8G4 | 4C5 2D5 2C5 4A4 4F4 | 12B4* 4r | "
        "4A4 2B4 2C5 8E5 | 4D5 2C5 2B4 8G4 | 2A4 2C5 2F5 2E5 4D5 4C5 | 8C5 4D5 4E5";

    const char* const kMiddleAgain =
        "4A4 2B4 2C5 8E5 | 4D5 2C5 2B4 8G4 | 4C5 2D5 2C5 4A4 4F4 | 12B4* 4r | "
        "4A4 2B4 2C5 8E5 | 4D5 2C5 2B4 8G4 | 2A4 2C5 2F5 2E5 4D5 4C5 | 8B4 4D5 4E5";
    // The chip's solo over the verse's rock, twice round: the hook turned into running eighths.
    const char* const kSolo =
        "2E4 2F4 2E4 2D4 2E4 2F4 2G4 2E4 | 2F4 2E4 2D4 2C4 2D4 2E4 2F4 2D4 | 2E4 2F4 2E4 2D4 2E4 2F4 2G4 2A4 | 4G4 4F4 8E4 | "
        "2D4 2E4 2F4 2E4 2D4 2C4 2D4 2F4 | 2E4 2D4 2C4 2B3 2C4 2D4 2E4 2C4 | 2F4 2E4 2D4 2C4 2A3 2C4 2D4 2F4 | 8E4 8r | "
        "2E4 2F4 2E4 2D4 2E4 2F4 2G4 2E4 | 2F4 2E4 2D4 2C4 2D4 2E4 2F4 2D4 | 2E4 2F4 2G4 2A4 2B4 2A4 2G4 2E4 | 4F4 4E4 8D4 | "
        "2D4 2E4 2F4 2G4 2A4 2G4 2F4 2E4 | 2E4 2D4 2C4 2D4 2E4 2F4 2G4 2E4 | 2F4 2E4 2D4 2C4 2B3 2C4 2D4 2B3 | 8E4 8r";

    auto verse = [&](const char* tune, bool second) {
        Section s = a.section(8, "1 2 1 2 7 6 2 1");
        a.release(s, {Stab, Echo});
        a.drums(s, Kick, kick, second ? "x..x..x...x..x..x..x..x...x.xx.." : "x..x..x...x..x..");
        a.drums(s, Clap, clap, "....x.......x.......x.......x..x");
        a.drums(s, Hat, hat, second ? "xcxcxcxcxcxcxcxcxxcxxxcxxcxcxxxc" : "x.c.x.c.x.c.x.ccx.c.x.c.x.c.xcxc");
        a.drums(s, Block, blk, second ? "..x.....x.x....." : "..........x.....");
        a.bass(s, Bass, bs, "R.RO.R.RF.R.RO.A", 2);
        a.chip_chord(s, Chip, chip, 4, "x.....-.x.....-.");
        a.tune(s, Lead, ld, tune);
        return s;
    };

    const Section verse1 = verse(kVerseCall, false);
    a.restart_at(verse1);
    a.hit(a.row_of(verse1), Crash, crash);
    verse(kVerseAnswer, false);

    const Section chorus = a.section(8, "6 7 1 1 6 7 2 1M7");
    a.release(chorus, {Chip});
    a.drums(chorus, Kick, kick, "x...x...x...x...");
    a.drums(chorus, Clap, clap, "....x.......x..x");
    a.drums(chorus, Hat, hat, "xxcxxxcxxxcxxxcoxxcxxxcxxxcxxxxo", open_hat);
    a.hit(a.row_of(chorus), Crash, crash);
    a.hit(a.row_of(chorus, 4), Crash, crash);
    a.bass(chorus, Bass, bs, "R.R.R.R.O.O.R.R.R.RO.R.RO.O.R.AC", 2);
    a.arpeggio(chorus, Stab, stab, 4, "0.-.1.-.2.-.1.-.0.1.2.-.4.3.2.-.");
    a.tune(chorus, Lead, ld, kChorus);

    a.again(verse1);
    verse(kVerse2Answer, true);
    a.again(chorus);

    // The middle eight: half the kick, the clap on three, the stab answering the lead.
    const Section middle = a.section(16, "4 3 2 1 4 3 2 2 4 3 2 1 4 3 2 2");
    a.release(middle, {Echo});
    a.drums(middle, Kick, kick, "x.........x.....");
    a.drums(middle, Clap, clap, "........x.......");
    a.drums(middle, Hat, hat, "x.c.x.c.x.c.x.c.");
    a.drums(middle, Block, blk, "x..x..x...x..x..");
    a.bass(middle, Bass, bs, "R.....R...F...R.", 2);
    a.chip_chord(middle, Chip, chip, 4, "x...............");
    a.arpeggio(middle, Stab, stab, 3, "........0.1.2...");
    a.tune(middle, Lead, ld, kMiddle);
    a.tune(middle, Lead, ld, kMiddleAgain, {.bar = 8});
    a.fill(middle, Clap, clap, "x.x.x.x.....rrrr");
    a.fill(middle, Crash, tom, "........xxxx....");

    const Section solo = a.section(16, "1 2 1 2 7 6 2 1");
    a.release(solo, {Lead, Echo, Stab});
    a.drums(solo, Kick, kick, "x..x..x...x..x..x..x..x...x.xx..");
    a.drums(solo, Clap, clap, "....x.......x.......x.......x..x");
    a.drums(solo, Hat, hat, "xcxcxcxcxcxcxcxcxxcxxxcxxcxcxxxc");
    a.bass(solo, Bass, bs, "R.RO.R.RF.R.RO.A", 2);
    a.arpeggio(solo, Stab, stab, 3, "0.-.1.-.2.-.1.-.");
    a.tune(solo, Chip, chip, kSolo, {.tail_slide = 0});
    a.echo(solo, Chip, Echo, 3, 40, 32);

    a.again(chorus);
    a.again(chorus);

    // The stop: the band in unison on the off-beats, the last hit on the fourth beat.
    const Section stop = a.section(2, "1 1M");
    a.release(stop, {Chip, Stab, Echo});
    a.drums(stop, Kick, kick, "x..x..x.x.......x..x..x.....x...");
    a.drums(stop, Clap, clap, "x..x..x.x.......x..x..x.....X...");
    a.hit(a.row_of(stop, 1) + 12, Crash, crash);
    a.bass(stop, Bass, bs, "R..R..R.R.......R..R..R.....O...", 2);
    a.tune(stop, Lead, ld, "3E5 3E5 2F5 4E5 4r | 3E5 3E5 6F5 4E5!");
    return finish(a);
}

}  // namespace songs::vintu
