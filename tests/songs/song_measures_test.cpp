// The song measures on small signals and modules whose figures are known.
#include "tests/songs/song_measures.h"
#include "tools/xm/xm_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<float> make(std::size_t n, const std::function<double(std::size_t)>& f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(f(i));
    return v;
}

double noise(std::size_t i, std::uint32_t seed = 1) {
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + seed * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    x *= 3266489917u;
    x ^= x >> 16;
    return static_cast<double>(x) / 2147483648.0 - 1.0;
}

TEST(LoopStaticShare, SteadyTonesAreStaticNoiseAndMovementAreNot) {
    constexpr std::size_t n = 6000;  // not a power of two: one pass is transformed as it is
    struct Case {
        const char* what;
        std::vector<float> pass;
        double low, high;
    };
    const Case cases[] = {
        {"sine of whole cycles", make(n, [](std::size_t i) { return std::sin(2 * kPi * 40 * i / n); }), 0.999, 1.0},
        {"the sine on an offset", make(n, [](std::size_t i) { return 0.5 + 0.3 * std::sin(2 * kPi * 40 * i / n); }), 0.999, 1.0},
        {"noise on an offset: the offset is no tone", make(n, [](std::size_t i) { return 0.5 + 0.3 * noise(i); }), 0.0, 0.1},
        {"three harmonics", make(n, [](std::size_t i) {
             return std::sin(2 * kPi * 40 * i / n) + 0.5 * std::sin(2 * kPi * 80 * i / n) + 0.2 * std::sin(2 * kPi * 120 * i / n);
         }), 0.999, 1.0},
        {"white noise", make(n, [](std::size_t i) { return noise(i); }), 0.0, 0.1},
        {"a tone with breath in it", make(n, [](std::size_t i) { return std::sin(2 * kPi * 40 * i / n) + 0.5 * noise(i); }), 0.7, 0.95},
        {"a pitch that glides over the loop", make(n, [](std::size_t i) {
             const double t = static_cast<double>(i) / n;
             return std::sin(2 * kPi * (30 * t + 100 * t * t));
         }), 0.0, 0.5},
        {"silence", std::vector<float>(n, 0.0f), 0.0, 0.0},
        {"nothing", {}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const double share = measures::loop_static_share(c.pass);
        EXPECT_GE(share, c.low) << c.what;
        EXPECT_LE(share, c.high) << c.what;
    }
}

TEST(LoopStaticShare, ReadsASampleLoopAsItPlays) {
    // 1000 frames of attack noise, then a loop of 50 whole cycles of a sine.
    std::vector<std::int16_t> frames(1000 + 5000);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<std::int16_t>(i < 1000 ? 20000 * noise(i) : 20000 * std::sin(2 * kPi * 50 * (i - 1000) / 5000.0));
    EXPECT_GT(*measures::sample_loop_static_share(frames, 1000, 5000, false), 0.999);
    // Looping over the attack instead takes its noise in (a quarter of the pass's energy).
    EXPECT_LT(*measures::sample_loop_static_share(frames, 0, 3000, false), 0.8);
    // A ramp looped forward is a sawtooth, its energy spread over many harmonics; played forward
    // and back it is a triangle, nearly all in its first.
    std::vector<std::int16_t> ramp(501);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(-20000 + 80 * static_cast<int>(i));
    EXPECT_GT(*measures::sample_loop_static_share(ramp, 0, 501, true), 0.99);
    EXPECT_LT(*measures::sample_loop_static_share(ramp, 0, 501, false), 0.9);
    // No loop, or one that runs past the frames.
    EXPECT_FALSE(measures::sample_loop_static_share(frames, 0, 0, false));
    EXPECT_FALSE(measures::sample_loop_static_share(frames, 5000, 1001, false));
    EXPECT_FALSE(measures::sample_loop_static_share(frames, 7000, 10, false));
}

TEST(HighTonalLines, FindFixedLinesAbove5kHzOnly) {
    constexpr double rate = 44100;
    constexpr std::size_t n = 44100 * 2;
    struct Case {
        const char* what;
        std::vector<float> mono;
        double sample_rate, low, high;
    };
    const Case cases[] = {
        {"a whistle at 9 kHz", make(n, [](std::size_t i) { return 0.5 * std::sin(2 * kPi * 9000 * i / rate); }), rate, 0.95, 1.0},
        {"a 9 kHz whistle in as much noise",
         make(n, [](std::size_t i) { return 0.05 * std::sin(2 * kPi * 9000 * i / rate) + 0.1 * noise(i); }), rate, 0.2, 0.9},
        {"noise", make(n, [](std::size_t i) { return 0.3 * noise(i); }), rate, 0.0, 0.01},
        {"a 1 kHz tone over noise", make(n, [](std::size_t i) { return std::sin(2 * kPi * 1000 * i / rate) + 0.01 * noise(i); }), rate, 0.0, 0.01},
        {"a short sample whose overtones reach 12 kHz",
         make(3000, [](std::size_t i) {
             double v = 0;
             for (int h = 1; h <= 40; ++h) v += std::sin(2 * kPi * 300 * h * i / rate) / h;
             return v;
         }), rate, 0.9, 1.0},
        {"a rate with no band at all", make(n, [](std::size_t i) { return std::sin(2 * kPi * 1000 * i / 8000.0); }), 8000, 0.0, 0.0},
        {"nothing", {}, rate, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const double share = measures::high_tonal_line_share(c.mono, c.sample_rate);
        EXPECT_GE(share, c.low) << c.what;
        EXPECT_LE(share, c.high) << c.what;
    }
}

}  // namespace

namespace more {

constexpr double kRate = 44100;

// A passage of 200-ms notes, one pure tone each, their pitches drawn from seed.
std::vector<float> passage(double seconds, std::uint32_t seed) {
    std::vector<float> stereo;
    std::mt19937 random(seed);
    const std::size_t note_frames = static_cast<std::size_t>(kRate / 5);
    for (std::size_t note = 0; note < static_cast<std::size_t>(seconds * 5); ++note) {
        const double hz = 220 * std::pow(2.0, static_cast<double>(random() % 24) / 12);
        for (std::size_t i = 0; i < note_frames; ++i) {
            const float v = static_cast<float>(0.3 * std::sin(2 * kPi * hz * static_cast<double>(i) / kRate));
            stereo.push_back(v);
            stereo.push_back(v);
        }
    }
    return stereo;
}

std::vector<float> joined(const std::vector<std::vector<float>>& parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(AudioRepetition, CountsStretchesWhosePitchesReturn) {
    const std::vector<float> a = passage(4, 1), b = passage(4, 2), c = passage(4, 3), d = passage(4, 4);
    struct Case {
        const char* what;
        std::vector<float> song;
        double expected;
    };
    const Case cases[] = {
        {"A B A C: the two A's", joined({a, b, a, c}), 0.5},
        {"A A A A", joined({a, a, a, a}), 1.0},
        {"A B C D: nothing returns", joined({a, b, c, d}), 0.0},
        {"A B C A D: a return after two others", joined({a, b, c, a, d}), 0.4},
        {"one stretch alone", passage(2, 5), 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, measures::audio_repetition(measures::chroma(c.song, kRate)), 0.051) << c.what;
    }
}

TEST(Chroma, PutsATonesEnergyInItsPitchClass) {
    // A at 440 Hz and E at 659 Hz; each 100 ms frame of the steady part holds its classes alone.
    const std::vector<float> a = make(2 * 44100, [](std::size_t i) { return 0.3 * std::sin(2 * kPi * 440 * (i / 2) / kRate); });
    const std::vector<float> silence(2 * 44100, 0.0f);
    const auto frames = measures::chroma(joined({a, silence}), kRate);
    ASSERT_EQ(20u, frames.size());
    const measures::Chroma& steady = frames[5];
    EXPECT_EQ(9, std::max_element(steady.begin(), steady.end()) - steady.begin());
    EXPECT_GT(steady[9], 20 * (steady[8] + steady[10]));
    for (float v : frames[19]) EXPECT_EQ(0.0f, v);
}

TEST(BodyLoudness, LeavesOutTheIntroAndTheEnding) {
    // 1000 frames: a loud first and last tenth, and a body of a square wave at 0.1 on the left and
    // 0.3 on the right: mean power (0.01 + 0.09) / 2, -13.0 dBFS.
    std::vector<float> stereo;
    for (int i = 0; i < 1000; ++i) {
        const bool body = i >= 100 && i < 900;
        const float sign = i % 2 ? 1.0f : -1.0f;
        stereo.push_back(sign * (body ? 0.1f : 0.9f));
        stereo.push_back(sign * (body ? 0.3f : 0.9f));
    }
    EXPECT_NEAR(10 * std::log10(0.05), measures::body_loudness_db(stereo), 1e-4);
    EXPECT_EQ(-120, measures::body_loudness_db(std::vector<float>(200, 0.0f)));
    EXPECT_EQ(-120, measures::body_loudness_db({}));
}

TEST(Balance, OctaveBandsAndCrestOfKnownSignals) {
    const std::size_t n = 44100 * 4;
    auto stereo = [&](const std::function<double(std::size_t)>& f) {
        std::vector<float> s(2 * n);
        for (std::size_t i = 0; i < n; ++i) s[2 * i] = s[2 * i + 1] = static_cast<float>(f(i));
        return s;
    };
    struct Case {
        const char* what;
        std::vector<float> signal;
        double band_63, band_4k, band_8k, crest;  // -100: next to nothing, below -35 dB
    };
    const Case cases[] = {
        // White noise: each band holds its share of the bandwidth (the 8 bins of 5.4 Hz between
        // 44.5 and 89 Hz are 43 of 22050 Hz, -27.1 dB); uniform noise peaks at sqrt(3) times its RMS.
        {"white noise", stereo([](std::size_t i) { return 0.5 * noise(i); }), -27.1, -8.9, -5.9, 4.8},
        {"equal sines at 63 Hz and 4 kHz",
         stereo([](std::size_t i) { return 0.3 * std::sin(2 * kPi * 63 * i / kRate) + 0.3 * std::sin(2 * kPi * 4000 * i / kRate); }),
         -3.0, -3.0, -100, 6.0},
        {"a sine at 8 kHz", stereo([](std::size_t i) { return 0.5 * std::sin(2 * kPi * 8000 * i / kRate); }), -100, -100, 0.0, 3.0},
        // RMS 0.0707, the click's peak 0.5: 17 dB, though the click carries little energy anywhere.
        {"a quiet 1 kHz sine with one click", stereo([](std::size_t i) { return i == 1000 ? 0.5 : 0.1 * std::sin(2 * kPi * 1000 * i / kRate); }),
         -100, -100, -100, 17.0},
    };
    for (const Case& c : cases) {
        const measures::Balance b = measures::balance(c.signal, kRate);
        auto check = [&](double expected, double got, const char* what) {
            if (expected <= -100) EXPECT_LT(got, -35) << c.what << ": " << what;
            else EXPECT_NEAR(expected, got, 0.5) << c.what << ": " << what;
        };
        check(c.band_63, b.band_63_db, "63 Hz");
        check(c.band_4k, b.band_4k_db, "4 kHz");
        check(c.band_8k, b.band_8k_db, "8 kHz");
        check(c.crest, b.crest_db, "crest");
    }
}

}  // namespace more

namespace data {

xm::Sample sample(std::size_t frames, double peak, bool sixteen_bit = true) {
    xm::Sample s;
    s.name = "s";
    s.sixteen_bit = sixteen_bit;
    for (std::size_t i = 0; i < frames; ++i)
        s.frames.push_back(static_cast<std::int16_t>(std::lround(32768 * peak * std::sin(2 * kPi * static_cast<double>(i) / 64))));
    return s;
}

xm::Instrument instrument(const std::string& name, xm::Sample s) {
    xm::Instrument ins;
    ins.name = name;
    ins.samples.push_back(std::move(s));
    return ins;
}

// A module of one channel, its patterns' cells filled by the caller.
xm::Module module(int patterns, int rows = 64, int channels = 2) {
    xm::Module m;
    m.name = "vintu - test";
    m.channels = channels;
    for (int p = 0; p < patterns; ++p) m.patterns.emplace_back(rows, channels);
    m.instruments.push_back(instrument("piano", sample(2000, 0.5)));
    return m;
}

measures::SongMeasures measure(const xm::Module& m) {
    const std::vector<std::uint8_t> bytes = xm::serialize(m);
    const std::optional<measures::XmModule> read = measures::read_xm(bytes);
    EXPECT_TRUE(read.has_value());
    return read ? measures::measure_data(*read) : measures::SongMeasures{};
}

TEST(OrderList, ReuseBreaksJumpsAndForm) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> orders;
        double reuse;
        const char* form;
    };
    const Case cases[] = {
        {"every pattern once", {0, 1, 2, 3}, 0.0, "ABCD"},
        {"a chorus played again", {0, 1, 2, 1, 3, 1}, 2.0 / 6, "ABCBDB"},
        {"a pattern twice running is one section", {0, 1, 1, 2}, 0.25, "ABC"},
        {"a near-copy takes its original's letter", {0, 1, 4, 2}, 0.0, "ABC"},
    };
    for (const Case& c : cases) {
        xm::Module m = module(5);
        m.orders = c.orders;
        // Each pattern its own notes; pattern 4 is pattern 1 with one note of eight changed.
        for (int p = 0; p < 5; ++p)
            for (int row = 0; row < 64; row += 8) m.patterns[p].at(row, 0) = {static_cast<std::uint8_t>(30 + (p == 4 ? 1 : p) * 10 + row / 8), 1};
        m.patterns[4].at(56, 0).note = 80;
        const measures::SongMeasures got = measure(m);
        EXPECT_DOUBLE_EQ(c.reuse, got.order_reuse) << c.what;
        EXPECT_EQ(c.form, got.form) << c.what;
    }
    // A break to row 32 of the next pattern and a jump back to the start end the song where it
    // would come round again: pattern 1 plays from row 32 to its jump at row 40.
    xm::Module m = module(2);
    m.orders = {0, 1, 0};
    m.patterns[0].at(10, 0) = {40, 1, 0, xm::fx::kPatternBreak, 0x32};
    m.patterns[1].at(20, 0) = {41, 1};
    m.patterns[1].at(36, 0) = {42, 1};
    m.patterns[1].at(40, 1) = {0, 0, 0, xm::fx::kPositionJump, 0};
    const measures::SongMeasures got = measure(m);
    EXPECT_EQ(2, got.notes);  // row 10 of pattern 0 and row 36 of pattern 1
    EXPECT_EQ(2, got.pattern_breaks);
    EXPECT_DOUBLE_EQ(0.0, got.order_reuse);
}

TEST(PatternData, CountsWhatATrackerShows) {
    xm::Module m = module(1);
    m.orders = {0};
    m.speed = 6;
    m.bpm = 125;
    // Ten notes on channel 0; effects on both channels.
    const xm::Cell cells[][2] = {
        {{49, 1, xm::vol::set(40), xm::fx::kSetPanning, 0x80}, {}},
        {{50, 1, xm::vol::set(40), xm::fx::kVibrato, 0x44}, {0, 0, xm::vol::kPanning | 4, xm::fx::kSetSpeedOrBpm, 6}},  // speed as it was
        {{51, 1, xm::vol::set(20), xm::fx::kVibrato, 0x44}, {0, 0, 0, xm::fx::kSetSpeedOrBpm, 3}},
        {{52, 1, xm::vol::kSlideDown | 2, xm::fx::kVolumeSlide, 0x0F}, {0, 0, 0, xm::fx::kSetSpeedOrBpm, 140}},
        {{53, 1, 0, xm::fx::kSampleOffset, 0x10}, {0, 0, xm::vol::kVibratoDepth | 3, xm::fx::kPanningSlide, 0x10}},
        {{54, 1, 0, xm::fx::kTonePorta, 0x20}, {0, 0, 0, xm::fx::kExtended, 0xA2}},
        {{55, 1, 0, xm::fx::kArpeggio, 0x37}, {0, 0, 0, xm::fx::kPortaUp, 0x01}},
        {{56, 1, 0, xm::fx::kVibratoVolSlide, 0x01}, {}},
        {{xm::kKeyOff, 0, xm::vol::set(64), 0, 0}, {}},  // no note: its volume is not a note's
        {{57, 1}, {}},
        {{58, 1}, {}},
    };
    for (int row = 0; row < static_cast<int>(std::size(cells)); ++row)
        for (int ch = 0; ch < 2; ++ch) m.patterns[0].at(row * 4, ch) = cells[row][ch];
    const measures::SongMeasures got = measure(m);
    EXPECT_EQ(10, got.notes);
    EXPECT_DOUBLE_EQ(0.4, got.volume_column_share);
    EXPECT_EQ(3, got.volume_values);
    EXPECT_DOUBLE_EQ(30.0, got.panning_per_100);  // 8xx, volume-column panning, Pxy
    EXPECT_DOUBLE_EQ(40.0, got.vibrato_per_100);  // 4xy twice, 6xy, volume-column depth
    EXPECT_EQ((std::vector<int>{0xB3, 0x444, 0x601}), got.vibrato_settings);
    EXPECT_DOUBLE_EQ(40.0, got.volume_slides_per_100);  // volume-column slide, Axy, EAx, 6xy
    EXPECT_EQ(1, got.sample_offsets);
    EXPECT_EQ(2, got.portamentos);
    EXPECT_EQ(1, got.arpeggios);
    EXPECT_EQ(2, got.tempo_changes);  // speed 3, then bpm 140; F06 leaves the speed as it was
    EXPECT_EQ(0, got.pattern_breaks);
    EXPECT_EQ(0, got.odd_length_patterns);
}

TEST(PatternData, LeadLineIsTheHighestPitchedPart) {
    // Four bars, A A B A, of a lead with eight notes a bar, played twice; a bass below, and a
    // hi-hat above that strikes one note only and so is no melody.
    xm::Module m = module(1, 64, 3);
    m.orders = {0, 0};
    m.instruments.push_back(instrument("bass", sample(2000, 0.5)));
    m.instruments.push_back(instrument("hat", sample(2000, 0.5)));
    m.instruments[0].samples[0].relative_note = 12;  // the lead's notes sound an octave up
    const int a[] = {60, 60, 62, 64, 64, 62, 60, 67}, b[] = {70, 69, 67, 65, 64, 62, 60, 59};
    const int bass[] = {36, 38, 40, 41, 43};
    for (int bar = 0; bar < 4; ++bar) {
        for (int k = 0; k < 8; ++k) {
            const int row = bar * 16 + k * 2;
            m.patterns[0].at(row, 0) = {static_cast<std::uint8_t>((bar == 2 ? b : a)[k] - 12), 1};
            m.patterns[0].at(row, 1) = {static_cast<std::uint8_t>(bass[(bar * 8 + k) % 5]), 2};
            m.patterns[0].at(row + 1, 2) = {90, 3};
        }
    }
    const measures::LeadLine lead = measure(m).lead;
    EXPECT_EQ(1, lead.instrument);
    EXPECT_EQ(64, lead.notes);
    // Sorted, the 5th percentile falls among the 60s and the 95th between 67 and 69.
    EXPECT_NEAR(8.7, lead.span_semitones, 1e-9);
    EXPECT_NEAR(12.0 / 63, lead.repeated_notes, 1e-9);  // 60-60 and 64-64 in each A
    EXPECT_NEAR(6.0 / 8, lead.repeated_bars, 1e-9);  // all but the first A and the first B
    // Leaps: the fifth up at the end of each of the six A bars, and back down into the three A
    // bars that follow an A; no octave; from 59 to 70.
    EXPECT_NEAR(9.0 / 63, lead.leaps, 1e-9);
    EXPECT_EQ(0.0, lead.octave_jumps);
    EXPECT_EQ(11.0, lead.range_semitones);
    // Played once, it has too few notes to be told from a bell struck now and then.
    m.orders = {0};
    EXPECT_EQ(0, measure(m).lead.instrument);
}

// A song of two four-bar patterns: a verse of C F G C and a chorus of Am F Bb G, chords held on
// three channels from each downbeat, a bass (in the chorus, silent under B flat so that C major
// keeps the most notes) striking the root every eighth, a kick
// in the verse's last two bars and a crash where the caller says.
TEST(PatternData, LeadLinePitchIsWhereTheSampleSounds) {
    // Two parts of eight notes a bar: the first plays cells 60-70 with a wave of 128 frames a
    // cycle and a relative note of 12 (it sounds an octave under its cells); the second cells
    // 62-72 with a wave of 32 frames (it sounds at its cells). The second is the higher line,
    // though its relative note is the lower.
    auto wave = [](int period, int relative) {
        xm::Sample s;
        s.name = "tone";
        s.relative_note = static_cast<std::int8_t>(relative);
        for (int i = 0; i < 8000; ++i) s.frames.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * kPi * i / period))));
        return s;
    };
    xm::Module m = module(1, 64, 2);
    m.orders = {0, 0};
    m.instruments = {instrument("low", wave(128, 12)), instrument("high", wave(32, 0))};
    for (int row = 0; row < 64; row += 2) {
        m.patterns[0].at(row, 0) = {static_cast<std::uint8_t>(60 + row % 11), 1};
        m.patterns[0].at(row, 1) = {static_cast<std::uint8_t>(62 + row % 11), 2};
    }
    EXPECT_EQ(2, measure(m).lead.instrument);
}

xm::Module two_sections(const std::vector<std::uint8_t>& orders, bool crash_every_bar) {
    xm::Module m = module(2, 64, 6);
    m.orders = orders;
    m.instruments.push_back(instrument("bass", sample(2000, 0.5)));
    xm::Sample low;  // 60 Hz at the 8363 frames a second of C-4, dying away
    xm::Sample noise;  // a second of noise
    std::uint32_t seed = 1;
    for (int i = 0; i < 3000; ++i)
        low.frames.push_back(static_cast<std::int16_t>(20000 * std::sin(2 * kPi * 60 * i / 8363.0) * std::exp(-i / 1500.0)));
    for (int i = 0; i < 8363; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.frames.push_back(static_cast<std::int16_t>(static_cast<std::int32_t>(seed >> 16) - 32768));
    }
    m.instruments.push_back(instrument("kick", low));
    m.instruments.push_back(instrument("crash", noise));
    // Root, third and fifth as pitch classes; the bass plays the root.
    const int verse[4][3] = {{0, 4, 7}, {5, 9, 0}, {7, 11, 2}, {0, 4, 7}};
    const int chorus[4][3] = {{9, 0, 4}, {5, 9, 0}, {10, 2, 5}, {7, 11, 2}};
    for (int p = 0; p < 2; ++p) {
        for (int bar = 0; bar < 4; ++bar) {
            const int* chord = (p == 0 ? verse : chorus)[bar];
            for (int v = 0; v < 3; ++v) {
                const int note = 49 + chord[v] + (chord[v] < chord[0] ? 12 : 0);
                m.patterns[p].at(bar * 16, v) = {static_cast<std::uint8_t>(note), 1};
            }
            for (int eighth = 0; eighth < 8 && p == 1 && bar != 2; ++eighth)
                m.patterns[p].at(bar * 16 + eighth * 2, 3) = {static_cast<std::uint8_t>(25 + chord[0]), 2};
            if (p == 0 && bar >= 2) m.patterns[p].at(bar * 16, 4) = {49, 3};
            if (crash_every_bar || (p == 1 && bar == 0)) m.patterns[p].at(bar * 16, 5) = {49, 4};
        }
    }
    m.patterns[1].at(63, 3).note = xm::kKeyOff;
    return m;
}

TEST(PatternData, HarmonyFormAndParts) {
    const measures::SongMeasures verse_first = measure(two_sections({0, 1, 0, 1}, false));
    // C, F, G and Am, and B flat from outside C major; each section its own progression.
    EXPECT_EQ((std::vector<int>{0 * 4, 5 * 4, 7 * 4, 9 * 4 + 1, 10 * 4}), verse_first.harmony.chords);
    EXPECT_EQ(1, verse_first.harmony.chords_outside_key);
    EXPECT_EQ(2, verse_first.harmony.progressions);
    // A chord a bar: three changes in each section and one into the next, but for the first.
    EXPECT_DOUBLE_EQ(15.0 / 16, verse_first.harmony.changes_per_bar);
    EXPECT_EQ(2, verse_first.parts.bass);
    EXPECT_EQ(std::vector<int>{3}, verse_first.parts.kicks);
    EXPECT_TRUE(verse_first.parts.opens_without_bass_and_kick);
    EXPECT_FALSE(verse_first.parts.ends_without_bass);
    EXPECT_DOUBLE_EQ(2.0 / 16, verse_first.parts.downbeat_crashes);

    const measures::SongMeasures chorus_first = measure(two_sections({1, 0}, true));
    EXPECT_FALSE(chorus_first.parts.opens_without_bass_and_kick);
    EXPECT_TRUE(chorus_first.parts.ends_without_bass);
    EXPECT_DOUBLE_EQ(1.0, chorus_first.parts.downbeat_crashes);

    // The chorus played a tone up is the same progression; the verse twice is one.
    xm::Module moved = two_sections({0, 1, 1}, false);
    moved.patterns.push_back(moved.patterns[1]);
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch)
            if (const int n = moved.patterns[2].at(row, ch).note; n >= 1 && n <= 96) moved.patterns[2].at(row, ch).note += 2;
    moved.orders = {1, 2};
    EXPECT_EQ(1, measure(moved).harmony.progressions);
    EXPECT_EQ(1, measure(two_sections({0, 0}, false)).harmony.progressions);
    // A pedal: the verse's C held for its four bars, twice, changes nothing.
    xm::Module pedal = two_sections({0, 0}, false);
    for (int bar = 1; bar < 4; ++bar)
        for (int v = 0; v < 3; ++v) pedal.patterns[0].at(bar * 16, v) = pedal.patterns[0].at(0, v);
    EXPECT_DOUBLE_EQ(0, measure(pedal).harmony.changes_per_bar);
}

// Four chords, a bar each, struck on three channels with a bass under them and a beat between,
// in patterns of 48 rows: four bars of 3/4 or three of 4/4, as the rows alone cannot tell.
xm::Module chord_a_bar(int rows_per_bar) {
    xm::Module m = module(1, 48, 5);
    m.orders = {0, 0, 0};
    m.instruments.push_back(instrument("bass", sample(2000, 0.5)));
    m.instruments.push_back(instrument("hat", sample(200, 0.3)));
    const int chords[4][3] = {{0, 4, 7}, {5, 9, 0}, {7, 11, 2}, {9, 0, 4}};
    for (int bar = 0; bar * rows_per_bar < 48; ++bar) {
        const int* chord = chords[bar];
        for (int v = 0; v < 3; ++v)
            m.patterns[0].at(bar * rows_per_bar, v) = {static_cast<std::uint8_t>(49 + chord[v] + (chord[v] < chord[0] ? 12 : 0)), 1};
        m.patterns[0].at(bar * rows_per_bar, 3) = {static_cast<std::uint8_t>(25 + chord[0]), 2};
        for (int beat = 1; beat * 4 < rows_per_bar; ++beat) m.patterns[0].at(bar * rows_per_bar + beat * 4, 4) = {49, 3};
    }
    return m;
}

TEST(PatternData, ChordChangesAreCountedPerBarInThreeFourAsInFourFour) {
    struct Case {
        int rows_per_bar;
        double changes_per_bar;
    };
    // Played three times: eleven changes in twelve bars of 3/4, eight in nine of 4/4.
    for (const Case c : {Case{12, 11.0 / 12}, Case{16, 8.0 / 9}})
        EXPECT_DOUBLE_EQ(c.changes_per_bar, measure(chord_a_bar(c.rows_per_bar)).harmony.changes_per_bar) << c.rows_per_bar;
}

TEST(PatternData, AChipLeadPlayingATuneIsNoChordButChipChordsAre) {
    // One channel with the tracker's arpeggio, four bars played twice: chords held a bar each
    // (C, F, G, Am), or a tune of eighths, each note with a minor arpeggio for a row or two.
    auto chip = [](bool tune) {
        xm::Module m = module(1, 64, 2);
        m.orders = {0, 0};
        const int roots[4] = {49, 54, 56, 58}, params[4] = {0x47, 0x47, 0x47, 0x37};
        const int line[8] = {62, 64, 59, 65, 67, 57, 60, 69};
        for (int row = 0; row < 64; ++row) {
            xm::Cell& c = m.patterns[0].at(row, 0);
            if (tune) {
                if (row % 2 == 0) c = {static_cast<std::uint8_t>(line[row / 2 % 8]), 1};
                if (row % 4 < 2) c.effect = 0, c.param = 0x37;
            } else {
                if (row % 16 == 0) c = {static_cast<std::uint8_t>(roots[row / 16]), 1};
                c.effect = 0;
                c.param = static_cast<std::uint8_t>(params[row / 16]);
            }
        }
        return measure(m).harmony;
    };
    const measures::Harmony chords = chip(false), tune = chip(true);
    EXPECT_DOUBLE_EQ(7.0 / 8, chords.changes_per_bar);
    EXPECT_EQ((std::vector<int>{0 * 4, 5 * 4, 7 * 4, 9 * 4 + 1}), chords.chords);
    EXPECT_DOUBLE_EQ(0, tune.changes_per_bar);
    EXPECT_TRUE(tune.chords.empty());
}

TEST(Samples, LengthsPeaksWidthsAndWhatSounds) {
    xm::Module m = module(1);
    m.orders = {0};
    m.instruments.clear();
    m.instruments.push_back(instrument("Piano", sample(2048, 0.977)));
    m.instruments.push_back(instrument("Foghorn", sample(3000, 0.977)));
    m.instruments.push_back(instrument("French horn", sample(1500, 0.5, false)));
    m.instruments.push_back(instrument("unplayed", sample(1000, 0.25)));
    m.instruments.push_back(instrument("empty", xm::Sample{}));
    for (int i = 0; i < 5; ++i) m.patterns[0].at(i, 0) = {49, static_cast<std::uint8_t>(i == 3 ? 0 : i + 1)};
    m.channels = 3;
    for (xm::Pattern& p : m.patterns) p = xm::Pattern(64, 3);
    for (int i = 0; i < 5; ++i)
        if (i != 3) m.patterns[0].at(i, 0) = {49, static_cast<std::uint8_t>(i + 1)};
    const measures::SongMeasures got = measure(m);
    EXPECT_EQ(4, got.samples);  // the empty one is no sample
    EXPECT_DOUBLE_EQ(0.25, got.samples_1024);
    EXPECT_DOUBLE_EQ(0.5, got.peaks_at_0977);
    EXPECT_DOUBLE_EQ(0.75, got.sixteen_bit_share);
    EXPECT_GT(got.peak_spread_db, 3.0);
    EXPECT_EQ(3, got.sounding_instruments);
    EXPECT_EQ(std::vector<std::string>{"Foghorn"}, got.sound_effects);
    EXPECT_EQ(3, got.channels);
}

TEST(Samples, SharedBetweenTheTwoArtistsAlone) {
    measures::SongMeasures vintu, dorrum, collaboration, other_vintu;
    vintu.artist = other_vintu.artist = "vintu";
    dorrum.artist = "dorrum";
    collaboration.artist = "dorrum/kessifon";
    vintu.sample_hashes = {1, 2, 3};
    other_vintu.sample_hashes = {3, 4};
    dorrum.sample_hashes = {3, 4, 5};
    collaboration.sample_hashes = {1, 2, 5};
    EXPECT_EQ(2, measures::measure_set({vintu, dorrum, collaboration, other_vintu}).samples_shared_between_artists);
    EXPECT_EQ(0, measures::measure_set({vintu, collaboration}).samples_shared_between_artists);
}

// A drum of frames played at C-4 at 44100 frames a second: decay seconds, the share of its
// noise that is high-passed (all of it: a hat; a little over a low tone: a snare).
xm::Instrument drum(const std::string& name, double decay, bool hat) {
    xm::Sample s;
    s.name = name;
    s.relative_note = 29;  // 8363 * 2^(29/12) - 1.7 cents: about 44.1 kHz
    s.finetune = -2;
    std::uint32_t seed = 7;
    double previous = 0;
    for (int i = 0; i < 44100; ++i) {
        const double t = i / 44100.0;
        seed = seed * 1664525u + 1013904223u;
        const double n = static_cast<double>(static_cast<std::int32_t>(seed >> 16) - 32768) / 32768.0;
        const double high = n - previous;  // a first difference: the noise tilted to the top
        previous = n;
        const double body = hat ? 0 : std::sin(2 * kPi * 180 * t);
        s.frames.push_back(static_cast<std::int16_t>(std::lround(12000 * (body + 0.8 * high) * std::exp(-t / decay))));
    }
    return instrument(name, s);
}

xm::Module beat(int delay_ticks, double snare_decay) {
    xm::Module m = module(1, 64, 2);
    m.orders = {0, 0, 0, 0};
    m.instruments.push_back(drum("snare", snare_decay, false));
    m.instruments.push_back(drum("hat", 0.01, true));
    for (int row = 0; row < 64; row += 2) {
        m.patterns[0].at(row, 0) = {49, static_cast<std::uint8_t>(row % 8 == 4 ? 2 : 3)};
        if (delay_ticks) m.patterns[0].at(row, 0).effect = xm::fx::kExtended, m.patterns[0].at(row, 0).param = static_cast<std::uint8_t>(0xD0 | delay_ticks);
    }
    return m;
}

TEST(Rhythm, OnsetsOnTheRowGridTheTopBandBetweenHitsAndDrumTails) {
    const std::vector<std::uint8_t> on = xm::serialize(beat(0, 0.04)), late = xm::serialize(beat(3, 0.04));
    const auto on_render = measures::render_once(on), late_render = measures::render_once(late);
    ASSERT_TRUE(on_render && late_render);
    // 4 patterns of 64 rows, each row a row start (and maybe the position the player stops at).
    EXPECT_GE(on_render->row_frames.size(), 256u);
    EXPECT_LE(on_render->row_frames.size(), 257u);
    EXPECT_GE(measures::onsets_on_grid(on_render->stereo, measures::kRenderRate, on_render->row_frames), 0.9);
    // Every hit half a row late (3 of 6 ticks): none on the grid.
    EXPECT_LE(measures::onsets_on_grid(late_render->stereo, measures::kRenderRate, late_render->row_frames), 0.1);
    // Short hits leave the top band silent between them; steady noise does not.
    EXPECT_GE(measures::top_band_spread_db(on_render->stereo, measures::kRenderRate), 30);
    const std::vector<float> hiss = make(2 * 44100 * 4, [](std::size_t i) { return 0.1 * noise(i); });
    EXPECT_LE(measures::top_band_spread_db(hiss, measures::kRenderRate), 4);

    // The snare's 3-9 kHz tail falls 20 dB in about 2.3 of its time constants; the hat is no
    // hard hit, and a drum struck fewer than 16 times is left out.
    const std::optional<measures::XmModule> short_tail = measures::read_xm(on);
    const std::optional<measures::XmModule> long_tail = measures::read_xm(xm::serialize(beat(0, 0.2)));
    ASSERT_TRUE(short_tail && long_tail);
    EXPECT_NEAR(0.092, measures::longest_drum_tail_s(*short_tail), 0.03);
    EXPECT_NEAR(0.46, measures::longest_drum_tail_s(*long_tail), 0.06);
    xm::Module hats_only = beat(0, 0.2);
    for (xm::Cell& c : hats_only.patterns[0].cells)
        if (c.instrument == 2) c = {};
    EXPECT_EQ(0, measures::longest_drum_tail_s(*measures::read_xm(xm::serialize(hats_only))));
}

TEST(PatternData, BarsThatComeBackNearAndFar) {
    // Five patterns of four bars: a1 a1 a2 a3, then twelve bars of their own, then a1 a1 a2 a3
    // again. Bars 1 and 17 repeat the bar before (near); bars 16, 18 and 19 copy bars 16 back.
    xm::Module m = module(4, 64, 2);
    m.orders = {0, 1, 2, 3, 0};
    int distinct = 1;
    for (int p = 0; p < 4; ++p)
        for (int bar = 0; bar < 4; ++bar) {
            const int tune = p == 0 ? (bar == 0 ? 0 : bar - 1) : 2 + distinct++;
            for (int k = 0; k <= tune % 3; ++k) m.patterns[p].at(bar * 16 + k * 4, 0) = {static_cast<std::uint8_t>(37 + tune), 1};
        }
    const measures::BarRepeats r = measures::bar_repeats(*measures::read_xm(xm::serialize(m)));
    EXPECT_DOUBLE_EQ(2.0 / 20, r.near);
    EXPECT_DOUBLE_EQ(3.0 / 20, r.far);
    // The same bars played again softer at once: each comes back within eight bars (a1 twice,
    // then a1, a1, a2 and a3 again), as a riff played softer is still the riff.
    xm::Module softer = m;
    softer.patterns.push_back(softer.patterns[0]);
    for (xm::Cell& c : softer.patterns[4].cells)
        if (c.note) c.volume = xm::vol::set(20);
    softer.orders = {0, 4};
    const measures::BarRepeats s = measures::bar_repeats(*measures::read_xm(xm::serialize(softer)));
    EXPECT_DOUBLE_EQ(5.0 / 8, s.near);
    EXPECT_DOUBLE_EQ(0, s.far);
    // A riff that loops on one channel is near, whatever plays over it: four bars of a bass riff
    // under a tune that never repeats; three of the riff's bars come back, none of the tune's.
    xm::Module riff = module(1, 64, 2);
    riff.orders = {0};
    for (int bar = 0; bar < 4; ++bar) {
        riff.patterns[0].at(bar * 16, 0) = {static_cast<std::uint8_t>(60 + bar), 1};
        riff.patterns[0].at(bar * 16, 1) = {37, 1};
        riff.patterns[0].at(bar * 16 + 8, 1) = {44, 1};
    }
    EXPECT_DOUBLE_EQ(3.0 / 8, measures::bar_repeats(*measures::read_xm(xm::serialize(riff))).near);
}

TEST(Samples, EachPitchedSampleTunedOnItsOwn) {
    // A wave of 64 frames a cycle plays at 8363 / 64 Hz at C-4: C-3 less 1.8 cents. A finetune of
    // 26 (26/128 of a semitone) sets it 20.3 cents higher.
    xm::Module m = module(1);
    m.orders = {0};
    m.instruments.clear();
    for (const int finetune : {26, -13}) {
        xm::Sample s = sample(8000, 0.5);
        s.finetune = static_cast<std::int8_t>(finetune);
        m.instruments.push_back(instrument("tone", s));
    }
    for (int i = 0; i < 12; ++i) m.patterns[0].at(i * 4, i % 2) = {static_cast<std::uint8_t>(40 + i), static_cast<std::uint8_t>(1 + i % 2)};
    std::vector<double> cents = measures::sample_tunings(*measures::read_xm(xm::serialize(m)));
    std::sort(cents.begin(), cents.end());
    ASSERT_EQ(2u, cents.size());
    EXPECT_NEAR(-1.8 - 10.2, cents[0], 1.0);
    EXPECT_NEAR(-1.8 + 20.3, cents[1], 1.0);
    // The centre and concentration of offsets on the circle of 100 cents.
    EXPECT_NEAR(20, measures::tuning_of({10, 30}).centre_cents, 1e-9);
    EXPECT_NEAR(std::cos(2 * kPi * 0.1), measures::tuning_of({10, 30}).concentration, 1e-9);
    EXPECT_NEAR(1, measures::tuning_of({45, -45, 50}).concentration, 0.1);  // -45 is 5 below 50, wrapping round
    EXPECT_NEAR(0, measures::tuning_of({0, 50}).concentration, 1e-9);
}

TEST(SoundEffectNames, NameTheSoundNotTheInstrument) {
    const std::pair<const char*, bool> cases[] = {
        {"fire", true}, {"Crackling fire", true}, {"sleigh bells", true}, {"train wheels", true}, {"RAIL", true},
        {"surf", true}, {"wind", true}, {"dub siren", true}, {"crossing bell", true},
        {"woodwind", false}, {"French horn", false}, {"bells", false}, {"strings", false}, {"firefly lead", false},
        {"", false},
    };
    for (const auto& [name, effect] : cases) EXPECT_EQ(effect, measures::is_sound_effect_name(name)) << name;
}

TEST(ReadXm, RefusesWhatIsNotAWholeModule) {
    xm::Module m = module(2);
    m.orders = {0, 1};
    m.patterns[0].at(0, 0) = {49, 1, xm::vol::set(30), xm::fx::kVibrato, 0x12};
    const std::vector<std::uint8_t> bytes = xm::serialize(m);
    const std::optional<measures::XmModule> whole = measures::read_xm(bytes);
    ASSERT_TRUE(whole);
    EXPECT_EQ("vintu - test", whole->title);
    EXPECT_EQ((measures::XmCell{49, 1, xm::vol::set(30), xm::fx::kVibrato, 0x12}), whole->patterns[0].cells[0]);
    EXPECT_EQ(m.instruments[0].samples[0].frames, whole->instruments[0].samples[0].frames);
    // Cut anywhere, it is refused; the sample data is the file's end, so even one byte short is.
    for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 8) {
        EXPECT_FALSE(measures::read_xm(std::span(bytes).first(length))) << length;
        EXPECT_FALSE(measures::measure_song(std::span(bytes).first(length))) << length;
    }
    const std::string text = "Extended Module: but nothing more to it than this line of text, padded out to look long enough";
    EXPECT_FALSE(measures::read_xm(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

}  // namespace data
