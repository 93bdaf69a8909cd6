#include "tools/xm/artists/vintu/vintu.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/synth/synth.h"

#include <string>

namespace songs::vintu {

// Gnomes by the fire: a cosy folk tune in A that goes round and round, as a dance tune played by
// the fire does; guitar, recorder, an upright bass and brushes, the recorders tuned a little sharp
// as wooden ones are when warm.
// Form: the alto recorder alone, the guitar joining it; the verse on the recorder, two strains of
// eight bars, the first hushed (no stamping, only the brushes stirring), the stamping coming in for
// the second; the dance, stamped out on its own off-beat figure, its first strain played twice,
// then its second on other chords; the verse again, turned and climbing, the alto under it; the
// dance in stop time; the story by the fire, quiet, told by the alto over F sharp minor, the
// borrowed D minor and G with no stamping at all, gathering again at its end; the last dance with
// the alto, its second strain lifted a tone with the guitar along; and round into the verse again.
ComposedSong tomtar_vid_brasan() {
    Arrangement a({.tonic = 9, .mode = Mode::Major,
                   .speed = 5, .bpm = 100, .tuning_cents = 12},
                  10);
    a.gain = 2.2;
    enum { Stamp, Brushes, Shaker, Bass, PadA, PadB, Guitar, Recorder, Second, Double };
    // 16-bit samples at 22 kHz. A soft kit by the fire: a felt kick, brushes that slap and stop
    // (a short hiss of wires, the head's thud under it), a woody rim and a small shaker; each
    // sample tuned by ear on its own, the recorders sharper than the rest.
    synth::DrumKit kit = library().kit();
    kit.kick = {.start_hz = 92, .end_hz = 70, .drop_s = 0.025, .decay_s = 0.1, .click = 0.3, .click_hz = 1500,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 160, .body_overtone = 1.45, .body_decay_s = 0.04, .body_level = 0.5, .tail_hz = 2200,
                 .tail_width = 0.5, .tail_decay_s = 0.05, .tail_level = 0.8, .crack = 0};
    kit.rim = {.body_hz = 480, .body_decay_s = 0.01, .body_level = 1.1, .tail_decay_s = 0.012, .tail_level = 0.3};
    kit.shaker = {.length_s = 0.04, .beads_hz = 5600};
    kit.dirt = 0.35;
    kit.room = 0.12;
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, kit, 940), 26, false);
    const int rim = a.add(library().drum("rim", synth::Drum::Rim, kit, 131), 24, false);
    const int shaker = a.add(library().drum("shaker", synth::Drum::Shaker, kit, 132), 9, false);
    const int brushes = a.add(library().drum("brushes", synth::Drum::Snare, kit, 133), 24, false);
    const int bs = a.add(library().bass({.name = "upright", .brightness = 2.2, .attack_brightness = 7, .tilt = 1.6, .decay = 20,
                                         .sustain = 20, .seed = 134}),
                         22, true, -5);
    const int pd = a.add(library().pad({.name = "warm pad", .brightness = 3, .tilt = 1.8, .detune = 0.6, .attack = 50, .seed = 135}), 10, true, 2);
    const int gtr = a.add(library().pluck({.name = "guitar", .seconds = 1.0, .damping = 0.35, .brightness = 0.55, .seed = 136}), 32, true, -1);
    const int rec = a.add(library().lead({.name = "recorder", .brightness = 3, .tilt = 2.0, .odd = true, .breath = 0.08, .attack = 4,
                                          .vibrato = {0, 30, 2, 24}, .seed = 137, .dry = true}),
                          34, true, 11);
    const int alto = a.add(library().lead({.name = "alto recorder", .brightness = 2.4, .tilt = 2.2, .odd = true, .breath = 0.04,
                                           .attack = 6, .vibrato = {0, 30, 2, 20}, .seed = 138, .dry = true}),
                           28, true, 8);
    const std::vector<int> pads = {PadA, PadB};
    // Played apart as a folk band sits: the guitar on the left, the recorder on the right, the
    // alto left of the middle, the brushes right and the shaker left; the kick and the bass in
    // the middle.
    const std::pair<int, int> places[] = {{Stamp, 128}, {Brushes, 200}, {Shaker, 56}, {Bass, 128}, {PadA, 16},
                                          {PadB, 240}, {Guitar, 24}, {Recorder, 220}, {Second, 60}, {Double, 40}};
    for (const auto& [channel, pan] : places) a.place(channel, pan);
    a.vibrato(Recorder, 5, 3);
    a.vibrato(Second, 4, 3);
    library().habits(a, {"warm your hands"});
    a.swing(2, 2);
    using written::Hit;
    const std::vector<Hit> stamp = {{'k', kick}, {'K', kick, a.volume_of(kick) * 5 / 4}, {'r', rim},
                                    {'g', rim, a.volume_of(rim) / 2}};
    const std::vector<Hit> brush = {{'b', brushes}, {'B', brushes, a.volume_of(brushes) * 5 / 4},
                                    {'s', brushes, a.volume_of(brushes) * 2 / 5}};
    const std::vector<Hit> shake = {{'s', shaker}, {'S', shaker, a.volume_of(shaker) * 5 / 4}, {'q', shaker, a.volume_of(shaker) / 2}};
    const TuneStyle held = {.tail_slide = 0};

    // The recorder's tunes. The verse: a call up the chord to the fifth, a neighbour above it and
    // down, turned round the D; answered from higher, up to the top A and sliding down to the E;
    // then the call again a third higher over F sharp minor, and the B chord leaning on the E it
    // slides home to. Its second time the call and its answer come back as they were, and the
    // strain turns home to A.
    const std::string call = "2A4 2C#5 3E5 1E5 2F#5 2E5 4C#5* | 2D5 2D5 2F#5 2F#5 1E5 1D5 1C#5 1D5 4B4*";
    const std::string answer = "2C#5 2E5 2A5 1A5 1A5 2G#5 2F#5 4~E5* | 2D5 2D5 2C#5 2A4 6~B4* 2r";
    const std::string lean = "2C#5 2C#5 3F#5 1F#5 2E5 2D5 4C#5* | 3D5 1E5 2F#5 2A5 1G#5 1F#5 1E5 1F#5 4D5* | "
                             "2D#5 2D#5 2F#5 1A5 1A5 2G#5 2F#5 2D#5 2F#5 | 10~E5* 2r 1B4 1C#5 2D5";
    const std::string verse_tune = call + " | " + answer + " | " + lean;
    const std::string home = "2C#5 2C#5 3F#5 1F#5 2A5 2F#5 4E5* | 3D5 1C#5 2B4 2D5 1F#5 1E5 1D5 1E5 4F#5* | "
                             "2E5 2E5 3D5 1C#5 2B4 2D5 2C#5 2B4 | 12~A4* 4r";
    const std::string verse_home_tune = call + " | " + answer + " | " + home;
    // The third time the call runs on in quicker notes and the rest comes back as it was; the
    // fourth calls down from the top A, and the answer and the way home follow as before.
    const std::string verse_cut_tune =
        "2A4 1C#5 1D5 3E5 1E5 2F#5 1G#5 1F#5 4E5* | 3D5 1E5 2F#5 2F#5 1A5 1G#5 1F#5 1E5 4D5* | " + answer + " | " + lean;
    const std::string verse_turn_tune =
        "3A5 1A5 2G#5 2F#5 2E5 2D5 4~C#5* | 2D5 1E5 1D5 2C#5 2B4 2A4 2F#4 4A4 | " + answer + " | " + home;
    const std::string verse_turn_alto = "8C#5 8A4 | 8A4 8F#4 | 8E4 8A4 | 8G#4 8E4 | 8F#4 8A4 | 8A4 8F#4 | 8G#4 8E4 | 12E4* 4r";
    // The dance: a turn round the top of the chord, its top notes struck twice, the fall through E
    // to A; its second strain climbs through C sharp minor and B minor, sliding up to the top B.
    const std::string dance_hook = "2F#5 2F#5 2E5 2F#5 2A5 2A5 4~F#5* | 2E5 2E5 2D5 2E5 3G#5 1F#5 4E5*";
    const std::string dance_tune = dance_hook + " | 2C#5 1D5 1C#5 2B4 2C#5 3E5 1F#5 4~E5* | 2F#5 2F#5 2E5 2C#5 8~A4* | " + dance_hook +
                                   " | 2A5 1B5 1A5 2G#5 2F#5 3E5 1D5 4C#5 | 12A4* 4r";
    const std::string dance_high_tune = dance_hook + " | 2G#5 1A5 1G#5 2F#5 2E5 4C#5 4E5 | 2F#5 2F#5 2E5 2C#5 8A4* | "
                                                     "2D5 2D5 2C#5 2B4 3D5 1E5 4~F#5* | 2E5 2E5 2F#5 2G#5 4A5 4~B5* | 2A5 2A5 2G#5 2F#5 4E5 4C#5 | 12~A4* 4r";
    // The dance with its turns: the long notes broken into a roll.
    const std::string dance_turned_hook = "2F#5 2F#5 2E5 2F#5 1A5 1B5 2A5 4F#5 | 2E5 2E5 2D5 2E5 1G#5 1A5 2G#5 4E5";
    const std::string dance_turned_tune = dance_turned_hook + " | 2C#5 2C#5 2D5 2E5 1F#5 1G#5 2F#5 4E5 | 2F#5 2F#5 2E5 2C#5 8A4* | " +
                                          dance_turned_hook + " | 2A5 2A5 2G#5 2F#5 1E5 1F#5 2E5 4C#5 | 12A4* 4r";
    const std::string dance_high_alto = "8A4 8A4 | 8G#4 8B4 | 8G#4 8E4 | 8F#4 8A4 | 8F#4 8D4 | 8E4 8G#4 | 8A4 8G#4 | 12A4* 4r";

    // The guitar's picking, a figure a chord, the thumb on the bass strings.
    const std::string gA = "2A3 2E4 2C#4 2E4 2A3 2E4 2C#4 2A4", gA2 = "2A3 2E4 2C#4 2E4 2E3 2E4 2C#4 2B3";
    const std::string gD = "2D3 2F#4 2A3 2F#4 2D3 2F#4 2A3 2D4", gE = "2E3 2G#4 2B3 2G#4 2E3 2G#4 2B3 2E4";
    const std::string gE7 = "2E3 2G#4 2B3 2D4 2E3 2G#4 2B3 2D4", gFm = "2F#3 2A4 2C#4 2A4 2F#3 2A4 2C#4 2F#4";
    const std::string gB7 = "2B2 2A4 2D#4 2A4 2F#3 2A4 2D#4 2B3", gCm = "2C#3 2G#4 2E4 2G#4 2C#3 2G#4 2E4 2C#4";
    const std::string gBm = "2B2 2F#4 2D4 2F#4 2B2 2F#4 2D4 2B3";
    const std::string verse_guitar = written::bars({gA, gD, gA, gE, gFm, gD, gB7, gE7});
    const std::string verse_home_guitar = written::bars({gA, gD, gA, gE, gFm, gD, gE7, gA2});
    // In the dance the guitar chops: the bass note, then the chord's top on the off-beat.
    const std::string cD = "2D3 2F#4 2A3 2A4 2D3 2F#4 2A3 2A4", cE = "2E3 2G#4 2B3 2B4 2E3 2G#4 2B3 2B4";
    const std::string cA = "2A3 2C#5 2E3 2A4 2A3 2C#5 2E3 2A4", cFm = "2F#3 2A4 2C#4 2C#5 2F#3 2A4 2C#4 2C#5";
    const std::string cCm = "2C#3 2G#4 2E4 2E5 2C#3 2G#4 2E4 2E5", cBm = "2B2 2F#4 2D4 2D5 2B2 2F#4 2D4 2D5";
    const std::string cAend = "2A3 2C#5 2E3 2A4 2E3 2G#3 2B3 2D4";
    const std::string dance_guitar = written::bars({cD, cE, cA, cFm, cD, cE, cA, cAend});
    const std::string dance_high_guitar = written::bars({cD, cE, cCm, cFm, cBm, cE, cA, cAend});

    // The upright, two to the bar, walking into the next chord at the ends of phrases; under the
    // verse's D chords it keeps the A, then the F sharp, as pedals.
    const std::string verse_bass = written::bars({"4A1 4E2 4A1 2B1 2C#2", "6A1 2A1 4A1 4A1", "4A1 4E2 4A1 4E2", "4E2 4B1 4E2 2D2 2C#2",
                                                  "4F#1 2A1 2C#2 4F#1 2G#1 2A1", "6F#1 2F#1 4F#1 4A1", "4B1 4F#1 4B1 2C#2 2D#2",
                                                  "4E2 4B1 2E1 2F#1 2G#1 2B1"});
    const std::string verse_home_bass = written::bars({"4A1 4E2 4A1 2B1 2C#2", "6A1 2A1 4A1 4A1", "4A1 4E2 4A1 4E2", "4E2 4B1 4E2 2D2 2C#2",
                                                       "4F#1 2A1 2C#2 4F#1 2G#1 2A1", "6F#1 2F#1 4F#1 2A1 2B1", "4E2 4B1 4E2 4B1",
                                                       "4A1 4E2 4A1 2E2 2C#2"});
    const std::string dance_bass = written::bars({"4D2 4A1 4D2 4A1", "4E2 4B1 4E2 4B1", "4A1 4E2 4A1 4E2", "4F#1 2A1 2C#2 4F#1 2G#1 2A1",
                                                  "4D2 4A1 4D2 4A1", "4E2 4B1 4E2 4B1", "4A1 4E2 4A1 4E2", "4A1 4E2 4A1 2G#1 2E1"});
    const std::string dance_high_bass = written::bars({"4D2 4A1 4D2 4A1", "4E2 4B1 4E2 4B1", "4C#2 4G#1 4C#2 4G#1", "4F#1 2A1 2C#2 4F#1 2G#1 2A1",
                                                       "4B1 4F#1 4B1 4F#1", "4E2 4B1 4E2 2D2 2B1", "4A1 4E2 4A1 4E2",
                                                       "4A1 4E2 4A1 2G#1 2E1"});
    const std::string dance_high_pads = "16F#3/A3 | 16G#3/B3 | 16G#3/C#4 | 16A3/C#4 | 16F#3/B3 | 16G#3/B3 | 30A3/C#4 2r";

    // The drums: a kick and a rim on one channel, the brushes, the shaker. Under the verse the
    // feet stamp on the one and just after the two and the three, the brushes on the backbeat;
    // the busy verse puts ghost clicks of the rim between.
    const std::string kV = "k.....k...k.....", kVend = "k.....k...k..grg", kVbusy = "k..g..k...k..gk.";
    const std::string bV = "....b.......b..s", bVend = "....b.....s.b.bb";
    const std::string sV = "..q.......q.....", sVbusy = "..s...q...s...q.";
    const std::string verse_stamp = written::bars({kV, kV, kV, kVend, kV, kV, kV, kVend});
    const std::string verse_stamp_busy = written::bars({kV, kVbusy, kV, kVend, kV, kVbusy, kV, "k.....k.r.r.rgrr"});
    const std::string verse_brush = written::bars({bV, bV, bV, bVend, bV, bV, bV, bVend});
    // The dance's own figure: the kick on the one, the and of two and of three, the rim on the
    // backbeat with ghosts before it; a roll of rims and kicks at the end of each strain.
    const std::string kD = "k..gr.k..gk.r..g", kDend = "k..gr.k..gk.r.rr";
    const std::string dance_stamp = written::bars({kD, kD, kD, kDend, kD, kD, kD, "k..gr.k.r.K.KrKK"});
    const std::string dance_brush = written::times(3, "....B.......B...") + " | ....B..s....B.s. | " +
                                    written::times(3, "....B.......B...") + " | ....B.......B.BB";

    // How a verse is played: hushed (the guitar, the bass and the brushes stirring, no stamping),
    // with the band, or busy.
    enum Drive { Hushed, Band, Busy };
    auto verse_in = [&](const std::string& tune, const std::string& guitar, const std::string& bass, Drive drive) {
        Section s = a.section(8, "1");
        a.tune(s, Guitar, gtr, guitar);
        a.tune(s, Bass, bs, bass, held);
        if (drive == Hushed) {
            written::beat(a, s, Brushes, brush, written::times(7, "....s.......s...") + " | ....s.......s.bb");
            a.shape(s, {Guitar, Bass, Recorder}, 50, 70);
        } else {
            written::beat(a, s, Stamp, stamp, drive == Busy ? verse_stamp_busy : verse_stamp);
            written::beat(a, s, Brushes, brush, verse_brush);
            written::beat(a, s, Shaker, shake, written::times(8, drive == Busy ? sVbusy : sV));
            if (drive == Band) a.shape(s, {Guitar, Bass, Recorder, Stamp}, 70, 90);
        }
        a.tune(s, Recorder, rec, tune);
        // The recorder's echo answers from the far side, a dotted eighth late.
        a.echo(s, Recorder, Double, 3, 40, 40);
        return s;
    };
    // The second time round the stamping doubles up on the last beat of each bar.
    const std::string kD2 = "k..gr.k..gk.r.kk";
    const std::string dance_stamp_doubled = written::bars({kD2, kD2, kD2, kDend, kD2, kD2, kD2, "k..gr.k.r.K.KrKK"});
    auto dance_in = [&](const std::string& tune, bool high, bool doubled) {
        Section s = a.section(8, "1");
        a.tune(s, Guitar, gtr, high ? dance_high_guitar : dance_guitar);
        a.tune(s, Bass, bs, high ? dance_high_bass : dance_bass, held);
        if (high) written::chords(a, s, pads, pd, dance_high_pads, held);
        written::beat(a, s, Stamp, stamp, doubled ? dance_stamp_doubled : dance_stamp);
        written::beat(a, s, Brushes, brush, dance_brush);
        written::beat(a, s, Shaker, shake, written::times(7, high ? "..s...q...s...s." : "..s.......s.....") + " | ..s...s...s.SqSS");
        a.tune(s, Recorder, rec, tune);
        return s;
    };

    // The alto alone, low and slow, a line that rises and sinks back; the guitar joins it under
    // its second phrase, and the brushes lead into the verse.
    const Section intro = a.section(4, "1");
    a.tune(intro, Second, alto, "4E4 2A4 2B4 6C#5* 2B4 | 3A4 1B4 2C#5 2E5 8~D5* | 2C#5 2B4 2A4 2F#4 8~E4* | "
                                "4G#4 2A4 2C#5 8~B4*");
    a.tune(intro, Guitar, gtr, written::bars({gA, gE7}), {.bar = 2});
    written::beat(a, intro, Brushes, brush, "................ | ........s.s.b.bb", 2);
    a.shape(intro, {Guitar}, 60, 90);

    const Section verse = verse_in(verse_tune, verse_guitar, verse_bass, Hushed);
    a.restart_at(verse);
    verse_in(verse_home_tune, verse_home_guitar, verse_home_bass, Band);
    // The first time round the dance plays its first strain twice, as dance tunes do.
    const Section dance = dance_in(dance_tune, false, false);
    a.echo(dance, Recorder, Double, 3, 40, 40);
    a.shape(dance, {Guitar, Bass, Recorder, Stamp, Brushes}, 80, 100);
    a.again(dance);
    a.echo(dance_in(dance_high_tune, true, false), Recorder, Double, 3, 40, 40);

    verse_in(verse_cut_tune, verse_guitar, verse_bass, Band);
    const Section turn = verse_in(verse_turn_tune, verse_home_guitar, verse_home_bass, Busy);
    a.tune(turn, Second, alto, verse_turn_alto);
    // The dance with its turns in stop time: the band only on each downbeat for four bars, the
    // recorder alone between, then the stamping back in.
    const Section stop = a.section(8, "1");
    a.tune(stop, Guitar, gtr, written::bars({"2D3 2F#4 12r", "2E3 2G#4 12r", "2A3 2C#5 12r", "2F#3 2A4 8r 1E3 1F#3 1G#3 1A3", cD, cE, cA, cAend}));
    a.tune(stop, Bass, bs, written::bars({"2D2 14r", "2E2 14r", "2A1 14r", "2F#1 10r 2E2 2C#2", "4D2 4A1 4D2 4A1", "4E2 4B1 4E2 4B1",
                                          "4A1 4E2 4A1 4E2", "4A1 4E2 4A1 2G#1 2E1"}), held);
    written::beat(a, stop, Stamp, stamp, written::bars({"K...............", "K...............", "K...............", "K.......g.g.r.rr",
                                                        kD2, kD2, kD2, "k..gr.k.r.K.KrKK"}));
    written::beat(a, stop, Brushes, brush, written::times(3, "B...............") + " | B.......s.s.b.bb | " +
                                               written::times(3, "....B.......B...") + " | ....B.......B.BB");
    written::beat(a, stop, Shaker, shake, written::times(4, "................") + " | " + written::times(3, "..s.......s.....") +
                                              " | ..s...s...s.SqSS");
    a.tune(stop, Recorder, rec, dance_turned_tune);
    a.echo(stop, Recorder, Double, 3, 40, 40);
    a.echo(dance_in(dance_high_tune, true, true), Recorder, Double, 3, 40, 40);

    // The story: the stamping rests, the brushes keep time; the alto tells it, low and slow, the
    // bass on long notes, the guitar picking slowly.
    const Section story = a.section(8, "1");
    a.release(story, {Recorder, Second});
    a.tune(story, Second, alto, "8C#5 4B4 4A4 | 8D5 4C#5 4B4 | 8F5 4E5 4D5 | 12C#5* 4r | 8D5 4B4 4G4 | 8A4 4B4 4D5 | "
                                "8A4 4B4 4D5 | 12E5* 4r");
    a.tune(story, Guitar, gtr, written::bars({"4F#3 4C#4 4A4 4C#4", "4F#3 4C#4 4B4 4C#4", "4D3 4A3 4F4 4A3", "4A3 4E4 4C#5 4E4",
                                              "4G3 4D4 4B4 4D4", "4G3 4D4 4A4 4D4", "4E3 4B3 4A4 4B3", "4E3 4B3 4G#4 4D4"}));
    a.tune(story, Bass, bs, "16F#1 | 16_ | 16D2 | 12A1 4C#2 | 16G1 | 16_ | 16E1 | 8E1 8E2", held);
    written::chords(a, story, pads, pd, "32A3/C#4 | 16F3/A3 | 16E3/A3 | 32G3/B3 | 16A3/B3 | 16G#3/B3", held);
    written::beat(a, story, Brushes, brush, written::times(7, "....s.......s...") + " | ....s...s.s.b.bb");
    written::beat(a, story, Stamp, stamp, written::times(7, "................") + " | ........g.g.r.rr");
    a.shape(story, {Guitar, Bass, PadA, PadB, Second, Brushes}, 55, 80);

    // The last dance: its first strain as it first went; the second a tone higher, the alto under
    // it and the guitar along an octave below,
    const Section last_first = dance_in(dance_tune, false, false);
    a.echo(last_first, Recorder, Double, 3, 40, 40);
    const Section last = dance_in(dance_high_tune, true, false);
    a.tune(last, Second, alto, dance_high_alto);
    a.doubled(last, Recorder, Double, gtr, -12, 80, 56);
    a.modulate(last, 2);
    // and, as the dance's first strain did, the lifted one goes round twice before the loop.
    a.again(last);
    return finish(a);
}

}  // namespace songs::vintu
