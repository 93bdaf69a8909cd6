// Checks on the instrument models: every model, in the presets the artists start from, makes a
// sample that keeps moving where it loops, has no bare high lines, loops without a click, is
// tuned to its home note, stores at the peak asked for and is the same for the same seed.
#include "tests/songs/song_measures.h"
#include "tools/xm/synth/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace synth;

std::vector<double> frames_of(const xm::Sample& s, std::size_t from, std::size_t count) {
    std::vector<double> x(s.frames.begin() + static_cast<long>(from), s.frames.begin() + static_cast<long>(from + count));
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (double& v : x) v -= mean;
    return x;
}

// The instrument playing its home note for 3 s (a looped one is held, then released), as
// libopenmpt renders it: mono at the render rate. The songs are measured the same way.
std::vector<float> played(const xm::Instrument& instrument, int note) {
    xm::Module module;
    module.name = "one note";
    module.channels = 2;
    module.orders = {0};
    xm::Pattern pattern(32, 2);
    pattern.at(0, 0).note = static_cast<std::uint8_t>(note);
    pattern.at(0, 0).instrument = 1;
    pattern.at(24, 0).note = xm::kKeyOff;
    module.patterns = {pattern};
    module.instruments = {instrument};
    const std::optional<measures::Render> render = measures::render_once(xm::serialize(module));
    if (!render) return {};
    std::vector<float> mono(render->frames());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (render->stereo[2 * i] + render->stereo[2 * i + 1]);
    return mono;
}

// Frames per second at which the sample plays the cell note.
double play_rate(const xm::Sample& s, int note) {
    return 8363.0 * std::pow(2.0, (note - 49 + s.relative_note + s.finetune / 128.0) / 12);
}

// The pitch of x played at rate, searched within a semitone of around_hz by autocorrelation.
double pitch_near(const std::vector<double>& x, double rate, double around_hz) {
    const double wanted = rate / around_hz;
    const int low = static_cast<int>(wanted / 1.06), high = static_cast<int>(wanted * 1.06) + 1;
    const std::size_t n = x.size() - static_cast<std::size_t>(high) - 1;
    auto correlation = [&](int lag) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i) s += x[i] * x[i + static_cast<std::size_t>(lag)];
        return s;
    };
    int best = low;
    double best_value = correlation(low);
    for (int lag = low + 1; lag <= high; ++lag) {
        const double v = correlation(lag);
        if (v > best_value) {
            best_value = v;
            best = lag;
        }
    }
    // A parabola through the peak and its neighbours places it between frames.
    const double a = correlation(best - 1), c = correlation(best + 1);
    const double shift = (a - c) / (2 * (a - 2 * best_value + c));
    return rate / (best + (std::isfinite(shift) ? std::clamp(shift, -0.5, 0.5) : 0));
}

double note_hz(int note) { return 261.6255653 * std::pow(2.0, (note - 49) / 12.0); }

struct Model {
    std::string id;
    std::function<xm::Instrument(const Take&)> make;
    Take take;
    bool harmonic;  // a pitch to check at the home note (not drums, not bells)
};

std::vector<Model> models() {
    std::vector<Model> table = {
        {"guitar", [](const Take& t) { return plucked("guitar", guitar_pluck(), t); }, {.home_note = 49, .peak = 0.8}, true},
        {"banjo", [](const Take& t) { return plucked("banjo", banjo_pluck(), t); }, {.home_note = 56, .peak = 0.7}, true},
        {"harp", [](const Take& t) { return plucked("harp", harp_pluck(), t); }, {.home_note = 49, .sixteen_bit = true}, true},
        {"fiddle", [](const Take& t) { return bowed("fiddle", fiddle_bow(), t); }, {.home_note = 61}, true},
        {"strings", [](const Take& t) { return bowed("strings", section_bow(), t); }, {.home_note = 49, .rate = 16726}, true},
        {"recorder", [](const Take& t) { return blown("recorder", recorder_blow(), t); }, {.home_note = 61}, true},
        {"flute", [](const Take& t) { return blown("flute", flute_blow(), t); }, {.home_note = 61, .peak = 0.75}, true},
        {"whistle", [](const Take& t) { return blown("whistle", whistle_blow(), t); }, {.home_note = 73, .rate = 33452}, true},
        {"blown lead", [](const Take& t) { return blown("lead", lead_blow(), t); }, {.home_note = 61}, true},
        {"epiano", [](const Take& t) { return epiano("epiano", epiano_tines(), t); }, {.home_note = 49}, true},
        // The 16' drawbar sounds an octave below the note: the wave's period is twice the note's.
        {"organ", [](const Take& t) { return organ("organ", organ_drawbars(), t); }, {.home_note = 49}, false},
        {"glockenspiel", [](const Take& t) { return struck("glock", glockenspiel_strike(), t); }, {.home_note = 73, .rate = 33452}, false},
        {"music box", [](const Take& t) { return struck("box", music_box_strike(), t); }, {.home_note = 73, .rate = 33452}, false},
        {"marimba", [](const Take& t) { return struck("marimba", marimba_strike(), t); }, {.home_note = 49}, true},
        {"bell", [](const Take& t) { return struck("bell", bell_strike(), t); }, {.home_note = 49, .rate = 16726}, false},
        {"pad", [](const Take& t) { return pad("pad", warm_pad(), t); }, {.home_note = 49, .rate = 16726}, true},
        {"choir", [](const Take& t) { return pad("choir", choir_pad(), t); }, {.home_note = 49, .rate = 16726}, true},
        {"fingered bass", [](const Take& t) { return bass("bass", fingered_bass(), t); }, {.home_note = 25, .rate = 11025}, true},
        {"picked bass", [](const Take& t) { return bass("bass", picked_bass(), t); }, {.home_note = 25, .rate = 11025}, true},
        {"synth bass", [](const Take& t) { return bass("bass", breathing_synth_bass(), t); }, {.home_note = 25, .rate = 11025}, true},
    };
    const std::pair<const char*, Drum> drums[] = {
        {"kick", Drum::Kick},       {"snare", Drum::Snare},      {"rim", Drum::Rim},         {"clap", Drum::Clap},
        {"closed hat", Drum::ClosedHat}, {"open hat", Drum::OpenHat}, {"shaker", Drum::Shaker}, {"low tom", Drum::LowTom},
        {"high tom", Drum::HighTom}, {"crash", Drum::Crash},
    };
    for (const auto& [kit_name, kit] : {std::pair{"dry", dry_crunchy_kit()}, std::pair{"soft", deep_soft_kit()}})
        for (const auto& [name, which] : drums)
            table.push_back({std::string(kit_name) + " " + name,
                             [which, kit](const Take& t) { return drum("drum", which, kit, t); }, {.peak = 0.85}, false});
    return table;
}

class InstrumentModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const Model& m : models()) made_.push_back(m.make(m.take));
    }
    static std::vector<xm::Instrument> made_;
};
std::vector<xm::Instrument> InstrumentModels::made_;

TEST_F(InstrumentModels, LoopsKeepMovingAndNoSampleRingsWithBareHighLines) {
    const std::vector<Model> table = models();
    int looped = 0, measured = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const xm::Sample& s = made_[i].samples.at(0);
        if (s.loop != xm::LoopType::None) {
            ++looped;
            const std::optional<double> share =
                measures::sample_loop_static_share(s.frames, s.loop_start, s.loop_length, s.loop == xm::LoopType::PingPong);
            ASSERT_TRUE(share.has_value()) << table[i].id;
            EXPECT_LE(*share, 0.95) << table[i].id;
        }
        // A hit shorter than three of the measure's windows is one chance spectrum of noise, whose
        // random peaks read as lines; such hits are measured among the music of the songs.
        const std::vector<float> sound = played(made_[i], table[i].take.home_note);
        std::size_t heard = sound.size();
        while (heard > 0 && std::fabs(sound[heard - 1]) < 1e-4f) --heard;
        if (heard < 16384) continue;
        ++measured;
        EXPECT_LE(measures::high_tonal_line_share(sound, measures::kRenderRate), 0.01) << table[i].id;
    }
    EXPECT_GE(looped, 10);
    EXPECT_GE(measured, static_cast<int>(table.size()) - 8);
}

TEST_F(InstrumentModels, LoopsAreSeamlessAndEndTheSample) {
    const std::vector<Model> table = models();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const xm::Sample& s = made_[i].samples.at(0);
        if (s.loop == xm::LoopType::None) continue;
        ASSERT_EQ(s.loop_start + s.loop_length, s.frames.size()) << table[i].id;
        ASSERT_GT(s.loop_start, 0u) << table[i].id;
        // The step from the loop's last frame back to its first is no bigger than the steps the
        // wave takes anyway (all but the largest 0.1 % of them).
        std::vector<int> steps;
        for (std::size_t k = s.loop_start + 1; k < s.frames.size(); ++k)
            steps.push_back(std::abs(s.frames[k] - s.frames[k - 1]));
        std::sort(steps.begin(), steps.end());
        const int usual = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.frames.back() - s.frames[s.loop_start]), usual) << table[i].id;
    }
}

TEST_F(InstrumentModels, SamplesAreTunedStoredAtTheirPeakAndOffMultiplesOf1024) {
    const std::vector<Model> table = models();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Model& m = table[i];
        const xm::Sample& s = made_[i].samples.at(0);
        EXPECT_NE(s.frames.size() % 1024, 0u) << m.id;
        EXPECT_EQ(s.sixteen_bit, m.take.sixteen_bit) << m.id;
        int peak = 0;
        for (std::int16_t v : s.frames) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_NEAR(peak / 32767.0, m.take.peak, 0.012) << m.id;
        if (!s.sixteen_bit) {
            // 8-bit frames are rounded, not cut: the writer keeps the high byte whole.
            EXPECT_TRUE(std::all_of(s.frames.begin(), s.frames.end(), [](std::int16_t v) { return v % 256 == 0; })) << m.id;
        }
        if (!m.harmonic) continue;
        const double rate = play_rate(s, m.take.home_note);
        const std::size_t from = s.loop != xm::LoopType::None ? s.loop_start : static_cast<std::size_t>(0.05 * rate);
        const std::size_t count = std::min<std::size_t>(s.frames.size() - from, static_cast<std::size_t>(0.25 * rate));
        const double hz = pitch_near(frames_of(s, from, count), rate, note_hz(m.take.home_note));
        EXPECT_NEAR(1200 * std::log2(hz / note_hz(m.take.home_note)), 0, 12) << m.id << " sounds at " << hz << " Hz";
    }
}

TEST_F(InstrumentModels, TheSameSeedGivesTheSameSampleAndAnotherSeedAnother) {
    const std::vector<Model> table = models();
    for (std::size_t i = 0; i < table.size(); ++i) {
        Take again = table[i].take;
        EXPECT_EQ(table[i].make(again).samples.at(0).frames, made_[i].samples.at(0).frames) << table[i].id;
        again.seed += 1;
        EXPECT_NE(table[i].make(again).samples.at(0).frames, made_[i].samples.at(0).frames) << table[i].id;
    }
}

TEST(MultisampledInstrument, PlaysEachNoteFromTheTakeNearestIt) {
    const Take base{.rate = 16726, .peak = 0.8};
    const xm::Instrument harp = multisampled("harp", [](const Take& t) { return plucked("harp", harp_pluck(), t); }, base, {37, 49, 61});
    ASSERT_EQ(harp.samples.size(), 3u);
    EXPECT_EQ(harp.keymap[1 - 1], 0);
    EXPECT_EQ(harp.keymap[44 - 1], 1);  // G-3, nearer C-4 than C-3
    EXPECT_EQ(harp.keymap[55 - 1], 1);  // F#4, as near C-4 as C-5: the lower take
    EXPECT_EQ(harp.keymap[56 - 1], 2);
    EXPECT_EQ(harp.keymap[96 - 1], 2);
    EXPECT_TRUE(harp.volume_envelope.enabled);
    for (std::size_t k = 0; k < 3; ++k) {
        const int home = 37 + 12 * static_cast<int>(k);
        const xm::Sample& s = harp.samples[k];
        const double rate = play_rate(s, home);
        const double hz = pitch_near(frames_of(s, static_cast<std::size_t>(0.05 * rate), static_cast<std::size_t>(0.25 * rate)), rate, note_hz(home));
        EXPECT_NEAR(1200 * std::log2(hz / note_hz(home)), 0, 12) << "take " << k;
    }
    EXPECT_THROW(multisampled("x", [](const Take& t) { return plucked("x", harp_pluck(), t); }, base, {}), std::invalid_argument);
}

TEST(PadSwell, ASlowPadSwellsByItsEnvelopeAndCostsNoMoreSample) {
    const Take take{.rate = 22050, .peak = 0.8};
    PadSpec quick = warm_pad(), slow = warm_pad();
    quick.attack_s = 0.05;
    slow.attack_s = 1.5;
    const xm::Instrument fast_in = pad("p", quick, take), slow_in = pad("p", slow, take);
    const xm::Sample& a = fast_in.samples.at(0);
    const xm::Sample& b = slow_in.samples.at(0);
    // The slow pad's sample holds the same onset and a loop of the same length, give or take a cycle.
    EXPECT_EQ(a.loop_start, b.loop_start);
    EXPECT_NEAR(static_cast<double>(b.frames.size()), static_cast<double>(a.frames.size()), 2.0 * 22050 / note_hz(49));
    // Its envelope starts silent, reaches full volume after the attack (50 ticks a second) and
    // holds on a sustain point after it; the quick one starts at full volume.
    const xm::Envelope& env = slow_in.volume_envelope;
    ASSERT_TRUE(env.enabled && env.sustain);
    EXPECT_EQ(env.points.front().value, 0);
    const auto top = std::find_if(env.points.begin(), env.points.end(), [](const xm::EnvelopePoint& p) { return p.value == 64; });
    ASSERT_NE(top, env.points.end());
    EXPECT_NEAR(top->tick, (1.5 - 0.05) * 50, 1);
    ASSERT_LT(env.sustain_point, env.points.size());
    EXPECT_GT(env.points[env.sustain_point].tick, top->tick);
    for (std::size_t k = 1; k < env.points.size(); ++k) EXPECT_GT(env.points[k].tick, env.points[k - 1].tick);
    EXPECT_EQ(fast_in.volume_envelope.points.front().value, 64);
}

TEST(InstrumentKits, TheTwoKitsSoundApart) {
    // The deep kit's drums ring longer and lower; the dry kit's are shorter and coarser.
    const Take take;
    const xm::Sample dry = drum("k", Drum::Kick, dry_crunchy_kit(), take).samples.at(0);
    const xm::Sample deep = drum("k", Drum::Kick, deep_soft_kit(), take).samples.at(0);
    EXPECT_GT(deep.frames.size(), dry.frames.size() * 3 / 2);
    const xm::Sample dry_snare = drum("s", Drum::Snare, dry_crunchy_kit(), take).samples.at(0);
    const xm::Sample soft_snare = drum("s", Drum::Snare, deep_soft_kit(), take).samples.at(0);
    EXPECT_GT(soft_snare.frames.size(), dry_snare.frames.size());
}

// Sign changes per second of frames [from_s, to_s) of a sample stored at rate: twice the pitch of
// a tone, and a measure of where a band of noise sits.
double crossings_per_second(const xm::Sample& s, double rate, double from_s, double to_s) {
    const auto from = static_cast<std::size_t>(from_s * rate), to = std::min(s.frames.size(), static_cast<std::size_t>(to_s * rate));
    int changes = 0;
    for (std::size_t i = from + 1; i < to; ++i) changes += (s.frames[i - 1] < 0) != (s.frames[i] < 0);
    return to > from ? changes * rate / static_cast<double>(to - from) : 0;
}

TEST(DrawnKits, EachDrumFollowsItsFields) {
    const Take take{.rate = 22050};
    DrumKit clean;
    clean.dirt = 0;
    clean.room = 0;
    // A kick settles at its end pitch, and its decay sets its length.
    for (const double end_hz : {45.0, 70.0, 95.0}) {
        DrumKit kit = clean;
        kit.kick = {.start_hz = 180, .end_hz = end_hz, .drop_s = 0.01, .decay_s = 0.3, .click = 0};
        const xm::Sample kick = drum("kick", Drum::Kick, kit, take).samples.at(0);
        EXPECT_NEAR(crossings_per_second(kick, take.rate, 0.1, 0.3) / 2, end_hz, end_hz * 0.1) << end_hz;
        kit.kick.decay_s = 0.1;
        EXPECT_LT(drum("kick", Drum::Kick, kit, take).samples.at(0).frames.size(), kick.frames.size() / 2) << end_hz;
    }
    // A snare's tail is noise in a band where tail_hz puts it, not flat white noise.
    std::vector<double> tails;
    for (const double tail_hz : {1200.0, 3000.0, 7000.0}) {
        DrumKit kit = clean;
        kit.snare = {.body_level = 0, .tail_hz = tail_hz, .tail_width = 1.5, .tail_decay_s = 0.2, .crack = 0};
        tails.push_back(crossings_per_second(drum("snare", Drum::Snare, kit, take).samples.at(0), take.rate, 0.02, 0.3));
    }
    EXPECT_LT(tails[0] * 1.5, tails[1]);
    EXPECT_LT(tails[1] * 1.5, tails[2]);
    // Its body is tuned: with the tail silent, the shell rings at body_hz.
    DrumKit shell = clean;
    shell.snare = {.body_hz = 240, .body_overtone = 1, .body_decay_s = 0.2, .tail_level = 0, .crack = 0};
    EXPECT_NEAR(crossings_per_second(drum("snare", Drum::Snare, shell, take).samples.at(0), take.rate, 0.01, 0.2) / 2, 240, 24);
}

TEST(DrawnKits, EachCircuitHitsAndEnds) {
    const Take take{.rate = 22050};
    DrumKit clean;
    clean.dirt = 0;
    clean.room = 0;
    auto seconds = [&](const xm::Sample& smp, double rate) { return static_cast<double>(smp.frames.size()) / rate; };
    // Every kick circuit settles at its end pitch and dies away within its decay's few times.
    for (const KickCircuit circuit : {KickCircuit::Swept, KickCircuit::BridgedT, KickCircuit::Membrane}) {
        DrumKit kit = clean;
        kit.kick = {.start_hz = 160, .end_hz = 55, .drop_s = 0.015, .decay_s = 0.2, .click = 0, .circuit = circuit};
        const xm::Sample kick = drum("kick", Drum::Kick, kit, take).samples.at(0);
        EXPECT_NEAR(crossings_per_second(kick, take.rate, 0.08, 0.25) / 2, 55, 8) << static_cast<int>(circuit);
        EXPECT_LT(seconds(kick, take.rate), 1.2) << static_cast<int>(circuit);
        EXPECT_GT(seconds(kick, take.rate), 0.3) << static_cast<int>(circuit);
    }
    // Snares of either circuit end within a few of their wires' decays.
    for (const SnareCircuit circuit : {SnareCircuit::Drum, SnareCircuit::Machine}) {
        DrumKit kit = clean;
        kit.snare = {.body_decay_s = 0.05, .tail_decay_s = 0.07, .circuit = circuit};
        EXPECT_LT(seconds(drum("snare", Drum::Snare, kit, take).samples.at(0), take.rate), 0.45) << static_cast<int>(circuit);
    }
    // Closed hats of each source are tens of milliseconds; an open hat rings longer.
    for (const MetalSource source : {MetalSource::Noise, MetalSource::Squares, MetalSource::Plate}) {
        DrumKit kit = clean;
        kit.closed_hat = {.decay_s = 0.02, .source = source};
        kit.open_hat = {.decay_s = 0.15, .source = source};
        const double closed = seconds(drum("hat", Drum::ClosedHat, kit, take).samples.at(0), take.rate);
        EXPECT_LT(closed, 0.12) << static_cast<int>(source);
        EXPECT_GT(seconds(drum("open", Drum::OpenHat, kit, take).samples.at(0), take.rate), 2 * closed) << static_cast<int>(source);
    }
    // Sampled at an Amiga's low rate, a drum lasts as long and keeps below its new Nyquist: no
    // swing faster than the rate allows.
    DrumKit kit = clean;
    kit.snare = {.tail_hz = 5000, .tail_decay_s = 0.07};
    const Take low{.rate = 8363};
    const xm::Sample fine = drum("snare", Drum::Snare, kit, take).samples.at(0), coarse = drum("snare", Drum::Snare, kit, low).samples.at(0);
    EXPECT_NEAR(seconds(coarse, low.rate), seconds(fine, take.rate), 0.05);
    EXPECT_FALSE(coarse.sixteen_bit);
    EXPECT_LT(crossings_per_second(coarse, low.rate, 0, 0.1), low.rate * 0.6);
}

}  // namespace
