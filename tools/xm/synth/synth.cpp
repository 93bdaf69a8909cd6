/*
 * Computes drum, noise and tone samples frame by frame as doubles, then hands them to make_sample,
 * which scales and quantises them. Drums end in one_shot, which takes out the offset and fades the
 * tail; wind goes through seamless_loop and looped_bed; tone_sample lays out its own attack and
 * loop. Generators start a Noise from the caller's seed and draw from it in a fixed order, so
 * adding, removing or moving a draw changes the random values after it. adsr and sway only compute
 * envelope points and share no state with the samples.
 */
#include "tools/xm/synth/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRate = kSampleRate;

// Rounds to the nearest frame: 0.004 s at 33452 frames a second is 133.8, so 134 frames.
int frames_for(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// A sample that plays through once ends in silence, so a gentle high-pass (about 20 Hz) takes
// its offset out without touching what is heard.
void block_dc(std::vector<double>& wave) {
    // r comes to about 0.9962; the closer it is to 1, the lower the cutoff.
    const double r = 1 - kTwoPi * 20 / kRate;
    double x1 = 0, y = 0;
    for (double& v : wave) {
        y = v - x1 + r * y;
        // The input is kept before v is overwritten, because the next frame needs the unfiltered
        // value.
        x1 = v;
        v = y;
    }
}

// A loop plays on for as long as the note is held: its mean is the offset, taken off the whole
// sample so the loop stays seamless.
void centre_loop(std::vector<double>& wave, std::size_t loop_start) {
    // With no frames in the loop, the mean below would divide by zero.
    if (loop_start >= wave.size()) return;
    double sum = 0;
    for (std::size_t i = loop_start; i < wave.size(); ++i) sum += wave[i];
    const double mean = sum / static_cast<double>(wave.size() - loop_start);
    for (double& v : wave) v -= mean;
}

// Scales to a peak just under full scale and quantises; the sample volume sets the level later.
xm::Sample make_sample(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    double peak = 0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    // A silent wave gets scale 0 instead of a division by zero. Otherwise the loudest frame lands
    // on 32000 or -32000, inside the 16-bit range, so the cast below does not overflow.
    const double scale = peak > 0 ? 32000.0 / peak : 0;
    xm::Sample s;
    s.name = name;
    s.sixteen_bit = sixteen_bit;
    s.relative_note = 24;
    s.frames.reserve(wave.size());
    // Frames stay 16-bit values even when sixteen_bit is false; the XM writer then stores just
    // their high bytes.
    for (double v : wave) s.frames.push_back(static_cast<std::int16_t>(std::lround(v * scale)));
    return s;
}

void fade_out_tail(std::vector<double>& wave, int frames) {
    const int n = static_cast<int>(wave.size());
    // A wave shorter than the fade is faded over its whole length. An empty one skips the loop, so
    // the division never meets zero.
    frames = std::min(frames, n);
    // Counts back from the end: with 4 frames the last is multiplied by 0 and those before it by
    // 0.25, 0.5 and 0.75.
    for (int i = 0; i < frames; ++i) wave[n - 1 - i] *= static_cast<double>(i) / frames;
}

// Crossfades the first `fade` frames with the frames after `loop`, so that frame loop-1 runs on
// into frame 0 without a click; returns the first `loop` frames.
std::vector<double> seamless_loop(const std::vector<double>& wave, int loop, int fade) {
    std::vector<double> out(wave.begin(), wave.begin() + loop);
    for (int i = 0; i < fade; ++i) {
        const double w = static_cast<double>(i) / fade;
        // At i = 0 this is wave[loop], the frame that naturally follows wave[loop - 1]; the weight
        // then moves over to the frame's own value. The caller must supply at least loop + fade
        // frames, with fade no longer than loop.
        out[i] = wave[i] * w + wave[loop + i] * (1 - w);
    }
    return out;
}

xm::Instrument one_shot(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    // The filter runs before the fade because its output need not end at zero; the fade then
    // forces the last frame there.
    block_dc(wave);
    fade_out_tail(wave, frames_for(0.004));
    xm::Instrument ins;
    ins.name = name;
    ins.samples = {make_sample(name, std::move(wave), sixteen_bit)};
    return ins;
}

// An instrument of one sample that loops whole (a bed of noise that plays on by itself).
xm::Instrument looped_bed(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    centre_loop(wave, 0);
    xm::Instrument ins;
    ins.name = name;
    xm::Sample s = make_sample(name, std::move(wave), sixteen_bit);
    s.loop = xm::LoopType::Forward;
    // Read from s because wave has already been moved from.
    s.loop_length = static_cast<std::uint32_t>(s.frames.size());
    ins.samples = {std::move(s)};
    return ins;
}

// y_ moves a fraction a_ of the way towards each input, so a larger coefficient lets more treble
// through. highpass subtracts that same lowpass and also advances y_, so give each signal its own
// object and call it once per frame.
class OnePole {
public:
    explicit OnePole(double coefficient) : a_(coefficient) {}
    double lowpass(double x) { return y_ += a_ * (x - y_); }
    double highpass(double x) { return x - lowpass(x); }

private:
    double a_;
    double y_ = 0;
};

double harmonic_amplitude(const ToneSpec& spec, int h, double brightness) {
    if (!spec.drawbars.empty()) return h <= static_cast<int>(spec.drawbars.size()) ? spec.drawbars[h - 1] : 0;
    if (spec.odd_only && h % 2 == 0) return 0;
    // At h equal to brightness the roll-off halves the level: with tilt 1 and brightness 6,
    // harmonic 6 gets 1/6 / 2, about 0.083. The floor of 0.5 keeps a brightness of zero from
    // dividing by zero.
    const double x = h / std::max(brightness, 0.5);
    return std::pow(h, -spec.tilt) / (1 + x * x * x);
}

}  // namespace

double Noise::next() {
    // Unsigned arithmetic wraps at 2^32, which is the generator's modulus. The low bits of such a
    // generator repeat quickly, so only the top 24 are used: divided by 2^23 they run from 0 to
    // just under 2.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
}

xm::Instrument snare(const std::string& name, const SnareSpec& s) {
    Noise noise(s.seed);
    OnePole low(0.25 + 0.7 * s.brightness), high(0.08);
    const double clap_gap = 0.011;
    // Five noise decays after the claps bring the noise below 1% (e^-5 is 0.0067). The defaults
    // give 0.65 s, or 21744 frames.
    std::vector<double> wave(frames_for(s.noise_decay_s * 5 + s.claps * clap_gap));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        const double tone = std::sin(kTwoPi * s.tone_hz * t) + 0.5 * std::sin(kTwoPi * s.tone_hz * 1.62 * t);
        double noise_env;
        if (t < s.claps * clap_gap) {
            // fmod restarts the 3 ms decay every 11 ms. With claps = 3 the bursts start at 0, 11
            // and 22 ms and the tail takes over at 33 ms; with claps = 0 this branch does not run.
            noise_env = std::exp(-std::fmod(t, clap_gap) / 0.003);
        } else {
            noise_env = std::exp(-(t - s.claps * clap_gap) / s.noise_decay_s);
        }
        const double n = high.highpass(low.lowpass(noise.next()));
        wave[i] = s.tone_level * tone * std::exp(-t / s.tone_decay_s) + s.noise_level * 2.5 * n * noise_env;
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument knock(const std::string& name, double hz, double decay_s, double noise_level, std::uint32_t seed) {
    Noise noise(seed);
    std::vector<double> wave(frames_for(decay_s * 6));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        // The pitch starts 15% sharp, about 2.4 semitones, and settles on hz within a few
        // hundredths of a second.
        const double bend = 1 + 0.15 * std::exp(-t / 0.01);
        wave[i] = std::sin(kTwoPi * hz * bend * t) * std::exp(-t / decay_s) +
                  noise_level * noise.next() * std::exp(-t / 0.006);
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument clang(const std::string& name, double hz, const std::vector<double>& ratios, double decay_s,
                     std::uint32_t seed) {
    Noise noise(seed);
    std::vector<double> phases;
    // Maps the noise to 0..1 of a turn, so the partials do not all start in step. These draws come
    // before the strike noise, so the number of ratios changes that noise too.
    for (std::size_t k = 0; k < ratios.size(); ++k) phases.push_back(kTwoPi * (noise.next() + 1) / 2);
    // Decays above 0.35 s meet the 1.4 s cap; one_shot's fade then closes whatever is still
    // ringing.
    std::vector<double> wave(frames_for(std::min(decay_s * 4, 1.4)));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        double v = 0;
        // Later partials are quieter and die sooner: k = 2 starts at 1 / 1.6 = 0.625 and decays
        // 2.2 times as fast as k = 0.
        for (std::size_t k = 0; k < ratios.size(); ++k)
            v += std::sin(kTwoPi * hz * ratios[k] * t + phases[k]) * std::exp(-t * (1 + 0.6 * k) / decay_s) / (1 + 0.3 * k);
        wave[i] = v + 0.3 * noise.next() * std::exp(-t / 0.003);
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument jingle(const std::string& name, double hz, int bells, double decay_s, std::uint32_t seed) {
    // Each little bell rings at its own pitch, struck a few milliseconds apart, with the highest
    // partials gone first: a shimmer rather than a fixed whistle.
    Noise noise(seed);
    struct Ring {
        double hz, phase, start, decay, level;
    };
    std::vector<Ring> rings;
    for (int b = 0; b < bells; ++b) {
        const double base = hz * (0.8 + 0.5 * (noise.next() + 1) / 2);
        for (double ratio : {1.0, 2.1, 3.4}) {
            const double f = base * ratio;
            // Skipped before its three draws, so a change of hz that pushes a partial past 9 kHz
            // also changes the random values that follow.
            if (f > 9000) continue;
            // A braced list is evaluated left to right, which fixes the order of the draws: phase,
            // start (up to 25 ms), then decay. The same draws as function arguments would have no
            // fixed order.
            rings.push_back({f, kTwoPi * (noise.next() + 1) / 2, 0.025 * (noise.next() + 1) / 2,
                             decay_s * (0.5 + 0.5 * (noise.next() + 1) / 2) / ratio, 1.0 / ratio});
        }
    }
    OnePole shake(0.35);
    // The extra 0.03 s leaves room for rings that start up to 25 ms late.
    std::vector<double> wave(frames_for(decay_s * 4 + 0.03));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        double v = 0;
        for (const Ring& r : rings)
            if (t >= r.start) v += r.level * std::sin(kTwoPi * r.hz * t + r.phase) * std::exp(-(t - r.start) / r.decay);
        v += 0.6 * shake.highpass(noise.next()) * std::exp(-t / (decay_s * 0.5));
        wave[i] = v;
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument wind(const std::string& name, double smoothness, std::uint32_t seed) {
    // Smoothed noise has little above a few kHz: half the rate holds it in half the bytes.
    constexpr int kHalfRate = kSampleRate / 2;
    Noise noise(seed);
    const int loop = static_cast<int>(1.2 * kHalfRate), fade = static_cast<int>(0.2 * kHalfRate);
    std::vector<double> wave(loop + fade);
    // Smoothness 0 would give 1 and is held to 0.5; smoothness 1 gives 1/9, a much darker sound.
    const double a = std::min(0.5, 1.0 / (1 + 8 * smoothness));
    OnePole first(a), second(a);
    for (double& v : wave) v = second.lowpass(first.lowpass(noise.next()));
    xm::Instrument ins = looped_bed(name, seamless_loop(wave, loop, fade), true);
    // Replaces the 24 set by make_sample: at half the rate, one octave less keeps C-4 at the
    // intended speed.
    ins.samples[0].relative_note = 12;
    return ins;
}

xm::Sample tone_sample(const std::string& name, const ToneSpec& spec) {
    Noise noise(spec.seed);
    const int cycles = std::max(spec.loop_cycles, 1);
    const int loop = kPeriod * cycles;
    const int attack = kPeriod * spec.attack_cycles;

    struct Partial {
        int harmonic;
        double cycles_per_frame, phase, level;
    };
    std::vector<Partial> partials;
    for (int h = 1; h <= spec.harmonics; ++h) {
        if (spec.odd_only && h % 2 == 0) continue;
        if (!spec.drawbars.empty() && (h > static_cast<int>(spec.drawbars.size()) || spec.drawbars[h - 1] == 0)) continue;
        const double f = static_cast<double>(h) / kPeriod;
        partials.push_back({h, f, kTwoPi * (noise.next() + 1) / 2, 1});
        // With a single cycle the offset would equal the harmonic's own frequency, putting the
        // copies at double and at zero. With 100 cycles, harmonic 1 turns 100 times per loop and
        // its copies 101 and 99.
        if (spec.detune > 0 && cycles > 1) {
            // h cycles more or fewer per loop: the chorus copies still repeat exactly with the loop.
            const double offset = static_cast<double>(h) / loop;
            partials.push_back({h, f + offset, kTwoPi * (noise.next() + 1) / 2, spec.detune});
            partials.push_back({h, f - offset, kTwoPi * (noise.next() + 1) / 2, spec.detune});
        }
    }

    // The brightness moves once round a slow circle per loop (a filter sweeping up and back), so
    // a held note keeps changing and still meets its own start at the loop point.
    auto brightness_at = [&](int i) {
        if (i < attack) {
            // The exponential alone would still be at e^-5 when the loop begins; the linear factor
            // brings it to exactly zero, so brightness meets the loop without a step. With no
            // attack this branch, and its division, is not reached.
            const double fall = std::exp(-5.0 * i / attack) * (1 - static_cast<double>(i) / attack);
            return spec.brightness + (spec.attack_brightness - spec.brightness) * fall;
        }
        return spec.brightness * (1 + spec.sweep * std::sin(kTwoPi * (i - attack) / loop));
    };

    std::vector<double> wave(attack + loop);
    OnePole breath_filter(0.2);
    // Amplitudes are computed once per 32 frames and interpolated, which saves a pow per partial
    // per frame. Since 32 divides kPeriod, block edges fall exactly on the loop start and end.
    constexpr int kBlock = 32;
    std::vector<double> from(partials.size()), to(partials.size());
    auto amplitudes = [&](int i, std::vector<double>& out) {
        const double b = brightness_at(i);
        for (std::size_t k = 0; k < partials.size(); ++k)
            out[k] = partials[k].level * harmonic_amplitude(spec, partials[k].harmonic, b);
    };
    for (int block = 0; block < attack + loop; block += kBlock) {
        amplitudes(block, from);
        amplitudes(block + kBlock, to);
        for (int i = block; i < std::min(block + kBlock, attack + loop); ++i) {
            const double w = static_cast<double>(i - block) / kBlock;
            double v = 0;
            for (std::size_t k = 0; k < partials.size(); ++k)
                v += (from[k] + (to[k] - from[k]) * w) * std::sin(kTwoPi * partials[k].cycles_per_frame * i + partials[k].phase);
            // Breath fades to nothing by the loop start, because random noise inside the loop
            // would not match at the seam.
            if (i < attack) v += spec.breath * breath_filter.lowpass(noise.next()) * (1 - static_cast<double>(i) / attack);
            wave[i] = v;
        }
    }
    centre_loop(wave, static_cast<std::size_t>(attack));
    xm::Sample s = make_sample(name, std::move(wave), true);
    s.loop = xm::LoopType::Forward;
    s.loop_start = static_cast<std::uint32_t>(attack);
    s.loop_length = static_cast<std::uint32_t>(loop);
    return s;
}

// An attack of 0 starts at full level with two points, since a second point at tick 0 would break
// the writer's rule that ticks increase; decay is at least 1 for the same reason. adsr(2, 10, 40)
// gives (0,0), (2,64), (12,40), sustained at point 2.
xm::Envelope adsr(int attack, int decay, int sustain) {
    xm::Envelope env;
    env.enabled = true;
    const auto a = static_cast<std::uint16_t>(std::max(attack, 0));
    const auto d = static_cast<std::uint16_t>(std::max(decay, 1));
    if (a == 0) {
        env.points = {{0, 64}, {d, static_cast<std::uint8_t>(sustain)}};
    } else {
        env.points = {{0, 0}, {a, 64}, {static_cast<std::uint16_t>(a + d), static_cast<std::uint8_t>(sustain)}};
    }
    env.sustain = true;
    env.sustain_point = static_cast<std::uint8_t>(env.points.size() - 1);
    return env;
}

xm::Envelope sway(int period, int depth) {
    xm::Envelope env;
    env.enabled = true;
    // A period of at least 8 keeps the quarter points on different ticks. Period 64 with depth 10
    // gives (0,32), (16,42), (32,32), (48,22), (64,32), and equal ends let the loop repeat without
    // a jump.
    const int p = std::max(period, 8);
    const auto at = [&](int quarter) { return static_cast<std::uint16_t>(p * quarter / 4); };
    const auto value = [&](int offset) { return static_cast<std::uint8_t>(std::clamp(32 + offset, 0, 64)); };
    env.points = {{0, 32}, {at(1), value(depth)}, {at(2), 32}, {at(3), value(-depth)}, {at(4), 32}};
    env.loop = true;
    env.loop_start = 0;
    env.loop_end = 4;
    return env;
}

}  // namespace synth
