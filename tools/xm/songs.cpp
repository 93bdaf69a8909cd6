#include "tools/xm/songs.h"

#include "tools/xm/compose/arrange.h"
#include "tools/xm/synth/synth.h"

#include <stdexcept>

namespace songs {

std::array<int, 7> scale_of(Mode mode) {
    switch (mode) {
        case Mode::Major: return {0, 2, 4, 5, 7, 9, 11};
        case Mode::Minor: return {0, 2, 3, 5, 7, 8, 10};
        case Mode::Dorian: return {0, 2, 3, 5, 7, 9, 10};
        case Mode::Mixolydian: return {0, 2, 4, 5, 7, 9, 10};
        case Mode::Lydian: return {0, 2, 4, 6, 7, 9, 11};
        case Mode::Phrygian: return {0, 1, 3, 5, 7, 8, 10};
        case Mode::HarmonicMinor: return {0, 2, 3, 5, 7, 8, 11};
    }
    return {0, 2, 4, 5, 7, 9, 11};
}

std::string module_name(std::string_view title) {
    // Latin-1 letters U+00C0..U+00FF without their accents.
    static constexpr char kFolded[] = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
    std::string out;
    for (std::size_t i = 0; i < title.size() && out.size() < 20;) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == 0xC3 && i + 1 < title.size()) {
            const auto low = static_cast<unsigned char>(title[i + 1]);
            if (low >= 0x80 && low <= 0xBF) out += kFolded[low - 0x80];
            i += 2;
        } else {
            // Any other multi-byte character is left out whole.
            ++i;
            while (i < title.size() && (static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

namespace {

using synth::ToneSpec;

// --- Instrument recipes shared by several songs, each shaped by its arguments. ---

xm::Instrument pad(const std::string& name, double brightness, double tilt, double detune, int attack,
                   std::uint32_t seed, bool odd = false) {
    ToneSpec t;
    t.harmonics = 24;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.detune = detune;
    t.loop_cycles = 128;
    t.sweep = 0.35;
    t.seed = seed;
    xm::Instrument ins = synth::tonal(name, synth::tone_sample(name, t), synth::adsr(attack, 40, 44), 0x140);
    ins.panning_envelope = synth::sway(180 + static_cast<int>(seed % 7) * 20, 12);
    return ins;
}

xm::Instrument bass(const std::string& name, double brightness, double attack_brightness, double tilt, bool odd,
                    int decay, int sustain, std::uint32_t seed) {
    ToneSpec t;
    t.harmonics = 20;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.attack_cycles = 24;
    t.attack_brightness = attack_brightness;
    t.loop_cycles = 96;
    t.detune = 0.08;
    t.sweep = 0.3;
    t.seed = seed;
    return synth::tonal(name, synth::tone_sample(name, t), synth::adsr(0, decay, sustain), 0x600);
}

xm::Instrument lead(const std::string& name, double brightness, double tilt, bool odd, double breath, int attack,
                    xm::AutoVibrato vibrato, std::uint32_t seed) {
    ToneSpec t;
    t.harmonics = 18;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.attack_cycles = breath > 0 ? 32 : 12;
    t.attack_brightness = brightness * 1.6;
    t.breath = breath;
    t.loop_cycles = 96;
    t.detune = 0.18;
    t.sweep = 0.25;
    t.seed = seed;
    // Blown instruments breathe: their held level swells and eases in a slow loop.
    const xm::Envelope volume = breath > 0 ? synth::breathing(attack, 24, 50, 8, 40 + static_cast<int>(seed % 5) * 6)
                                           : synth::adsr(attack, 24, 50);
    return synth::tonal(name, synth::tone_sample(name, t), volume, 0x300, vibrato);
}

xm::Instrument organ(const std::string& name, std::vector<double> drawbars, xm::AutoVibrato vibrato, std::uint32_t seed) {
    ToneSpec t;
    t.drawbars = std::move(drawbars);
    t.harmonics = static_cast<int>(t.drawbars.size());
    t.loop_cycles = 64;
    t.detune = 0.12;
    t.seed = seed;
    return synth::tonal(name, synth::tone_sample(name, t), synth::adsr(1, 8, 56), 0x500, vibrato);
}

xm::Instrument pluck(const std::string& name, double seconds, double damping, double brightness, std::uint32_t seed) {
    return synth::tonal(name, synth::pluck_sample(name, seconds, damping, brightness, seed), synth::adsr(0, 10, 56), 0x400);
}

xm::Instrument bell(const std::string& name, std::vector<double> body, double strike, int length, std::uint32_t seed) {
    return synth::tonal(name, synth::bell_sample(name, body, strike, seed), synth::percussive(length), 0x200);
}

ComposedSong finish(const Arrangement& a) { return {a.plan(), a.build()}; }

// Three chord voices spread left, centre and right.
void spread(Arrangement& a, const std::vector<int>& channels, int width = 88) {
    for (std::size_t k = 0; k < channels.size(); ++k) a.place(channels[k], 128 + width * (static_cast<int>(k) - 1));
}

// A hit on the first row of every four bars, for looped beds (wind, fire) that play on by themselves.
const std::string kEveryFourBars = "x" + std::string(63, '.');

// --- The songs. ---

// Rusty railings: a grinding minor groove; the struck rail rings through it.
// Form: intro, verse, chorus, turn, verse, chorus, a half-time bridge, the chorus a tone up, out.
ComposedSong rostiga_racken() {
    Arrangement a({.file_name = "vintu-rost.xm", .title = "vintu - rostiga räcken", .tonic = 2, .mode = Mode::Minor,
                   .speed = 6, .bpm = 118},
                  12);
    a.gain = 1.12;
    enum { Kick, Snare, Hat, Rail, Bass, PadA, PadB, PadC, Lead, Echo, Counter, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 140, .end_hz = 44, .decay_s = 0.25, .drive = 2.5}), 58, false);
    const int snare = a.add(synth::snare("snare", {.tone_hz = 170, .noise_decay_s = 0.16, .brightness = 0.8, .seed = 11}), 44, false);
    const int hat = a.add(synth::hat("hat", {.decay_s = 0.035, .metal = 0.7, .seed = 12}), 24, false);
    const int rail = a.add(synth::clang("rail", 310, {1, 2.32, 4.25, 6.63, 9.38}, 0.5, 13), 26, false);
    const int bs = a.add(bass("bass", 4, 14, 1.0, true, 20, 40, 14), 44, true);
    const int pd = a.add(pad("pad", 5, 1.0, 0.5, 24, 15), 18, true);
    const int ld = a.add(lead("lead", 9, 1.0, false, 0, 2, {0, 30, 3, 18}, 16), 34, true);
    const int crash = a.add(synth::hat("crash", {.decay_s = 0.45, .metal = 0.6, .pitch = 0.9, .seed = 17}), 22, false);
    const int gl = a.add(lead("grind", 5, 1.2, true, 0, 4, {0, 40, 2, 12}, 18), 22, true);
    const std::vector<int> pads = {PadA, PadB, PadC}, tonal = {Bass, PadA, PadB, PadC, Lead, Echo, Counter, Double};
    a.place(Hat, 176);
    a.place(Rail, 70);
    spread(a, pads);
    a.place(Counter, 92);
    a.swing(1, 1);
    const Melody tune{{"4c 2+1 2+1 6-2 2r", "2c 2-1 2-1 2+2 8c", "6h 2-1 4-1 4-1", "8c 4~+2 4-1", "4c 4-1 8l"},
                      a.note_for(-3, 4), a.note_for(10, 4)};
    const Melody counter{{"8c 8-1", "4r 4c 8+1", "16l", "8h 4-1 4-1"}, a.note_for(-8, 3), a.note_for(5, 3)};

    Section intro = a.section(4, "1 1 6 6");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 40, 100);
    a.drums(intro, Rail, rail, "x.......g.....g.");
    a.drums(intro, Hat, hat, "..x...x...x...x...x...x...x..gxg");
    a.fill(intro, Snare, snare, "........g.g.hrXr");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 6 3 7 1 6 4m 5M" : "1 6 3 7");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, tonal);
            a.drums(verse, Kick, kick, pass ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
            a.drums(verse, Snare, snare, "....x.......x..g....x.......x.gg");
            a.drums(verse, Hat, hat, pass ? "x.xhx.xhx.xhx.xhx.xhx.xhx.xhxxxh" : "x.xhx.xhx.xhx.xh");
            a.drums(verse, Rail, rail, "..........x...........g...x.....");
            a.bass(verse, Bass, bs, "R..R..O.R.xR..A.R..R..O.F.xR.CA.", 2);
            a.pads(verse, pads, pd, 4, ".");
            a.melody(verse, Lead, ld, tune, "01020104", pass ? (kVibrato | kPickup | kRhythm) : kPlain);
            if (pass) {
                a.echo(verse, Lead, Echo, 3, 45, 0xC0);
                a.melody(verse, Counter, gl, counter, "0123");
            }
            a.fill(verse, Snare, snare, "....x.......xrXr");
        } else {
            // The bridge: half time, the rail and the grind alone over borrowed chords.
            Section bridge = a.section(8, "b6 b7 1 1 b6 b7 4m 5M");
            a.release(bridge, tonal);
            a.drums(bridge, Kick, kick, "x...............x.........x.....");
            a.drums(bridge, Snare, snare, "........x...............x.....g.");
            a.drums(bridge, Rail, rail, "x.....g.....x...");
            a.drums(bridge, Hat, hat, "..h...h...h...h.");
            a.bass(bridge, Bass, bs, "R.......-.......R.....F.-.....A.", 2);
            a.pads(bridge, pads, pd, 3, "x...............");
            a.melody(bridge, Counter, gl, counter, "2130", kVibrato | kSlides);
            a.melody(bridge, Lead, ld, tune, "..3...4.", kVibrato | kInvert);
            a.shape(bridge, {Kick, Snare, Hat, Bass, PadA, PadB, PadC}, 60, 110);
            a.fill(bridge, Snare, snare, "x.x.x.xxrrrrXXXX");
        }

        Section chorus = a.section(8, pass == 2 ? "4 1 6 5 4 1 2M7 5" : "4 1 6 5");
        a.release(chorus, tonal);
        if (pass == 2) a.modulate(chorus, 2);
        a.drums(chorus, Kick, kick, "x...x.....x.x...x...x.....x.x.x.");
        a.drums(chorus, Snare, snare, "....X.......X.......X.......X..g");
        a.drums(chorus, Hat, hat, "xhxhxhxhxhxhxhxh");
        a.drums(chorus, Rail, rail, pass ? "x.......x......." : "x...............");
        a.hit(a.row_of(chorus), Hat, crash);
        a.bass(chorus, Bass, bs, "R.RO..R.F.R...AC", 2);
        a.pads(chorus, pads, pd, 4, ".");
        a.melody(chorus, Lead, ld, tune, "32343234",
                 pass == 0 ? kSlides : pass == 1 ? (kOctaveUp | kSlides) : (kOctaveUp | kSequence | kVibrato));
        a.echo(chorus, Lead, Echo, 6, 40, 0x40);
        if (pass) a.melody(chorus, Counter, gl, counter, pass == 1 ? "0303" : "1212", kSlides);
        if (pass == 2) {
            // The last chorus: the grind doubles the lead an octave down, the two spread apart.
            a.doubled(chorus, Lead, Double, gl, -12, 85, 70);
            a.place(chorus, Lead, 176);
        }

        Section turn = a.section(4, pass == 1 ? "1 6 7 7" : "6 6 7 7");
        a.release(turn, tonal);
        if (pass == 2) a.modulate(turn, 2);
        a.pads(turn, pads, pd, 4, ".");
        a.drums(turn, Rail, rail, "x.....x.......g.");
        a.drums(turn, Hat, hat, pass ? "x.x.x.x.x.x.x.x." : "....x.......x...");
        a.bass(turn, Bass, bs, pass ? "D..............." : "R.......R...R.A.", 2);
        if (pass == 2) {
            a.shape(turn, pads, 100, 30);
            a.drums(turn, Kick, kick, "x...............");
        } else {
            a.fill(turn, Snare, snare, "x.x.xxxxrrrrXXXX");
        }
    }
    return finish(a);
}

// The white stone: slow, bright lydian; bells and a breathy flute over a soft pad.
// Form: intro, verse twice (the second with a harp line), chorus, bridge, chorus higher, the verse
// answered in sequence, a long outro.
ComposedSong vita_stenen() {
    Arrangement a({.file_name = "vintu-kraka.xm", .title = "vintu - vita stenen", .tonic = 5, .mode = Mode::Lydian,
                   .speed = 6, .bpm = 92},
                  11);
    a.gain = 1.5;
    enum { Kick, Rim, Shaker, Bass, PadA, PadB, PadC, Bell, Flute, Pluck, Echo };
    const int kick = a.add(synth::kick("soft kick", {.start_hz = 110, .end_hz = 50, .decay_s = 0.2, .click = 0.1, .drive = 1.0}), 52, false);
    const int rim = a.add(synth::knock("rim", 1650, 0.012, 0.4, 21), 26, false);
    const int shaker = a.add(synth::hat("shaker", {.decay_s = 0.06, .metal = 0.1, .seed = 22}), 18, false);
    const int bs = a.add(bass("round bass", 2.5, 5, 2.0, false, 30, 36, 23), 46, true);
    const int pd = a.add(pad("glass pad", 7, 1.6, 0.6, 40, 24), 17, true);
    const int bl = a.add(bell("bell", {1, 0.3, 0.1, 0.05}, 0.5, 90, 25), 26, true);
    const int fl = a.add(lead("flute", 3, 1.8, false, 0.5, 6, {0, 40, 2, 20}, 26), 36, true);
    const int pk = a.add(pluck("harp", 0.9, 0.3, 0.6, 27), 28, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    a.place(Rim, 100);
    a.place(Shaker, 184);
    spread(a, pads);
    a.wander(Bell, 150, 224, 6);
    a.wander(Pluck, 36, 110, 8);
    a.swing(1, 2);
    const Melody tune{{"6c 2+1 8+1", "4h 4-1 4-1 4-1", "12c 4r", "2c 2+1 4+1 8c", "8h 8-1"}, a.note_for(0, 4), a.note_for(14, 4)};
    const Melody harp_line{{"4c 4+1 4+1 4-1", "8h 8-1", "2c 2+1 2+1 2+1 8h", "16c"}, a.note_for(-5, 3), a.note_for(9, 3)};

    Section intro = a.section(4, "1 2 1 2");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 30, 100);
    a.arpeggio(intro, Bell, bl, 5, "0...2...4...3...");

    Section verse = a.section(8, "1 2 6 5 1 2 6 2");
    a.restart_at(verse);
    a.release(verse, {Flute, Pluck});
    a.pads(verse, pads, pd, 4, ".");
    a.bass(verse, Bass, bs, "R.......R...F...", 2);
    a.drums(verse, Kick, kick, "x.........x.....");
    a.drums(verse, Rim, rim, "....x.......x..g....x.......x...");
    a.drums(verse, Shaker, shaker, "hghghghghghghghg");
    a.arpeggio(verse, Bell, bl, 5, "0.......2.......");
    a.melody(verse, Flute, fl, tune, "01020132");

    Section verse_b = a.section(8, "1 2 6 5 1 2 4 5s");
    a.pads(verse_b, pads, pd, 4, ".");
    a.bass(verse_b, Bass, bs, "R.......R.A.F...", 2);
    a.drums(verse_b, Kick, kick, "x.........x.....x.........x..x..");
    a.drums(verse_b, Rim, rim, "....x.......x..g....x..g....x.gg");
    a.drums(verse_b, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.melody(verse_b, Pluck, pk, harp_line, "0123", kPickup);
    a.melody(verse_b, Flute, fl, tune, "01020134", kRhythm | kVibrato);
    a.echo(verse_b, Flute, Echo, 3, 40, 0xD0);

    for (int pass = 0; pass < 2; ++pass) {
        Section chorus = a.section(8, pass ? "6 3 2 5 6 3 2M7 5" : "6 3 2 5");
        a.release(chorus, {Bell, Echo});
        a.pads(chorus, pads, pd, 4, ".");
        a.bass(chorus, Bass, bs, "R.....R...R.F.A.", 2);
        a.drums(chorus, Kick, kick, "x.........x..x..");
        a.drums(chorus, Rim, rim, "....x.......x...");
        a.drums(chorus, Shaker, shaker, "xgxgxgxgxgxgxgxg");
        a.arpeggio(chorus, Pluck, pk, 4, pass ? "0.1.2.3.4.3.2.1.4.3.2.1.0.1.2.3." : "0.1.2.3.4.3.2.1.");
        a.melody(chorus, Flute, fl, tune, "34", pass ? (kVibrato | kOctaveUp | kSlides) : kVibrato);
        if (pass) a.echo(chorus, Flute, Echo, 6, 35, 0x30);
        if (pass == 0) {
            Section bridge = a.section(4, "2 2 1 1");
            a.release(bridge, {Flute, Pluck, Bass});
            a.pads(bridge, pads, pd, 4, "x...............");
            a.arpeggio(bridge, Bell, bl, 5, "0..1..2..3..4...");
            a.arpeggio(bridge, Pluck, pk, 3, "0.......2.......");
            a.fill(bridge, Rim, rim, "........g.g.h.hx");
        }
    }

    Section verse_c = a.section(8, "1 2 6 5 4 2 5s 1");
    a.release(verse_c, {Bell, Echo, Pluck});
    a.pads(verse_c, pads, pd, 4, ".");
    a.bass(verse_c, Bass, bs, "R.......R..RF...", 2);
    a.drums(verse_c, Kick, kick, "x.........x.....");
    a.drums(verse_c, Rim, rim, "....x.......x..g");
    a.drums(verse_c, Shaker, shaker, "hghghghghghghghg");
    a.arpeggio(verse_c, Pluck, pk, 4, "0...1...2...1...");
    a.melody(verse_c, Flute, fl, tune, "01020132", kOctaveUp | kVibrato | kSequence | kPickup);

    Section outro = a.section(8, "1 2 1 2 4 2 1 1");
    a.release(outro, {Flute, Pluck, Bass});
    a.pads(outro, pads, pd, 4, ".");
    a.arpeggio(outro, Bell, bl, 5, "0...2...4...3...");
    a.melody(outro, Pluck, pk, harp_line, "1.3.", kInvert);
    a.drums(outro, Shaker, shaker, "g...g...g...g...");
    a.shape(outro, {Bell, Pluck, Shaker}, 100, 50);
    a.fade_out(outro, pads, 2);
    return finish(a);
}

// Late train: a dorian night ride; the wheels chug over the rails, the whistle slides.
// Form: intro, verse, chorus, tunnel, a quiet station stop, a new verse, the chorus with the horn
// answering, and the train pulling away.
ComposedSong late_train() {
    Arrangement a({.file_name = "drm&qef_-_late_train.xm", .title = "dorrum/kessifon - late train", .tonic = 9,
                   .mode = Mode::Dorian, .speed = 6, .bpm = 108},
                  12);
    a.gain = 1.22;
    a.sevenths = true;
    enum { Kick, Snare, Wheels, Bass, KeysA, KeysB, KeysC, Whistle, Echo, Horn, Bell, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 120, .end_hz = 52, .decay_s = 0.22, .click = 0.2}), 54, false);
    const int snare = a.add(synth::snare("brush", {.tone_hz = 200, .tone_level = 0.2, .noise_decay_s = 0.2, .brightness = 0.4, .seed = 31}), 36, false);
    // The wheels chug low and dark, so the top stays open for the brushes and the whistle.
    const int wheel = a.add(synth::snare("wheels", {.tone_hz = 110, .tone_level = 0.5, .tone_decay_s = 0.03, .noise_decay_s = 0.035, .noise_level = 0.7, .brightness = 0.12, .seed = 32}), 26, false);
    const int bs = a.add(bass("upright", 3, 8, 1.4, false, 16, 30, 33), 48, true);
    const int keys = a.add(bell("e-piano", {1, 0.5, 0.15, 0.08, 0.04}, 0.5, 160, 34), 17, true);
    const int wh = a.add(lead("whistle", 2.5, 2.0, false, 0.35, 3, {0, 20, 3, 24}, 35), 34, true);
    const int horn = a.add(pad("horn", 4, 1.0, 0.3, 10, 36, true), 24, true);
    const int ding = a.add(synth::clang("crossing bell", 880, {1, 2.4, 3.9}, 0.25, 37), 16, false);
    const std::vector<int> keys_ch = {KeysA, KeysB, KeysC};
    a.place(Wheels, 180);
    spread(a, keys_ch, 80);
    a.place(Horn, 84);
    a.place(Bell, 40);
    a.swing(2, 2);
    const Melody tune{{"2c 2+1 4+1 4~+2 4-1", "8c 2-1 2-1 4-1", "4h 4= 2-1 2-1 4+1", "12~c 4r", "3c 3+1 2+1 8h"},
                      a.note_for(0, 4), a.note_for(12, 4)};
    const Melody horn_line{{"8c 8r", "16r", "16c", "8c 8-1", "4r 4c 8+1"}, a.note_for(-5, 3), a.note_for(7, 3)};

    Section intro = a.section(4, "1 4");
    a.drums(intro, Wheels, wheel, "X...X...X.h.X.h.XhhhXhhhXhhhXhhh");
    a.shape(intro, {Wheels}, 40, 100);
    a.pads(intro, keys_ch, keys, 4, "x.......x.......");
    a.melody(intro, Horn, horn, horn_line, "0101");

    for (int pass = 0; pass < 2; ++pass) {
        Section verse = a.section(8, pass ? "1 4 1 4 6 4 7 5M7" : "1 4 1 4 1 4 7 4");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Horn, Echo});
        a.drums(verse, Kick, kick, pass ? "x.....x...x...x.x.....x...x....." : "x.....x...x.....");
        a.drums(verse, Snare, snare, pass ? "....x..g....x.g.....x..g....x.gg" : "....x..g....x.g.");
        // The wheels run in eighths and only now and then in sixteenths, as the rails join.
        a.drums(verse, Wheels, wheel, pass ? "X.h.X.h.X.h.XhhsX.h.X.h.X.h.X.hs" : "X.h.X.hsX.h.X.h.X.h.X.hsX.h.XhhhX.h.X.hsX.h.X.h.X.h.X.hsX.h.....");
        a.bass(verse, Bass, bs, pass ? "R...F...O...C...R.F.O...R.A.C..." : "R...F...O...C...", 1);
        a.pads(verse, keys_ch, keys, 4, pass ? "x.....x.....x...x.......x..x...." : "x.....x.....x...");
        a.melody(verse, Whistle, wh, tune, "01020104", pass ? (kVibrato | kInvert | kPickup) : kSlides);
        if (pass) {
            a.echo(verse, Whistle, Echo, 4, 40, 0xD0);
            a.melody(verse, Horn, horn, horn_line, "2.3.", kSlides);
        }

        Section chorus = a.section(8, pass ? "3 7 4 5 3 7 2M 5" : "3 7 4 5 3 7 4 4");
        a.release(chorus, {Echo});
        a.drums(chorus, Kick, kick, "x.....x.x.....x.");
        a.drums(chorus, Snare, snare, "....X..g....X..g");
        a.drums(chorus, Wheels, wheel, pass ? "XhhsXhhsXhhsXhhsX.h.X.h.X.h.X.h." : "X.hsX.hsX.hsX.hs");
        a.bass(chorus, Bass, bs, "R.F.O.F.R.T.F.A.", 1);
        a.pads(chorus, keys_ch, keys, 4, "x.......x..x....");
        a.melody(chorus, Whistle, wh, tune, "2324", pass ? (kSlides | kVibrato | kOctaveUp | kRhythm) : (kSlides | kVibrato));
        a.melody(chorus, Horn, horn, {{"16c", "8c 8r"}, a.note_for(-5, 3), a.note_for(7, 3)}, pass ? "1010" : "0101");
        if (pass) {
            a.echo(chorus, Whistle, Echo, 6, 35, 0x30);
            a.doubled(chorus, Whistle, Double, keys, -12, 90, 200);
        }

        if (pass == 0) {
            Section tunnel = a.section(4, "1 1 4 4");
            a.release(tunnel, {Whistle, Horn, Echo});
            a.drums(tunnel, Wheels, wheel, "XhhhXhhhXhhhXhhh");
            a.shape(tunnel, {Wheels}, 110, 60);
            a.bass(tunnel, Bass, bs, "R.......R.......", 1);
            a.pads(tunnel, keys_ch, keys, 4, "x...............");
            a.fill(tunnel, Snare, snare, "x..x..x.x.x.rrrr");

            // The station: the wheels stop, the crossing bell, keys and horn alone.
            Section station = a.section(8, "6 4 1 1 6 4 5s 5M7");
            a.release(station, {Bass, Wheels});
            a.pads(station, keys_ch, keys, 4, "x.......x.....x.");
            a.drums(station, Bell, ding, "x...x...x...x...................");
            a.melody(station, Horn, horn, horn_line, "3424", kVibrato);
            a.melody(station, Whistle, wh, tune, "..1...3.", kVibrato | kSlides);
            a.drums(station, Kick, kick, "................................x...............x.......x...x...");
            a.fill(station, Snare, snare, "....g...g.g.hhrr");
        }
    }

    Section away = a.section(8, "1 4 1 4 1 1 1 1");
    a.release(away, {Whistle, Echo, Horn, Double});
    a.drums(away, Wheels, wheel, "XhhhXhhhX.h.X.h.X...X...X.......");
    a.shape(away, {Wheels, KeysA, KeysB, KeysC}, 100, 35);
    a.bass(away, Bass, bs, "R.......R.......R...............", 1);
    a.pads(away, keys_ch, keys, 4, "x.......x.......");
    a.melody(away, Whistle, wh, tune, "3...", kVibrato | kSlides);
    return finish(a);
}

// The snail fell asleep: a slow lullaby; a music box over a soft, swaying bed.
// Form: intro, verse, middle, the verse again with the hum, the middle turned over, sleep.
ComposedSong snigeln_somnade() {
    Arrangement a({.file_name = "vintu-snigel.xm", .title = "vintu - snigeln somnade...", .tonic = 3, .mode = Mode::Major,
                   .speed = 8, .bpm = 96},
                  10);
    a.gain = 1.42;
    enum { Kick, Brush, Bass, PadA, PadB, PadC, Box, Harp, Hum, Echo };
    const int kick = a.add(synth::kick("pillow", {.start_hz = 90, .end_hz = 45, .decay_s = 0.3, .click = 0.05, .drive = 1.0}), 48, false);
    const int brush = a.add(synth::snare("brush", {.tone_level = 0.1, .noise_decay_s = 0.25, .brightness = 0.3, .seed = 41}), 30, false);
    const int bs = a.add(bass("soft bass", 1.5, 3, 2.5, false, 40, 36, 42), 46, true);
    const int pd = a.add(pad("warm pad", 3, 2.0, 0.5, 60, 43), 19, true);
    const int box = a.add(bell("music box", {1, 0.0, 0.25, 0.0, 0.1}, 1.0, 70, 44), 32, true);
    const int hp = a.add(pluck("harp", 1.0, 0.2, 0.4, 45), 26, true);
    const int hum = a.add(lead("hum", 2, 2.2, true, 0.2, 12, {0, 60, 2, 10}, 46), 24, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 84);
    a.place(Box, 176);
    a.wander(Harp, 44, 120, 8);
    a.place(Hum, 104);
    a.place(Brush, 150);
    const Melody tune{{"4c 4+1 4+1 4-2", "8h 4-1 4-1", "4c 2+1 2+1 4+1 4-1", "12c 4r", "4h 4-1 4-1 4-1"},
                      a.note_for(4, 5), a.note_for(16, 5)};
    const Melody hum_line{{"16c", "8c 8+1", "8h 8-1", "16c", "4r 4c 8-1"}, a.note_for(0, 4), a.note_for(12, 4)};

    Section intro = a.section(4, "1 4 1 5s");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 20, 100);
    a.arpeggio(intro, Harp, hp, 4, "0...1...2...1...");

    Section verse = a.section(8, "1 4 1 5 6 4 5s 1");
    a.restart_at(verse);
    a.release(verse, {Hum, Echo});
    a.pads(verse, pads, pd, 4, ".");
    a.arpeggio(verse, Harp, hp, 4, "0...2...1...2...");
    a.bass(verse, Bass, bs, "R.......F.......", 2);
    a.drums(verse, Kick, kick, "x...............");
    a.drums(verse, Brush, brush, "........h...............h.....g.");
    a.melody(verse, Box, box, tune, "01020143");
    a.echo(verse, Box, Echo, 3, 35, 0x48);

    for (int pass = 0; pass < 2; ++pass) {
        Section middle = a.section(8, pass ? "6 4 1 5 2m7 5 1 1" : "6 4 1 5");
        a.release(middle, {Box, Echo});
        a.pads(middle, pads, pd, 4, ".");
        a.arpeggio(middle, Harp, hp, 3, pass ? "0.2.4.2.1.2.4.2.0...2...4...2..." : "0.2.4.2.1.2.4.2.");
        a.bass(middle, Bass, bs, "R.......R...A...", 2);
        a.drums(middle, Kick, kick, "x.......x.......");
        a.drums(middle, Brush, brush, "....h.......h..g....h.......h...");
        a.melody(middle, Hum, hum, hum_line, pass ? "1230" : "0123", pass ? (kVibrato | kInvert) : kVibrato);
        a.melody(middle, Box, box, tune, pass ? ".4.3.4.2" : "..4..3.4", pass ? kRhythm : kPlain);
        if (pass) a.echo(middle, Box, Echo, 6, 30, 0xC8);

        if (pass == 0) {
            Section verse2 = a.section(8, "1 4 1 5 6 4 2m 5s");
            a.release(verse2, {Hum, Echo});
            a.pads(verse2, pads, pd, 4, ".");
            a.arpeggio(verse2, Harp, hp, 4, "0...2...1...2...0.2.1...2...1.2.");
            a.bass(verse2, Bass, bs, "R.......F.....A.", 2);
            a.drums(verse2, Kick, kick, "x.......x.......");
            a.drums(verse2, Brush, brush, "....h.......h...");
            a.melody(verse2, Box, box, tune, "01020143", kSlides | kPickup | kSequence);
            a.melody(verse2, Hum, hum, hum_line, "4.4.", kVibrato);
        }
    }

    Section sleep = a.section(8, "4 4 1 1 4 5s 1 1");
    a.release(sleep, {Box, Hum, Bass, Echo});
    a.pads(sleep, pads, pd, 4, ".");
    a.arpeggio(sleep, Harp, hp, 4, "0.......2.......");
    a.melody(sleep, Box, box, tune, "3.3.", kInvert);
    a.shape(sleep, {Harp, Box}, 100, 45);
    a.fade_out(sleep, pads, 2);
    return finish(a);
}

// Miss Echo: a dub in G minor; offbeat chords and a melodica that answers itself from both sides,
// its echoes trailing off left, right and far away.
// Form: intro, verse, dub, verse, dub, the version (everything but the echoes drops out in turn),
// the verse once more, and out on the echoes.
ComposedSong miss_echo() {
    Arrangement a({.file_name = "dorrum-echo.xm", .title = "dorrum - miss echo", .tonic = 7, .mode = Mode::Minor,
                   .speed = 6, .bpm = 100},
                  16);
    a.gain = 1.08;
    enum { Kick, Rim, Hat, Bass, SkankA, SkankB, SkankC, Melodica, EchoL, EchoR, EchoFar, Shaker, RimEcho, SkankEcho, Siren,
           SirenEcho };
    const int kick = a.add(synth::kick("dub kick", {.start_hz = 100, .end_hz = 42, .decay_s = 0.35, .click = 0.15, .drive = 1.2}), 60, false);
    const int rim = a.add(synth::knock("rim", 1900, 0.01, 0.6, 51), 30, false);
    const int hat = a.add(synth::hat("hat", {.decay_s = 0.04, .metal = 0.55, .pitch = 1.4, .seed = 52}), 24, false);
    // A round bass with a growl in its attack and enough upper partials to be heard, let go
    // between its notes.
    const int bs = a.add(bass("dub bass", 2.2, 7, 1.8, false, 24, 34, 53), 52, true);
    ToneSpec skank_tone;
    skank_tone.harmonics = 24;
    skank_tone.brightness = 11;
    skank_tone.tilt = 1.0;
    skank_tone.detune = 0.4;
    skank_tone.loop_cycles = 128;
    skank_tone.sweep = 0.4;
    skank_tone.seed = 54;
    const int sk = a.add(synth::tonal("skank", synth::tone_sample("skank", skank_tone), synth::adsr(0, 6, 40), 0x800), 22, true);
    const int mel = a.add(lead("melodica", 7, 1.2, true, 0.25, 2, {0, 20, 2, 26}, 55), 34, true);
    const int shaker = a.add(synth::hat("shaker", {.decay_s = 0.06, .metal = 0.05, .seed = 56}), 18, false);
    // The dub siren: a plain tone with a fast wobble that rises as it sounds; not in the key.
    const int siren = a.add(lead("siren", 1.5, 2.5, false, 0, 2, {0, 0, 8, 44}, 57), 20, false);
    const std::vector<int> skank = {SkankA, SkankB, SkankC};
    a.place(Hat, 190);
    a.place(Shaker, 66);
    a.place(Rim, 110);
    spread(a, skank, 64);
    a.place(RimEcho, 24);
    a.place(SkankEcho, 226);
    a.place(Siren, 90);
    a.swing(1, 1);
    // A siren call: struck at row, rising for rows, released.
    auto siren_call = [&](int row, int rows) {
        a.hit(row, Siren, siren, a.note_for(7, 5));
        for (int k = 1; k < rows; ++k) a.effect(row + k, Siren, xm::fx::kPortaUp, k < rows / 2 ? 0x06 : 0x02);
        a.cell(row + rows, Siren) = {xm::kKeyOff, 0, 0, 0, 0};
    };
    const Melody tune{{"2c 2+1 4+1 6-1 2r", "4h 2-1 2-1 4-1 4r", "3c 3+1 2+1 4+2 4r", "10c 6r", "2c 2-1 2-1 2-1 8c"},
                      a.note_for(-2, 4), a.note_for(10, 4)};
    auto dub_echoes = [&](const Section& s, int from, bool wide) {
        a.echo(s, from, EchoL, 3, 50, 0x20);
        a.echo(s, from, EchoR, 6, 34, 0xE0);
        if (wide) a.echo(s, from, EchoFar, 9, 22, 0x50);
    };

    Section intro = a.section(4, "1 1 4 4");
    a.drums(intro, Rim, rim, "....x.......x...");
    a.pads(intro, skank, sk, 4, "....x-......x-..");
    a.echo(intro, SkankB, SkankEcho, 3, 40, 226);
    a.bass(intro, Bass, bs, "R.........R.....", 1);
    a.shape(intro, {Bass}, 30, 100);

    for (int pass = 0; pass < 3; ++pass) {
        Section verse = a.section(8, pass == 2 ? "1 1 4 4 1 1 6 5M" : "1 1 4 4 1 1 7 7");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Melodica});
        a.drums(verse, Kick, kick, pass ? "x.......x.......": "........x.......");
        a.drums(verse, Rim, rim, "....x.......x.......x.......x..g");
        a.drums(verse, Hat, hat, pass == 1 ? "x.xsx.xsx.xsx.xsx.xsx.xsx.xsxxxs" : "..x...xs..x...xs");
        a.drums(verse, Shaker, shaker, "gggxgggxgggxgggx");
        a.pads(verse, skank, sk, 4, "....x-......x-..");
        a.bass(verse, Bass, bs, pass ? "R..R..-.F.O.R..-R..R....F.O.A.C." : "R..R..-.F.O.R..-", 1);
        a.melody(verse, Melodica, mel, tune, "01230124", pass == 0 ? kPlain : pass == 1 ? (kVibrato | kPickup) : (kVibrato | kRhythm | kSequence));
        dub_echoes(verse, Melodica, pass > 0);

        if (pass == 2) break;
        Section dub = a.section(8, pass ? "6 7 1 1 6 7 4m 5M" : "6 7 1 1");
        a.release(dub, {Melodica});
        a.drums(dub, Kick, kick, "x.......x.......");
        a.drums(dub, Rim, rim, "....x..f....x...");
        a.echo(dub, Rim, RimEcho, 3, 45, 24);
        a.drums(dub, Hat, hat, "x.x.x.x.x.x.x.x.");
        a.pads(dub, skank, sk, 4, "..x-..x-..x-..x-");
        a.echo(dub, SkankB, SkankEcho, 3, 40, 226);
        a.bass(dub, Bass, bs, "R.....R.O...R.A.", 1);
        a.melody(dub, Melodica, mel, tune, pass ? ".3.4.3.2" : "3.4.", kSlides | (pass ? kInvert : kPlain));
        dub_echoes(dub, Melodica, true);
        if (pass) {
            siren_call(a.row_of(dub, 3) + 8, 8);
            a.echo(dub, Siren, SirenEcho, 4, 45, 200);
        }
        a.fill(dub, Rim, rim, "x...x...x.x.rrrr");

        if (pass == 1) {
            // The version: the band drops out part by part and the echoes carry on alone.
            Section version = a.section(8, "1 1 4 4 6 6 7 7");
            a.release(version, {Melodica, SkankA, SkankB, SkankC});
            a.drums(version, Kick, kick, "x.......x.......x...............x.......x.......................");
            a.drums(version, Rim, rim, "....x.......x.......................x...........x.......x..x.x.x");
            a.echo(version, Rim, RimEcho, 3, 50, 24);
            a.bass(version, Bass, bs, "R..R..-.F.O.R..-R.......-.......R..R..-.F.O.R..-..........R.A.C.", 1);
            a.pads(version, skank, sk, 4, "....x-..........................x-..........x-..................");
            a.echo(version, SkankB, SkankEcho, 3, 45, 226);
            a.melody(version, Melodica, mel, tune, "3...4..1", kVibrato);
            dub_echoes(version, Melodica, true);
            siren_call(a.row_of(version, 2), 12);
            siren_call(a.row_of(version, 6) + 8, 12);
            a.echo(version, Siren, SirenEcho, 4, 45, 200);
        }
    }

    Section out = a.section(8, "1 1 4 4 1 1 1 1");
    a.release(out, {Melodica, SkankA, SkankB, SkankC});
    a.drums(out, Kick, kick, "x.......x.......");
    a.drums(out, Rim, rim, "....x.......x...");
    a.echo(out, Rim, RimEcho, 3, 50, 24);
    a.pads(out, skank, sk, 4, "....x-......x-..");
    a.bass(out, Bass, bs, "R..R..-.F.O.R..-", 1);
    a.melody(out, Melodica, mel, tune, "3...3...", kVibrato);
    dub_echoes(out, Melodica, true);
    a.shape(out, {Kick, Rim, Bass, SkankA, SkankB, SkankC}, 100, 40);
    return finish(a);
}

// The brown barn: a mixolydian hoedown with a fiddle, a banjo and a bass that walks root to fifth.
// Form: intro, verse, chorus, breakdown, verse, chorus, a break where banjo and fiddle trade bars,
// the chorus a tone up, and a tag.
ComposedSong bruna_ladan() {
    Arrangement a({.file_name = "vintu-lada.xm", .title = "vintu - bruna ladan", .tonic = 7, .mode = Mode::Mixolydian,
                   .speed = 6, .bpm = 126},
                  11);
    a.gain = 1.5;
    enum { Kick, Snare, Shaker, Bass, OrganA, OrganB, OrganC, Fiddle, Banjo, Echo, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 130, .end_hz = 55, .decay_s = 0.16, .click = 0.25}), 52, false);
    const int snare = a.add(synth::snare("snare", {.tone_hz = 210, .noise_decay_s = 0.1, .brightness = 0.7, .seed = 61}), 42, false);
    const int shaker = a.add(synth::hat("shaker", {.decay_s = 0.05, .metal = 0.05, .seed = 62}), 20, false);
    const int bs = a.add(bass("bass", 3, 9, 1.2, false, 14, 24, 63), 48, true);
    const int org = a.add(organ("barn organ", {1, 0.6, 0.4, 0.5, 0, 0.3, 0, 0.2}, {0, 0, 2, 40}, 64), 16, true);
    const int fid = a.add(lead("fiddle", 12, 0.9, false, 0.15, 3, {0, 14, 4, 30}, 65), 32, true);
    const int bj = a.add(pluck("banjo", 0.5, 0.6, 0.9, 66), 28, true);
    const int crash = a.add(synth::hat("crash", {.decay_s = 0.4, .metal = 0.5, .pitch = 1.0, .seed = 67}), 20, false);
    const int acc = a.add(organ("accordion", {1, 0.8, 0.5, 0.4, 0.3, 0.2}, {0, 0, 8, 20}, 68), 24, true);
    const std::vector<int> organ_ch = {OrganA, OrganB, OrganC};
    a.place(Shaker, 180);
    spread(a, organ_ch, 76);
    a.wander(Banjo, 36, 108, 6);
    a.place(Fiddle, 150);
    a.swing(2, 2);
    const Melody tune{{"2c 2+1 2+1 2+1 4h 4-1", "2h 2-1 2-1 2-1 8c", "4c 2+2 2-1 4+1 4-2", "2c 2+1 2-1 2-1 8l", "6h 2-1 4-1 4r"},
                      a.note_for(0, 4), a.note_for(14, 4)};
    const Melody banjo_line{{"2c 2+1 2+1 2-1 2c 2+1 4h", "2h 2-1 2-1 2-1 2c 2-1 4l", "16r"}, a.note_for(-5, 4), a.note_for(9, 4)};

    Section intro = a.section(4, "1 7 4 1");
    a.arpeggio(intro, Banjo, bj, 4, "0.1.2.1.0.1.2.1.");
    a.drums(intro, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.fill(intro, Snare, snare, "............x.xx");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 b7 4 1 1 b7 2M 5" : "1 7 4 1 1 7 5 5");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(verse, Kick, kick, pass ? "x.......x.......x.......x...x..." : "x.......x.......");
            a.drums(verse, Snare, snare, "....x.......x.......x.......x.gg");
            a.drums(verse, Shaker, shaker, "xgxgxgxgxgxgxgxg");
            a.bass(verse, Bass, bs, pass ? "R...F...R...F...R.T.F.A.R...F.C." : "R...F...R...F...", 2);
            a.arpeggio(verse, Banjo, bj, 4, pass ? "0.1.2.1.0.1.2.10.1.2.3.2.1.2.1." : "0.1.2.1.0.1.2.1.");
            a.melody(verse, Fiddle, fid, tune, "01020103", pass ? (kOctaveUp | kPickup | kRhythm) : kPlain);
            if (pass) a.echo(verse, Fiddle, Echo, 3, 35, 0x30);
        } else {
            // The break: the banjo asks, the fiddle answers, a bar each.
            Section brk = a.section(8, "1 1 4 4 1 1 5 5");
            a.release(brk, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(brk, Kick, kick, "x.......x.......");
            a.drums(brk, Snare, snare, "....g.......x...");
            a.drums(brk, Shaker, shaker, "x.x.x.x.x.x.x.x.");
            a.bass(brk, Bass, bs, "R...F...R...F.A.", 2);
            a.melody(brk, Banjo, bj, banjo_line, "0212", kPlain);
            a.melody(brk, Fiddle, fid, tune, ".1.3.4.1", kSlides | kVibrato);
            a.fill(brk, Snare, snare, "x.x.x.x.xxxxrrXX");
        }

        Section chorus = a.section(8, pass == 2 ? "4 1 4 5 4 1 2M 5" : "4 1 4 5 4 1 5 1");
        a.release(chorus, {Echo});
        if (pass == 2) a.modulate(chorus, 2);
        a.drums(chorus, Kick, kick, "x.....x.x.......");
        a.drums(chorus, Snare, snare, "....x.......x.xg");
        a.drums(chorus, Shaker, shaker, pass ? "xxxxxxxxxxxxxxxxxgxgxgxgxgxgxxxx" : "xxxxxxxxxxxxxxxx");
        a.hit(a.row_of(chorus), Shaker, crash);
        a.bass(chorus, Bass, bs, "R...F...O...F.A.", 2);
        a.pads(chorus, organ_ch, org, 4, "..x-..x-..x-..x-");
        a.arpeggio(chorus, Banjo, bj, 4, "0120120120120120");
        a.melody(chorus, Fiddle, fid, tune, "4243", pass == 0 ? (kVibrato | kSlides) : pass == 1 ? (kVibrato | kSequence) : (kVibrato | kOctaveUp | kSlides));
        if (pass) a.echo(chorus, Fiddle, Echo, 3, 35, 0xD0);
        if (pass == 2) a.doubled(chorus, Fiddle, Double, acc, -12, 80, 64);

        if (pass < 2) {
            Section breakdown = a.section(4, pass ? "5 5 5 5M7" : "4 4 1 1");
            a.release(breakdown, {Fiddle, OrganA, OrganB, OrganC, Echo});
            a.drums(breakdown, Kick, kick, "x.......x.......");
            a.bass(breakdown, Bass, bs, "R.R.F.F.R.R.F.F.", 2);
            a.arpeggio(breakdown, Banjo, bj, 4, "0.1.2.3.2.1.0.1.");
            a.fill(breakdown, Snare, snare, "x.x.x.x.xxxxrrXX");
        }
    }
    Section tag = a.section(4, "1 b7 4 1");
    a.release(tag, {Fiddle, OrganA, OrganB, OrganC, Echo, Double});
    a.arpeggio(tag, Banjo, bj, 4, "0.1.2.1.0.1.2.1.");
    a.drums(tag, Shaker, shaker, "xgxgxgxgxgxgxgxg");
    a.bass(tag, Bass, bs, "R.......R.......", 2);
    a.shape(tag, {Banjo, Shaker, Bass}, 100, 50);
    a.fill(tag, Snare, snare, "........x.x.xxxx");
    return finish(a);
}

// Harbour gate: broad and slow in C minor; strings, a foghorn bass, a bell on the pier, the surf.
// Form: intro, verse, gate, calm, verse, gate, a storm that builds on the toms, the gate once more
// with the brass answering itself, and the calm after it.
ComposedSong harbour_gate() {
    Arrangement a({.file_name = "dorrum-harbour.xm", .title = "dorrum - harbour gate", .tonic = 0, .mode = Mode::Minor,
                   .speed = 6, .bpm = 94},
                  12);
    a.gain = 1.05;
    enum { Kick, Snare, Tom, Surf, Bass, StrA, StrB, StrC, Horn, Bell, Echo, Counter };
    const int kick = a.add(synth::kick("big kick", {.start_hz = 100, .end_hz = 40, .decay_s = 0.4, .click = 0.2, .drive = 1.8}), 60, false);
    const int snare = a.add(synth::snare("big snare", {.tone_hz = 160, .noise_decay_s = 0.28, .brightness = 0.5, .seed = 71}), 44, false);
    const int tom = a.add(synth::knock("tom", 95, 0.18, 0.2, 72), 44, false);
    const int surf = a.add(synth::wind("surf", 0.6, 73), 12, false);
    const int bs = a.add(bass("foghorn", 2, 4, 1.0, true, 60, 48, 74), 46, true);
    const int str = a.add(pad("strings", 9, 1.0, 0.7, 50, 75), 18, true);
    const int hn = a.add(lead("brass", 8, 0.9, false, 0.1, 6, {0, 40, 3, 16}, 76), 36, true);
    const int bl = a.add(bell("pier bell", {1, 0.6, 0.3, 0.25, 0.1, 0.08}, 1.0, 200, 77), 22, true);
    const int crash = a.add(synth::hat("cymbal", {.decay_s = 0.6, .metal = 0.4, .pitch = 0.8, .seed = 78}), 22, false);
    const int cello = a.add(lead("cello", 4, 1.3, false, 0.2, 10, {0, 50, 3, 14}, 79), 28, true);
    const std::vector<int> strings = {StrA, StrB, StrC};
    spread(a, strings, 84);
    a.wander(Bell, 150, 224, 6);
    a.place(Surf, 90);
    a.place(Tom, 150);
    a.place(Counter, 80);
    const Melody tune{{"8c 4+1 4+1", "12h 2-1 2-1", "6c 2-1 8-1", "4c 4+2 4+1 4-1", "16l"}, a.note_for(-3, 4), a.note_for(10, 4)};
    const Melody low{{"16c", "8h 8-1", "4r 4c 4-1 4-1", "16l"}, a.note_for(-9, 3), a.note_for(3, 3)};

    Section intro = a.section(4, "1 1 6 6");
    a.drums(intro, Surf, surf, kEveryFourBars, 0, 37);
    a.fade_in(a.row_of(intro), Surf, 32, a.volume_of(surf));
    a.pads(intro, strings, str, 4, ".");
    a.shape(intro, strings, 30, 100);
    a.arpeggio(intro, Bell, bl, 5, "0...............");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 6 3 7 1 6 4m 5M" : "1 6 3 7");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Horn, Echo, Counter});
            a.drums(verse, Kick, kick, pass ? "x.......x.x.....x.......x...x.x." : "x.......x.x.....");
            a.drums(verse, Snare, snare, "........x...............x.....g.");
            a.drums(verse, Surf, surf, kEveryFourBars, 0, 37);
            a.bass(verse, Bass, bs, "R.......R.....A.", 2);
            a.pads(verse, strings, str, 4, ".");
            a.melody(verse, Horn, hn, tune, "01020103", pass ? (kVibrato | kOctaveUp | kPickup) : kVibrato);
            if (pass) a.melody(verse, Counter, cello, low, "0123", kVibrato);
            a.arpeggio(verse, Bell, bl, 5, "0...............");
        } else {
            // The storm: the toms build from far off, the strings climb, the surf rises.
            Section storm = a.section(8, "6 6 7 7 4m 4m 5M 5M7");
            a.release(storm, {Horn, Echo, Bell});
            a.drums(storm, Tom, tom, "x.......x.......x...x...x...x...x.x.x.x.x.x.x.x.xxxxxxxxxxxxxxxx", 0, 37);
            a.shape(storm, {Tom}, 40, 110);
            a.drums(storm, Kick, kick, "x.......x.......");
            a.drums(storm, Surf, surf, kEveryFourBars, 0, 37);
            a.bass(storm, Bass, bs, "R.......R...R...", 2);
            a.pads(storm, strings, str, 4, "x.......x.......");
            a.melody(storm, Counter, cello, low, "02130213", kVibrato | kSlides);
            a.shape(storm, {StrA, StrB, StrC, Counter}, 60, 110);
            a.fill(storm, Snare, snare, "x.x.x.x.xxxxrrrr");
        }

        Section gate = a.section(8, pass == 2 ? "6 7 1 5 6 7 4m 5M" : "6 7 1 5 6 7 1 1");
        a.release(gate, {Bell, Counter});
        a.drums(gate, Kick, kick, "x...x...x...x...");
        a.drums(gate, Snare, snare, pass ? "....x.......x.......x.......x.xg" : "....x.......x...");
        a.drums(gate, Tom, tom, pass ? "..........x.x.x." : "..............x.", 0, 37);
        a.hit(a.row_of(gate), Tom, crash);
        a.bass(gate, Bass, bs, "R...R...R...F...", 2);
        a.pads(gate, strings, str, 4, ".");
        a.melody(gate, Horn, hn, tune, "3432", pass == 0 ? (kVibrato | kSlides) : pass == 1 ? (kVibrato | kRhythm) : (kVibrato | kOctaveUp | kSequence));
        if (pass) a.echo(gate, Horn, Echo, 3, 40, pass == 1 ? 0x30 : 0xD0);
        if (pass == 2) a.melody(gate, Counter, cello, low, "1320", kVibrato);
        a.fill(gate, Tom, tom, "x..x..x.x.x.xxxx", 0, 37);

        if (pass == 1) continue;
        Section calm = a.section(4, pass ? "4 4 1 1" : "4 4 1 1");
        a.release(calm, {Horn, Bass, Echo, Counter});
        a.pads(calm, strings, str, 4, ".");
        a.drums(calm, Surf, surf, kEveryFourBars, 0, 37);
        a.arpeggio(calm, Bell, bl, 5, "0.......2.......");
        if (pass == 2) {
            a.shape(calm, strings, 100, 45);
        } else {
            a.fill(calm, Snare, snare, "........x.x.rrrr");
        }
    }
    return finish(a);
}

// Horseradish: hot and quick, phrygian, with tracker arpeggios and a biting square lead.
// Form: intro, then three rounds of verse and hot chorus, the third round's verse a chip solo, with
// a cool-down between the rounds.
ComposedSong pepparrot() {
    Arrangement a({.file_name = "vintu-vinter1.xm", .title = "vintu - pepparrot", .tonic = 4, .mode = Mode::Phrygian,
                   .speed = 5, .bpm = 116},
                  10);
    a.gain = 1.3;
    enum { Kick, Clap, Hat, Block, Bass, Chip, Lead, Echo, Stab, Solo };
    const int kick = a.add(synth::kick("tight kick", {.start_hz = 180, .end_hz = 55, .sweep_s = 0.02, .decay_s = 0.14, .click = 0.4, .drive = 2.0}), 58, false);
    const int clap = a.add(synth::snare("clap", {.tone_level = 0.05, .noise_decay_s = 0.08, .brightness = 0.7, .claps = 3, .seed = 81}), 42, false);
    const int hat = a.add(synth::hat("hat", {.decay_s = 0.025, .metal = 0.6, .pitch = 1.3, .seed = 82}), 22, false);
    const int blk = a.add(synth::knock("woodblock", 880, 0.02, 0.2, 83), 26, false);
    const int bs = a.add(bass("pluck bass", 6, 16, 1.0, true, 10, 16, 84), 46, true);
    const int chip = a.add(organ("chip", {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11}, {}, 85), 20, true);
    const int ld = a.add(lead("square", 10, 1.0, true, 0, 1, {1, 0, 3, 36}, 86), 30, true);
    const int stab = a.add(pluck("stab", 0.3, 0.8, 1.0, 87), 26, true);
    const int crash = a.add(synth::hat("crash", {.decay_s = 0.35, .metal = 0.7, .pitch = 1.2, .seed = 88}), 20, false);
    a.place(Hat, 196);
    a.place(Block, 48);
    a.place(Chip, 56);
    a.wander(Stab, 150, 232, 4);
    a.place(Solo, 60);
    a.swing(1, 1);
    const Melody tune{{"2c 2+1 2c 2r 2-1 2+1 4r", "3h 3-1 2-1 2-1 2-1 4r", "2c 2+1 2+1 2+1 4h 2r 2l", "4c 2r 2+1 8c", "2c 2-1 2c 2+1 8r"},
                      a.note_for(0, 4), a.note_for(12, 4)};

    Section intro = a.section(4, "1 2 1 7");
    a.chip_chord(intro, Chip, chip, 4, "x.....-.x.....-.");
    a.drums(intro, Block, blk, "x..x..x...x..x..");
    a.fill(intro, Clap, clap, "........x.x.xxxx");

    for (int pass = 0; pass < 3; ++pass) {
        Section verse = a.section(8, pass == 2 ? "1 2 1 7 4m 2 5s 5M" : "1 2 1 7");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Lead, Echo, Stab, Solo});
        a.drums(verse, Kick, kick, pass ? "x..x..x...x..x..x..x..x...x.xx.." : "x..x..x...x..x..");
        a.drums(verse, Clap, clap, "....x.......x.......x.......x..x");
        // The hats open up from round to round: eighths, then sixteenths, then room for the solo.
        a.drums(verse, Hat, hat, pass == 0 ? "x.c.x.c.x.c.x.ccx.c.x.c.x.c.xcxc" : pass == 1 ? "xcxcxcxcxcxcxcxcxxcxxxcxxcxcxxxc" : "x...x.c.x...x.c.x...x.c.x.c.xcxc");
        a.drums(verse, Block, blk, pass ? "..x.....x.x.....": "................");
        a.bass(verse, Bass, bs, "R.RO.R.RF.R.RO.A", 2);
        a.chip_chord(verse, Chip, chip, 4, "x.....-.x.....-.");
        if (pass < 2) {
            a.melody(verse, Lead, ld, tune, "01020104", pass ? (kVibrato | kPickup | kInvert) : kPlain);
            a.echo(verse, Lead, Echo, 3, 40, 0xE0);
        } else {
            // The solo: the chip takes the tune a bar at a time, the square answers in sequence.
            a.melody(verse, Solo, chip, tune, "0.2.4.3.", kOctaveUp | kSlides);
            a.melody(verse, Lead, ld, tune, ".1.1.2.0", kSequence | kRhythm);
            a.echo(verse, Lead, Echo, 3, 40, 0xE0);
        }

        Section hot = a.section(8, pass == 2 ? "4 2 1 1 4 2 b7 7" : "4 2 1 1 4 2 7 7");
        a.release(hot, {Chip, Solo});
        a.drums(hot, Kick, kick, "x...x...x...x...");
        a.drums(hot, Clap, clap, "....x.......x..x");
        a.drums(hot, Hat, hat, pass ? "xxcxxxcxxxcxxxcxx.cxx.cxxxcxxxxx" : "xxcxxxcxxxcxxxcx");
        a.hit(a.row_of(hot), Hat, crash);
        a.bass(hot, Bass, bs, pass ? "R.R.R.R.O.O.R.R.R.RO.R.RO.O.R.AC" : "R.R.R.R.O.O.R.R.", 2);
        a.arpeggio(hot, Stab, stab, 5, pass ? "0.-.1.-.2.-.1.-.0.1.2.-.4.3.2.-." : "0.-.1.-.2.-.1.-.");
        a.melody(hot, Lead, ld, tune, "2324", pass == 0 ? kSlides : pass == 1 ? (kSlides | kRhythm) : (kSlides | kOctaveUp | kVibrato));
        a.echo(hot, Lead, Echo, 3, 40, 0x20);

        Section cool = a.section(4, pass == 1 ? "1 1 2 7" : "1 1 2 2");
        a.release(cool, {Lead, Echo, Stab, Bass});
        a.chip_chord(cool, Chip, chip, 4, "x...............");
        a.drums(cool, Block, blk, pass ? "x..x..x...x.xxx." : "x..x..x...x..x..");
        a.drums(cool, Hat, hat, "..x...x...x...x.");
        a.fill(cool, Clap, clap, "x.x.x.x.xxxxrrrr");
    }
    return finish(a);
}

// Frosty firs: harmonic minor in the snow; glockenspiel, sleigh bells, a choir-like pad.
// Form: intro, verse, snow, the verse with the glockenspiel answering, the snow with a low flute
// line under it, and a still ending.
ComposedSong frostige_tannen() {
    Arrangement a({.file_name = "vtu&qef_-_frostige_tannen.xm", .title = "vtu/qef - frostige tannen", .tonic = 11,
                   .mode = Mode::HarmonicMinor, .speed = 6, .bpm = 84},
                  11);
    a.gain = 1.4;
    enum { Kick, Snare, Sleigh, Bass, ChoirA, ChoirB, ChoirC, Glock, Flute, Echo, Low };
    const int kick = a.add(synth::kick("kick", {.start_hz = 120, .end_hz = 46, .decay_s = 0.3, .click = 0.1, .drive = 1.3}), 56, false);
    const int snare = a.add(synth::snare("snow snare", {.tone_hz = 190, .noise_decay_s = 0.22, .brightness = 0.45, .seed = 91}), 38, false);
    const int sleigh = a.add(synth::jingle("sleigh bells", 2400, 6, 0.07, 92), 18, false);
    const int bs = a.add(bass("bass", 2.5, 6, 1.5, false, 30, 40, 93), 48, true);
    const int choir = a.add(pad("choir", 4, 1.3, 0.8, 36, 94, true), 18, true);
    const int glock = a.add(bell("glockenspiel", {1, 0, 0, 0.08}, 0.45, 36, 95), 28, true);
    const int fl = a.add(lead("flute", 2.5, 2.0, false, 0.45, 5, {0, 36, 2, 22}, 96), 34, true);
    const std::vector<int> choir_ch = {ChoirA, ChoirB, ChoirC};
    spread(a, choir_ch, 80);
    a.place(Sleigh, 184);
    a.wander(Glock, 140, 224, 6);
    a.place(Low, 76);
    a.swing(1, 2);
    const Melody tune{{"4c 2+1 2+1 4+1 4-1", "8h 4-1 4-1", "2c 2-1 2-1 2-1 8c", "6c 2+1 4-1 4-2", "16c"}, a.note_for(-1, 4), a.note_for(12, 4)};
    const Melody glock_line{{"2c 2+1 2+1 2+1 4h 4-1", "2h 2-1 2-1 2-1 4l 4r"}, a.note_for(0, 5), a.note_for(12, 5)};
    const Melody low_line{{"16c", "8c 8-1", "8h 8+1", "4r 4c 8-1"}, a.note_for(-8, 3), a.note_for(4, 3)};

    Section intro = a.section(4, "1 4 5 1");
    a.pads(intro, choir_ch, choir, 4, ".");
    a.shape(intro, choir_ch, 30, 100);
    a.arpeggio(intro, Glock, glock, 5, "0..1..2..1..0...");
    a.drums(intro, Sleigh, sleigh, "x...x...x...x...");

    for (int pass = 0; pass < 2; ++pass) {
        Section verse = a.section(8, pass ? "1 4 5 1 6 4 2s 5M7" : "1 4 5 1 6 4 5 5");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Echo, Low});
        a.pads(verse, choir_ch, choir, 4, ".");
        a.drums(verse, Kick, kick, pass ? "x.........x.....x.........x.x..." : "x.........x.....");
        a.drums(verse, Snare, snare, "........x...............x.....g.");
        a.drums(verse, Sleigh, sleigh, pass ? "x.h.x.h.x.h.x.hgx.h.x.h.xhh.x.hg" : "x.h.x.h.x.h.x.hg");
        a.bass(verse, Bass, bs, pass ? "R.......R...R.A.R.......F...R.C." : "R.......R...R.A.", 2);
        a.melody(verse, Flute, fl, tune, "01020134", pass ? (kVibrato | kOctaveUp | kSlides | kPickup) : kVibrato);
        if (pass) {
            a.melody(verse, Glock, glock, glock_line, ".1.0.1.0", kInvert);
            a.echo(verse, Flute, Echo, 4, 35, 0x38);
        } else {
            a.arpeggio(verse, Glock, glock, 5, "0...........2...");
        }

        Section snow = a.section(8, pass ? "6 4 1 5 6 4 b6 5M" : "6 4 1 5");
        a.release(snow, {Flute, Echo});
        a.pads(snow, choir_ch, choir, 4, ".");
        a.drums(snow, Kick, kick, "x.......x.......");
        a.drums(snow, Snare, snare, "....x.......x...");
        a.drums(snow, Sleigh, sleigh, pass ? "xhxhxhxhxhxhxhxhx.h.x.h.xhxhxhxh" : "xhxhxhxhxhxhxhxh");
        a.bass(snow, Bass, bs, "R...R...F...A...", 2);
        a.melody(snow, Glock, glock, glock_line, "01", pass ? kSequence : kPlain);
        a.echo(snow, Glock, Echo, 3, 45, 0xC8);
        if (pass) a.melody(snow, Low, fl, low_line, "0123", kVibrato);
        a.fill(snow, Snare, snare, "........x.xrrrrr");
    }

    Section still = a.section(8, "4 5 1 1 4 5s 1 1");
    a.release(still, {Flute, Echo, Bass, Low});
    a.pads(still, choir_ch, choir, 4, ".");
    a.arpeggio(still, Glock, glock, 5, "0..1..2..3..2...");
    a.drums(still, Sleigh, sleigh, "x...x...x...x...");
    a.shape(still, {Glock, Sleigh}, 100, 60);
    a.fade_out(still, choir_ch, 1);
    return finish(a);
}

// The fjord: wide and slow; half-time drums, long pads, wind over the water, a distant flute.
// Form: intro, verse, the open water, a calm, verse and open water again, the northern lights (the
// drums away, bells and two flutes over the wind), the open water a last time, the calm.
ComposedSong fjord() {
    Arrangement a({.file_name = "dorrum-fjord.xm", .title = "dorrum - fjord", .tonic = 10, .mode = Mode::Major,
                   .speed = 6, .bpm = 78},
                  12);
    a.gain = 1.18;
    enum { Kick, Snare, Hat, Wind, Bass, PadA, PadB, PadC, Flute, Bells, Echo, Second };
    const int kick = a.add(synth::kick("deep kick", {.start_hz = 90, .end_hz = 38, .decay_s = 0.45, .click = 0.1, .drive = 1.4}), 60, false);
    const int snare = a.add(synth::snare("far snare", {.tone_hz = 150, .noise_decay_s = 0.35, .brightness = 0.35, .seed = 101}), 40, false);
    const int hat = a.add(synth::hat("hat", {.decay_s = 0.05, .metal = 0.3, .seed = 102}), 16, false);
    const int wnd = a.add(synth::wind("wind", 0.9, 103), 18, false);
    const int bs = a.add(bass("deep bass", 1.8, 3, 2.0, false, 80, 50, 104), 48, true);
    const int pd = a.add(pad("fjord pad", 6, 1.1, 0.9, 70, 105), 19, true);
    const int fl = a.add(lead("flute", 2, 2.2, false, 0.6, 10, {0, 50, 3, 16}, 106), 32, true);
    const int bl = a.add(bell("bells", {1, 0.15, 0.15, 0.05}, 0.4, 120, 107), 22, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 90);
    a.place(Hat, 176);
    a.wander(Bells, 150, 232, 10);
    a.place(Wind, 100);
    a.place(Second, 70);
    const Melody tune{{"12c 4+1", "8h 8-1", "4c 4+1 8+1", "16l", "6c 2-1 8-1"}, a.note_for(2, 4), a.note_for(16, 4)};
    const Melody second{{"16c", "8c 8+1", "8h 4-1 4-1", "16l"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 5 6 4");
    a.drums(intro, Wind, wnd, kEveryFourBars, 0, 37);
    a.fade_in(a.row_of(intro), Wind, 48, a.volume_of(wnd));
    for (int k = 0; k < 16; ++k) a.effect(a.row_of(intro) + 16 + k, Wind, xm::fx::kPortaUp, 0x01);
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 25, 100);

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 5 6 4 1 5 2m7 5s" : "1 5 6 4");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Flute, Echo, Second});
            a.drums(verse, Kick, kick, pass ? "x.........x.....x.........x..x.." : "x.........x.....");
            a.drums(verse, Snare, snare, "........x...............x.....g.");
            a.drums(verse, Hat, hat, pass ? "x.h.x.h.x.h.x.h." : "x...x...x...x...");
            a.drums(verse, Wind, wnd, kEveryFourBars, 0, 37);
            a.bass(verse, Bass, bs, pass ? "R.......R...A..." : "R...............", 1);
            a.pads(verse, pads, pd, 4, ".");
            a.melody(verse, Flute, fl, tune, "01020103", pass ? (kVibrato | kSlides | kPickup) : kVibrato);
            if (pass) a.echo(verse, Flute, Echo, 6, 35, 0xD8);
            a.arpeggio(verse, Bells, bl, 5, pass ? "0...1...2...4..." : "0.......2.......");
        } else {
            // The northern lights: no drums, the wind rising and falling, two flutes over bells.
            Section lights = a.section(8, "4 4 1 1 6 6 b7 5s");
            a.release(lights, {Flute, Echo, Bass});
            a.drums(lights, Wind, wnd, kEveryFourBars, 0, 37);
            for (int k = 0; k < 32; ++k) a.effect(a.row_of(lights) + 16 + k, Wind, k < 16 ? xm::fx::kPortaUp : xm::fx::kPortaDown, 0x01);
            a.pads(lights, pads, pd, 4, "x...............");
            a.arpeggio(lights, Bells, bl, 5, "0..1..2..3..4..3..2..1..0.......");
            a.melody(lights, Flute, fl, tune, "3...1...", kVibrato | kOctaveUp | kSlides);
            a.melody(lights, Second, fl, second, ".0.1.2.3", kVibrato);
            a.shape(lights, pads, 70, 110);
            a.fill(lights, Snare, snare, "........g.g.x.xx");
        }

        Section open = a.section(8, pass == 2 ? "4 1 5 6 4 1 2M 5" : "4 1 5 6 4 1 5 5");
        a.release(open, {Second});
        a.drums(open, Kick, kick, "x.........x.x...");
        a.drums(open, Snare, snare, "........x.......");
        a.drums(open, Hat, hat, pass ? "xhxhxhxhxhxhxhxhxhxhxhxhxhxhxxxh" : "xhxhxhxhxhxhxhxh");
        a.bass(open, Bass, bs, "R.......R...A...", 1);
        a.pads(open, pads, pd, 4, ".");
        a.melody(open, Flute, fl, tune, "2434", pass == 0 ? (kVibrato | kOctaveUp) : pass == 1 ? (kVibrato | kRhythm) : (kVibrato | kOctaveUp | kSequence));
        a.arpeggio(open, Bells, bl, 5, "0..1..2..3..4...");
        if (pass) a.melody(open, Second, fl, second, "0213", kVibrato);
        a.fill(open, Snare, snare, "........x..xrrrr");

        if (pass == 1) continue;
        Section water = a.section(4, "6 4 1 1");
        a.release(water, {Flute, Bass, Echo, Second});
        a.pads(water, pads, pd, 4, ".");
        a.drums(water, Wind, wnd, kEveryFourBars, 0, 37);
        for (int k = 0; k < 16; ++k) a.effect(a.row_of(water) + 32 + k, Wind, xm::fx::kPortaDown, 0x01);
        a.arpeggio(water, Bells, bl, 5, "0.......1.......");
    }
    return finish(a);
}

// The carousel: a waltz in C, a calliope organ with its wobble, oom-pah-pah underneath.
// Form: intro, verse, trio, the verse varied, the ride speeding up on the organ's own arpeggios,
// the verse a semitone up, the trio again, a coda that winds down.
ComposedSong karusell() {
    Arrangement a({.file_name = "vintu-karusell.xm", .title = "vintu - karusell", .tonic = 0, .mode = Mode::Major,
                   .speed = 6, .bpm = 150, .beats_per_bar = 3},
                  12);
    a.gain = 1.34;
    enum { Kick, Snare, Triangle, Bass, OomA, OomB, OomC, Calliope, Glock, Echo, Counter, Double };
    const int kick = a.add(synth::kick("bass drum", {.start_hz = 110, .end_hz = 60, .decay_s = 0.15, .click = 0.2}), 50, false);
    const int snare = a.add(synth::snare("snare", {.tone_hz = 230, .noise_decay_s = 0.09, .brightness = 0.6, .seed = 111}), 34, false);
    const int tri = a.add(synth::clang("triangle", 1320, {1, 2.76, 4.1}, 0.2, 112), 14, false);
    const int tuba = a.add(bass("tuba", 3, 6, 1.2, true, 12, 30, 113), 48, true);
    const int oom = a.add(organ("reed organ", {1, 0.5, 0.5, 0.3, 0.2, 0.2}, {}, 114), 17, true);
    const int cal = a.add(organ("calliope", {1, 0.7, 0.15, 0.3, 0, 0.1}, {0, 0, 6, 50}, 115), 34, true);
    const int glk = a.add(bell("glockenspiel", {1, 0, 0.06, 0.06}, 0.45, 30, 116), 26, true);
    const int flute = a.add(lead("piccolo", 4, 1.6, false, 0.3, 3, {0, 20, 4, 20}, 117), 24, true);
    const std::vector<int> oom_ch = {OomA, OomB, OomC};
    spread(a, oom_ch, 70);
    a.place(Triangle, 190);
    a.place(Glock, 188);
    a.place(Counter, 70);
    const Melody tune{{"4c 4+1 4+1", "8h 4-1", "4c 2+1 2-1 4-1", "12c", "2h 2-1 2-1 2-1 4c", "2c 2+1 2+1 2+1 2+1 2-1",
                       "6h 2-1 2-1 2-1", "3c 1+1 4+1 4h", "4r 4c 4+2"},
                      a.note_for(0, 5), a.note_for(12, 5)};
    const Melody counter{{"12c", "4r 4c 4-1", "8h 4-1", "4c 4-1 4-1"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 1 5 5");
    a.chip_chord(intro, Glock, glk, 5, "x...x...x...");
    a.bass(intro, Bass, tuba, "R...........", 2);

    for (int pass = 0; pass < 3; ++pass) {
        Section verse = a.section(16, pass == 1 ? "1 1 5 5 5 5 1 1 1 3M 6 4 1 5 1 1" : "1 1 5 5 5 5 1 1 1 1 4 4 1 5 1 1");
        if (pass == 0) a.restart_at(verse);
        if (pass == 2) a.modulate(verse, 1);
        a.release(verse, {Glock, Echo, Counter});
        a.drums(verse, Kick, kick, "x...........");
        a.drums(verse, Snare, snare, pass ? "....h...h.......h...h.g." : "....h...h...");
        a.drums(verse, Triangle, tri, pass ? "x.......................x...........g..........." : "........................x.......................");
        a.bass(verse, Bass, tuba, pass ? "R...........F...........R.......T...F...A..." : "R...........F...........", 2);
        a.pads(verse, oom_ch, oom, 4, "....x-..x-..");
        a.melody(verse, Calliope, cal, tune, pass == 0 ? "0102010456575603" : "0102517408657328",
                 pass == 0 ? kPlain : pass == 1 ? (kSlides | kRhythm) : (kSlides | kPickup | kVibrato));
        if (pass) {
            a.echo(verse, Calliope, Echo, 2, 35, 0xC8);
            a.melody(verse, Counter, flute, counter, "0123", pass == 2 ? kInvert : kPlain);
        }
        if (pass == 2) a.doubled(verse, Calliope, Double, glk, 12, 70, 200);

        if (pass == 2) break;
        Section trio = a.section(8, pass ? "4 4 1 1 2M 5 1 1" : "4 4 1 1 2 5 1 1");
        a.release(trio, {Calliope, Echo, Counter});
        a.drums(trio, Kick, kick, "x.....x.....");
        a.drums(trio, Snare, snare, "....x...x...");
        a.drums(trio, Triangle, tri, "x...........x.....g.....");
        a.bass(trio, Bass, tuba, "R.......F...O.......F.A.", 2);
        a.pads(trio, oom_ch, oom, 4, "....x-..x-..");
        a.chip_chord(trio, Glock, glk, 5, "x.....x.....");
        a.melody(trio, Calliope, cal, {{"12c", "8h 4-1", "4c 4+1 4+1", "12l"}, a.note_for(-5, 4), a.note_for(7, 4)}, "0123",
                 pass ? kSequence : kPlain);
        a.fill(trio, Snare, snare, "x.x.x.rrrrXX");

        if (pass == 1) {
            // The ride speeds up: the organ's own arpeggios whirl, the drums roll in.
            Section whirl = a.section(8, "1 4 5 1 1 4 5 5M7");
            a.release(whirl, {Calliope, Glock});
            a.chip_chord(whirl, Calliope, cal, 5, "x.....x.....");
            a.chip_chord(whirl, Glock, glk, 6, "..x.....x...");
            a.drums(whirl, Kick, kick, "x.....x.....");
            a.drums(whirl, Snare, snare, "..g...g.h...x.g.x.g.h.g.x.x.x.x.x.x.x.x.x.x.x.x.");
            a.bass(whirl, Bass, tuba, "R...F...O...", 2);
            a.pads(whirl, oom_ch, oom, 4, "....x-..x-..");
            a.shape(whirl, {Kick, Snare, OomA, OomB, OomC}, 70, 110);
            a.fill(whirl, Snare, snare, "x.x.rrrrXXXX");
        }
    }

    Section coda = a.section(8, "1 4 5 5 1 4 5 1");
    a.release(coda, {Glock, Echo, Counter, Double});
    a.drums(coda, Kick, kick, "x...........");
    a.drums(coda, Snare, snare, "....h...h...");
    a.drums(coda, Triangle, tri, "x.......................");
    a.bass(coda, Bass, tuba, "R...........F...........", 2);
    a.pads(coda, oom_ch, oom, 4, "....x-..x-..");
    a.melody(coda, Calliope, cal, tune, "24038563", kInvert);
    a.shape(coda, {Kick, Snare, Bass, OomA, OomB, OomC, Calliope}, 100, 70);
    return finish(a);
}

// Nightrun: fast, driving, F# minor; a pulsing octave bass and a saw lead with its echo.
// Form: a building intro, run, climb, breath, run and climb again, a breakdown that builds back
// up, a last climb, and the breath it loops from.
ComposedSong nightrun() {
    Arrangement a({.file_name = "dorrum-nightrun.xm", .title = "dorrum - nightrun", .tonic = 6, .mode = Mode::Minor,
                   .speed = 6, .bpm = 154},
                  12);
    a.gain = 1.1;
    enum { Kick, Snare, Hat, Bass, PadA, PadB, PadC, Arp, Lead, Echo, Arp2, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 170, .end_hz = 50, .decay_s = 0.18, .click = 0.3, .drive = 2.2}), 58, false);
    const int snare = a.add(synth::snare("snare", {.tone_hz = 190, .noise_decay_s = 0.14, .brightness = 0.75, .claps = 2, .seed = 121}), 44, false);
    const int hat = a.add(synth::hat("hat", {.decay_s = 0.03, .metal = 0.5, .pitch = 1.1, .seed = 122}), 20, false);
    const int open_hat = a.add(synth::hat("open hat", {.decay_s = 0.18, .metal = 0.5, .pitch = 1.1, .seed = 123}), 16, false);
    const int bs = a.add(bass("pulse bass", 7, 18, 1.0, false, 8, 28, 124), 40, true);
    const int pd = a.add(pad("night pad", 8, 1.0, 0.8, 20, 125), 16, true);
    const int arp = a.add(pluck("arp", 0.35, 0.7, 1.0, 126), 24, true);
    const int ld = a.add(lead("saw lead", 14, 1.0, false, 0, 2, {0, 20, 4, 28}, 127), 30, true);
    const int crash = a.add(synth::hat("crash", {.decay_s = 0.5, .metal = 0.5, .pitch = 1.1, .seed = 128}), 20, false);
    const int sq = a.add(lead("square lead", 6, 1.0, true, 0, 2, {0, 16, 3, 30}, 129), 26, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 80);
    a.place(Hat, 184);
    a.wander(Arp, 40, 120, 8);
    a.place(Arp2, 200);
    const Melody tune{{"4c 4+1 2+1 2+1 4h", "6h 2-1 4-1 4-1", "2c 2+1 2+1 2+1 8~h", "8c 4-1 4+1", "16c"}, a.note_for(-2, 4), a.note_for(12, 4)};

    Section intro = a.section(8, "1 6 7 5");
    a.arpeggio(intro, Arp, arp, 4, "0120120120120120");
    a.shape(intro, {Arp}, 40, 100);
    a.drums(intro, Kick, kick, "................................x...x...x...x...x...x...x...x...");
    a.drums(intro, Hat, hat, "..................................................x...x...x.x.x.x.");
    a.bass(intro, Bass, bs, "R.R.R.R.R.R.R.R.", 2);
    a.shape(intro, {Bass}, 30, 100);
    a.fill(intro, Snare, snare, "x...x...x.x.xrrr");

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section run = a.section(8, pass ? "1 6 7 5 1 6 4m 5M" : "1 6 7 5");
            if (pass == 0) a.restart_at(run);
            a.release(run, {Lead, Echo});
            a.drums(run, Kick, kick, "x...x...x...x...");
            a.drums(run, Snare, snare, pass ? "....x.......x.......x.......x..g" : "....x.......x...");
            a.drums(run, Hat, hat, pass ? "xhxhoh.hxhxhoh.hxhxhoh.hxhxhohxh" : "xhxhoh.hxhxhoh.h", open_hat);
            a.hit(a.row_of(run), Hat, crash);
            a.bass(run, Bass, bs, pass ? "RORORORORORORORORORORORORORORAC." : "RORORORORORORORO", 1);
            a.pads(run, pads, pd, 4, ".");
            a.arpeggio(run, Arp, arp, 4, "0120120120120120");
            if (pass) a.arpeggio(run, Arp2, arp, 5, "..2...1...2...0.");
            a.melody(run, Lead, ld, tune, "01020103", pass ? (kVibrato | kPickup | kRhythm) : kPlain);
            a.echo(run, Lead, Echo, 3, 45, 0xD8);
        } else {
            // The breakdown: drums away, the pads and the lead alone, then the snare builds back.
            Section down = a.section(8, "6 7 1 1 6 7 5 5M7");
            a.release(down, {Lead, Echo, Bass, Arp});
            a.pads(down, pads, pd, 4, "x...............");
            a.melody(down, Lead, ld, tune, "4...3...", kVibrato | kSlides);
            a.echo(down, Lead, Echo, 6, 40, 0x28);
            a.arpeggio(down, Arp2, arp, 5, "................................0.1.2.1.0.1.2.1.0123012301230123");
            a.drums(down, Snare, snare, "................................x.......x.......x...x...x.x.x.x.");
            a.shape(down, {Snare, Arp2}, 40, 110);
            a.fill(down, Snare, snare, "x.x.xxxxrrrrrrrr");
        }

        Section climb = a.section(8, pass == 2 ? "6 7 1 1 6 7 b6 5M" : "6 7 1 1 6 7 5 5");
        a.drums(climb, Kick, kick, "x...x...x...x...");
        a.drums(climb, Snare, snare, "....x.......x..x");
        a.drums(climb, Hat, hat, pass ? "xhxhxhxhxhxhxhxhxhxhxhxhxxxxxxxx" : "xhxxxhxxxhxxxhxx");
        a.hit(a.row_of(climb), Hat, crash);
        a.bass(climb, Bass, bs, "ROROROROROROROAC", 1);
        a.pads(climb, pads, pd, 4, ".");
        a.arpeggio(climb, Arp, arp, 5, "0123012301230123");
        a.melody(climb, Lead, ld, tune, "2324", pass == 0 ? (kSlides | kVibrato) : pass == 1 ? (kOctaveUp | kSlides | kVibrato) : (kOctaveUp | kSequence | kVibrato));
        a.echo(climb, Lead, Echo, 3, 45, 0x28);
        if (pass == 2) {
            a.arpeggio(climb, Arp2, arp, 5, "3210321032103210");
            a.doubled(climb, Lead, Double, sq, -12, 80, 64);
            a.place(climb, Lead, 184);
        }
        a.fill(climb, Snare, snare, "x.x.x.x.xxxxrrrr");

        if (pass == 1) continue;
        Section breath = a.section(4, "6 6 7 7");
        a.release(breath, {Lead, Echo, Bass, Arp2, Double});
        a.pads(breath, pads, pd, 4, ".");
        a.arpeggio(breath, Arp, arp, 4, "0.1.2.1.0.1.2.1.");
        a.drums(breath, Hat, hat, "..x...x...x...x.");
        a.fill(breath, Kick, kick, "x...x...x.x.xxxx");
    }
    return finish(a);
}

// Gnomes by the fire: a cosy folk tune in A; guitar, recorder, and the fire crackling along.
// Form: intro, verse, dance, embers, the verse with a second recorder, the dance, a quiet story by
// the fire, the dance an octave up, and the embers it loops from.
ComposedSong tomtar_vid_brasan() {
    Arrangement a({.file_name = "vintu-brasa.xm", .title = "vintu - tomtar vid brasan", .tonic = 9, .mode = Mode::Major,
                   .speed = 6, .bpm = 104},
                  12);
    a.gain = 1.45;
    enum { Kick, Rim, Shaker, Fire, Bass, PadA, PadB, PadC, Guitar, Recorder, Second, Double };
    const int kick = a.add(synth::kick("kick", {.start_hz = 100, .end_hz = 55, .decay_s = 0.18, .click = 0.1, .drive = 1.1}), 50, false);
    const int rim = a.add(synth::knock("rim", 1300, 0.015, 0.5, 131), 26, false);
    const int shaker = a.add(synth::hat("shaker", {.decay_s = 0.07, .metal = 0.0, .seed = 132}), 15, false);
    // The fire stays under the music: a bed to lean on, not a beat of its own.
    const int fire = a.add(synth::crackle("fire", 3, 133), 26, false);
    const int bs = a.add(bass("upright", 2.2, 7, 1.6, false, 20, 20, 134), 50, true);
    const int pd = a.add(pad("warm pad", 4, 1.8, 0.6, 50, 135), 15, true);
    const int gtr = a.add(pluck("guitar", 1.0, 0.35, 0.55, 136), 30, true);
    const int rec = a.add(lead("recorder", 3, 2.0, true, 0.4, 4, {0, 30, 2, 24}, 137), 34, true);
    const std::vector<int> pads = {PadA, PadB, PadC};
    spread(a, pads, 80);
    a.place(Fire, 90);
    a.wander(Guitar, 40, 100, 8);
    a.place(Shaker, 180);
    a.place(Rim, 110);
    a.place(Second, 180);
    a.swing(2, 2);
    const Melody tune{{"4c 2+1 2+1 4+1 4-2", "2h 2-1 4-1 4-1 4r", "4c 4+2 2+1 2-1 4-2", "12c 4r", "3c 1+1 4+1 4-1 4-1"},
                      a.note_for(0, 4), a.note_for(14, 4)};
    const Melody second{{"8c 8-1", "4r 4c 4+1 4+1", "16c", "8h 8l"}, a.note_for(-5, 4), a.note_for(7, 4)};

    Section intro = a.section(4, "1 4 1 5");
    a.drums(intro, Fire, fire, kEveryFourBars, 0, 49);
    a.fade_in(a.row_of(intro), Fire, 32, a.volume_of(fire));
    a.arpeggio(intro, Guitar, gtr, 3, "0.2.1.2.3.2.1.2.");
    a.pads(intro, pads, pd, 4, ".");
    a.shape(intro, pads, 30, 90);

    for (int pass = 0; pass < 3; ++pass) {
        if (pass < 2) {
            Section verse = a.section(8, pass ? "1 4 1 5 6 4 2M7 5" : "1 4 1 5 6 4 15 1");
            if (pass == 0) a.restart_at(verse);
            a.release(verse, {Recorder, Second, PadA, PadB, PadC});
            a.drums(verse, Fire, fire, kEveryFourBars, 0, pass ? 47 : 49);
            a.drums(verse, Kick, kick, pass ? "x.....x...x.....x.....x...x...x." : "x.....x...x.....");
            a.drums(verse, Rim, rim, "....x.......x.......x.......x..g");
            a.drums(verse, Shaker, shaker, pass ? "h.hsh.hsh.hsh.hshghshghshghshghs" : "h...h.hsh...h.hsh...h.hsh.h.hghs");
            a.bass(verse, Bass, bs, pass ? "R.....F...R...A.R.....F...T...C." : "R.....F...R...A.", 2);
            a.arpeggio(verse, Guitar, gtr, 3, pass ? "0.2.1.2.3.2.1.2.0.2.1.2.4.3.2.1." : "0.2.1.2.3.2.1.2.");
            a.melody(verse, Recorder, rec, tune, "01020104", pass ? (kVibrato | kSlides | kPickup) : kVibrato);
            if (pass) a.melody(verse, Second, rec, second, "0123", kVibrato);
        } else {
            // The story: the drums rest, the fire and the guitar, the recorder low and slow.
            Section story = a.section(8, "6 4 1 5 6 4 b7 5s");
            a.release(story, {Recorder, Second, Bass, PadA, PadB, PadC});
            a.drums(story, Fire, fire, kEveryFourBars, 0, 51);
            a.arpeggio(story, Guitar, gtr, 3, "0...2...1...2...");
            a.melody(story, Second, rec, second, "2013", kVibrato | kSlides);
            a.melody(story, Recorder, rec, tune, "..3...1.", kVibrato | kInvert);
            a.pads(story, pads, pd, 4, "x...............");
            a.fill(story, Rim, rim, "........g.g.x.xx");
        }

        Section dance = a.section(8, pass == 1 ? "6 4 1 5 2 5 1 3M" : "6 4 1 5 2 5 1 1");
        a.drums(dance, Fire, fire, kEveryFourBars, 0, 49);
        a.drums(dance, Kick, kick, "x...x...x...x...");
        a.drums(dance, Rim, rim, pass ? "....x..g....x..g....x..g....x.xg" : "....x..g....x..g");
        a.drums(dance, Shaker, shaker, "xgxsxgxsxgxsxgxs");
        a.bass(dance, Bass, bs, "R...F...R...F.A.", 2);
        a.pads(dance, pads, pd, 4, ".");
        a.arpeggio(dance, Guitar, gtr, 3, "0.1.2.3.4.3.2.1.");
        a.melody(dance, Recorder, rec, tune, "2423", pass == 0 ? kPlain : pass == 1 ? kRhythm : (kOctaveUp | kSequence));
        if (pass == 2) {
            a.melody(dance, Second, rec, second, "1302", kVibrato);
            // The guitar plays the tune along, an octave under, on the other side.
            a.doubled(dance, Recorder, Double, gtr, -12, 90, 200);
        }

        if (pass == 1) continue;
        Section embers = a.section(pass == 2 ? 8 : 4, pass == 2 ? "4 4 1 1 4 5 1 1" : "4 4 1 1");
        a.release(embers, {Recorder, Second, Bass, PadA, PadB, PadC, Double});
        a.drums(embers, Fire, fire, kEveryFourBars, 0, 49);
        a.arpeggio(embers, Guitar, gtr, 3, "0...2...1...2...");
        a.fill(embers, Rim, rim, "........x.x.xxxx");
    }
    return finish(a);
}

}  // namespace

ComposedSong compose(std::size_t index) {
    using Composer = ComposedSong (*)();
    static constexpr Composer kComposers[kSongCount] = {
        rostiga_racken, vita_stenen, late_train, snigeln_somnade, miss_echo, bruna_ladan, harbour_gate,
        pepparrot, frostige_tannen, fjord, karusell, nightrun, tomtar_vid_brasan,
    };
    if (index >= kSongCount) throw std::out_of_range("no song " + std::to_string(index));
    return kComposers[index]();
}

}  // namespace songs
