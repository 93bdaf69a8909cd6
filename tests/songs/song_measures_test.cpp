// The song measures on small signals and modules whose figures are known.
#include "tests/songs/song_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
        {"the same sine on an offset", make(n, [](std::size_t i) { return 0.5 + 0.3 * std::sin(2 * kPi * 40 * i / n); }), 0.999, 1.0},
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
