#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// Gnomes by the fire: a cosy folk tune in A; guitar, recorder and brushes, close together in a
// narrow picture, the recorders tuned a little sharp as wooden ones are when warm.
// Form: the guitar alone; the verse on the recorder, two strains of eight bars; the dance (the
// chorus), two strains on other chords; the verse again, its second strain written out anew with
// an alto recorder under it; the dance note for note; a quiet story by the fire, told by the
// alto in F sharp minor with borrowed D minor and G; the last dance, the alto and the guitar
// along in its second strain; and the fire dying down with the guitar alone.
ComposedSong tomtar_vid_brasan() {
    Arrangement a({.tonic = 9, .mode = Mode::Major,
                   .speed = 6, .bpm = 104, .tuning_cents = 12},
                  12);
    a.gain = 1.8;
    enum { Kick, Rim, Shaker, Brushes, Bass, PadA, PadB, PadC, Guitar, Recorder, Second, Double };
    // 16-bit samples at 22 kHz. A soft kit by the fire: a felt kick, brushes swept with no stick
    // at all (wires that hiss and stop), a woody rim and a shaker; each sample tuned by ear on
    // its own, the recorders sharper than the rest.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 92, .end_hz = 70, .drop_s = 0.025, .decay_s = 0.1, .click = 0.15, .click_hz = 1200,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 160, .body_overtone = 1.45, .body_decay_s = 0.03, .body_level = 0.25, .tail_hz = 2400,
                 .tail_width = 0.35, .tail_decay_s = 0.09, .tail_level = 1.3, .crack = 0};
    kit.rim = {.body_hz = 480, .body_decay_s = 0.01, .body_level = 1.1, .tail_decay_s = 0.012, .tail_level = 0.3};
    kit.shaker = {.length_s = 0.13, .beads_hz = 5600};
    kit.dirt = 0.35;
    kit.room = 0.2;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 940), 42, false);
    const int rim = a.add(library().drum("rim", synth::Drum::Rim, kit, 131), 24, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 132), 15, false);
    const int brushes = a.add(library().drum("brushes", synth::Drum::Snare, kit, 133), 26, false);
    const int bs = a.add(library().bass({.name = "upright", .brightness = 2.2, .attack_brightness = 7, .tilt = 1.6, .decay = 20,
                                         .sustain = 20, .seed = 134}),
                         50, true, -5);
    const int pd = a.add(library().pad({.name = "warm pad", .brightness = 4, .tilt = 1.8, .detune = 0.6, .attack = 50, .seed = 135}), 15, true, 2);
    const int gtr = a.add(library().pluck({.name = "guitar", .seconds = 1.0, .damping = 0.35, .brightness = 0.55, .seed = 136}), 30, true, -1);
    const int rec = a.add(library().lead({.name = "recorder", .brightness = 3, .tilt = 2.0, .odd = true, .breath = 0.65, .attack = 4,
                                          .vibrato = {0, 30, 2, 24}, .seed = 137}),
                          34, true, 11);
    const int alto = a.add(library().lead({.name = "alto recorder", .brightness = 2.4, .tilt = 2.2, .odd = true, .breath = 0.5,
                                           .attack = 6, .vibrato = {0, 30, 2, 20}, .seed = 138}),
                           26, true, 8);
    const std::vector<int> pads = {PadA, PadB, PadC};
    narrow_stereo(a, 56, {Kick, Bass});
    library().habits(a, {"warm your hands"});
    a.swing(2, 2);

    // The verse, two strains of eight bars: the third twice, up to the fifth and back, answered
    // down to the tonic; again, closing on the dominant; then through F sharp minor and B major
    // up to E. The second strain climbs to the top A instead, and comes home.
    const std::string hook = "2C#5 2C#5 2D5 2E5 2E5 2D5 4C#5 | 2D5 2D5 2C#5 2B4 2A4 2F#4 4A4 | 2C#5 2C#5 2D5 2E5 2E5 2F#5 4E5 | "
                             "4D5 2C#5 2B4 6B4 2r";
    const std::string verse_tune =
        hook + " | 2C#5 2C#5 2D5 2C#5 2A4 2B4 4C#5 | 2D5 2D5 2E5 2F#5 2E5 2D5 4D5 | 2F#5 2F#5 2D#5 2E5 2F#5 2E5 4D#5 | 12E5* 4r";
    const std::string verse_home_tune =
        hook + " | 2C#5 2D5 2E5 2F#5 4A5 4F#5 | 4F#5 2E5 2D5 4D5 4B4 | 4C#5 2B4 2A4 4B4 4G#4 | 12A4* 4r";
    // The second verse's second strain, written out: it starts from the top A, runs on over its
    // breath and climbs through E, sliding up to the top; the alto sings under it.
    const std::string verse_turn_tune =
        "2A5 2A5 2G#5 2F#5 2E5 2D5 4C#5 | 2D5 2D5 2C#5 2B4 2A4 2F#4 4A4 | 2C#5 2C#5 2D5 2E5 2E5 2F#5 4E5 | 4D5 2C#5 2B4 4B4 2C#5 2D5 | "
        "2E5 2E5 2F#5 2G#5 4~A5 4F#5 | 4F#5 2E5 2D5 4D5 4B4 | 4C#5 2B4 2A4 4B4 4G#4 | 12A4* 4r";
    const std::string verse_turn_alto = "8C#5 8A4 | 8A4 8F#4 | 8E4 8A4 | 8G#4 8E4 | 8F#4 8A4 | 8A4 8F#4 | 8G#4 8E4 | 12E4* 4r";
    // The dance: a turn round the top of the chord, then the fall through E to A; its second
    // strain climbs through C sharp minor and B minor to the top B.
    const std::string dance_hook = "2F#5 2F#5 2E5 2F#5 4A5 4F#5 | 2E5 2E5 2D5 2E5 4G#5 4E5";
    const std::string dance_tune = dance_hook + " | 2C#5 2C#5 2D5 2E5 4F#5 4E5 | 2F#5 2F#5 2E5 2C#5 8A4* | " + dance_hook +
                                   " | 2A5 2A5 2G#5 2F#5 4E5 4C#5 | 12A4* 4r";
    const std::string dance_high_tune = dance_hook + " | 2G#5 2G#5 2F#5 2E5 4C#5 4E5 | 2F#5 2F#5 2E5 2C#5 8A4* | "
                                                     "2D5 2D5 2C#5 2B4 4D5 4F#5 | 2E5 2E5 2F#5 2G#5 4A5 4B5 | 2A5 2A5 2G#5 2F#5 4E5 4C#5 | 12A4* 4r";
    const std::string dance_high_alto = "8A4 8A4 | 8G#4 8B4 | 8G#4 8E4 | 8F#4 8A4 | 8F#4 8D4 | 8E4 8G#4 | 8A4 8G#4 | 12A4* 4r";
    const char* verse_chords = "1 4 1 5 6 4 2M7 5";
    const char* verse_home_chords = "1 4 1 5 6 4 5 1";
    const char* dance_chords = "4 5 1 6 4 5 1 1";
    const char* dance_high_chords = "4 5 3 6 2 5 1 1";

    auto verse_band = [&](const Section& s, bool busy) {
        a.drums(s, Brushes, brushes, "....x.......x..s");
        a.drums(s, Kick, kick, busy ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
        a.drums(s, Rim, rim, "....x.......x.......x.......x..g");
        a.drums(s, Shaker, shaker, busy ? "h.hsh.hsh.hsh.hshghshghshghshghs" : "h...h.hsh...h.hsh...h.hsh.h.hghs");
        a.bass(s, Bass, bs, busy ? "R.....F...R...A.R.....F...T...C." : "R.....F...R...A.", 2);
        a.arpeggio(s, Guitar, gtr, 3, busy ? "0.2.1.2.3.2.1.2.0.2.1.2.4.3.2.1." : "0.2.1.2.3.2.1.2.");
    };
    auto dance_band = [&](const Section& s) {
        a.drums(s, Brushes, brushes, "....x.......x..s");
        a.drums(s, Kick, kick, "x...x...x...x...");
        a.drums(s, Rim, rim, "....x..g....x..g....x..g....x.xg");
        a.drums(s, Shaker, shaker, "xgxsxgxsxgxsxgxs");
        a.bass(s, Bass, bs, "R...F...R...F.A.", 2);
        a.pads(s, pads, pd, 4, ".");
        a.arpeggio(s, Guitar, gtr, 3, "0.1.2.3.4.3.2.1.");
    };

    // The guitar alone, picking the verse's chords.
    Section intro = a.section(4, "1 4 1 5");
    a.arpeggio(intro, Guitar, gtr, 3, "0.2.1.2.3.2.1.2.");

    Section verse = a.section(8, verse_chords);
    a.restart_at(verse);
    a.release(verse, {Second, PadA, PadB, PadC, Double});
    verse_band(verse, false);
    a.tune(verse, Recorder, rec, verse_tune);
    Section verse_home = a.section(8, verse_home_chords);
    verse_band(verse_home, false);
    a.tune(verse_home, Recorder, rec, verse_home_tune);

    // The dance, the chorus: on chords of its own, written once and played note for note.
    Section dance = a.section(8, dance_chords);
    a.release(dance, {Second, Double});
    dance_band(dance);
    a.tune(dance, Recorder, rec, dance_tune);
    Section dance_high = a.section(8, dance_high_chords);
    dance_band(dance_high);
    a.tune(dance_high, Recorder, rec, dance_high_tune);

    a.again(verse);
    Section verse_turn = a.section(8, verse_home_chords);
    a.release(verse_turn, {PadA, PadB, PadC});
    verse_band(verse_turn, true);
    a.tune(verse_turn, Recorder, rec, verse_turn_tune);
    a.tune(verse_turn, Second, alto, verse_turn_alto);

    a.again(dance);
    a.again(dance_high);

    // The story: the drums rest but for the brushes; the alto recorder tells it, low and slow,
    // over F sharp minor, the borrowed D minor and G, and a suspended E.
    Section story = a.section(8, "6 2 4m 1 b7 4 5s 5");
    a.release(story, {Recorder, Second, Bass, Double});
    a.drums(story, Brushes, brushes, "....x.......x..s");
    a.arpeggio(story, Guitar, gtr, 3, "0...2...1...2...");
    a.pads(story, pads, pd, 4, "x...............");
    a.tune(story, Second, alto, "8C#5 4B4 4A4 | 8D5 4C#5 4B4 | 8F5 4E5 4D5 | 12C#5* 4r | 8D5 4B4 4G4 | 8A4 4B4 4D5 | 8A4 4B4 4D5 | 12E5* 4r");
    a.fill(story, Rim, rim, "........g.g.x.xx");

    // The last dance: its first strain as before, its second with the alto under it and the
    // guitar along an octave below on the other side.
    a.again(dance);
    Section last_dance = a.section(8, dance_high_chords);
    a.release(last_dance, {Second});
    dance_band(last_dance);
    a.tune(last_dance, Recorder, rec, dance_high_tune);
    a.tune(last_dance, Second, alto, dance_high_alto);
    a.doubled(last_dance, Recorder, Double, gtr, -12, 80, 0xA8);

    // The fire dies down: the guitar alone with the brushes, quieter bar by bar.
    Section embers = a.section(6, "1 4 1 5 4 1");
    a.release(embers, {Recorder, Second, Bass, PadA, PadB, PadC, Double});
    a.drums(embers, Brushes, brushes, "....x.......x...");
    a.arpeggio(embers, Guitar, gtr, 3, "0.2.1.2.3.2.1.2.");
    a.shape(embers, {Guitar, Brushes}, 100, 45);
    return finish(a);
}

}  // namespace songs::vintu
