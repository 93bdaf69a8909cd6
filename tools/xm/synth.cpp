/*
 * Computes drum, noise and tonal samples as floating-point waves and packs them into XM
 * instruments. Drums and noise beds come back as finished instruments, through one_shot() or
 * looped_bed(). The tone, pluck and bell functions return bare samples, which tonal() joins with
 * an envelope from adsr() or percussive(). The waves may have any level while they are built,
 * because make_sample() scales each to the same peak. Each sound draws its randomness from its own
 * seeded Noise, so adding, dropping or reordering draws inside a function changes its sound.
 */
#include "tools/xm/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRate = kSampleRate;

int frames_for(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Scales to a peak just under full scale and quantises; the sample volume sets the level later.
xm::Sample make_sample(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    // Scaling to 32000 leaves headroom below the 16-bit limit of 32767. A silent wave has peak 0
    // and takes scale 0, which avoids a division by zero.
    double peak = 0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0 ? 32000.0 / peak : 0;
    xm::Sample s;
    s.name = name;
    s.sixteen_bit = sixteen_bit;
    s.relative_note = 24;
    s.frames.reserve(wave.size());
    for (double v : wave) s.frames.push_back(static_cast<std::int16_t>(std::lround(v * scale)));
    return s;
}

// Ramps linearly down to exactly 0 on the last frame: with frames = 4 the last four are multiplied
// by 0.75, 0.5, 0.25 and 0. A wave shorter than the fade is faded over its whole length.
void fade_out_tail(std::vector<double>& wave, int frames) {
    const int n = static_cast<int>(wave.size());
    frames = std::min(frames, n);
    for (int i = 0; i < frames; ++i) wave[n - 1 - i] *= static_cast<double>(i) / frames;
}

// Crossfades the first `fade` frames with the frames after `loop`, so that frame loop-1 runs on
// into frame 0 without a click; returns the first `loop` frames.
std::vector<double> seamless_loop(const std::vector<double>& wave, int loop, int fade) {
    // Needs loop + fade frames in wave and a fade no longer than the loop. Frame 0 becomes
    // wave[loop], the true successor of wave[loop - 1], and the mix then moves over to the wave's
    // own start.
    std::vector<double> out(wave.begin(), wave.begin() + loop);
    for (int i = 0; i < fade; ++i) {
        const double w = static_cast<double>(i) / fade;
        out[i] = wave[i] * w + wave[loop + i] * (1 - w);
    }
    return out;
}

xm::Instrument one_shot(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    // Without these 4 ms a wave cut off before it has died away would end in a click. The fade
    // comes before make_sample(), so the peak is measured on the faded wave.
    fade_out_tail(wave, frames_for(0.004));
    xm::Instrument ins;
    ins.name = name;
    ins.samples = {make_sample(name, std::move(wave), sixteen_bit)};
    return ins;
}

// An instrument of one sample that loops whole (a bed of noise that plays on by itself).
xm::Instrument looped_bed(const std::string& name, std::vector<double> wave, bool sixteen_bit) {
    xm::Instrument ins;
    ins.name = name;
    xm::Sample s = make_sample(name, std::move(wave), sixteen_bit);
    s.loop = xm::LoopType::Forward;
    s.loop_length = static_cast<std::uint32_t>(s.frames.size());
    ins.samples = {std::move(s)};
    return ins;
}

// A one-pole filter that keeps its last output between calls, so each signal needs its own object
// and one call per frame. A coefficient near 1 lets nearly everything through, one near 0 follows
// slowly. highpass() is the input less the low-passed part, and it advances the same state.
class OnePole {
public:
    explicit OnePole(double coefficient) : a_(coefficient) {}
    double lowpass(double x) { return y_ += a_ * (x - y_); }
    double highpass(double x) { return x - lowpass(x); }

private:
    double a_;
    double y_ = 0;
};

// Strength of harmonic h, counted from 1. Drawbars, when given, replace the tilt, brightness and
// odd-only rules, and harmonics past the last drawbar are silent. Otherwise the rolloff halves a
// harmonic at h = brightness: with tilt 1 and brightness 8, harmonic 8 gets 1/8 / 2 = 0.0625.
double harmonic_amplitude(const ToneSpec& spec, int h, double brightness) {
    if (!spec.drawbars.empty()) return h <= static_cast<int>(spec.drawbars.size()) ? spec.drawbars[h - 1] : 0;
    if (spec.odd_only && h % 2 == 0) return 0;
    const double x = h / std::max(brightness, 0.5);
    return std::pow(h, -spec.tilt) / (1 + x * x * x);
}

}  // namespace

// A linear congruential generator that relies on unsigned wrap-around. The lowest 8 bits, the
// least random ones, are dropped, and the remaining 24 are scaled to -1 up to just below 1.
double Noise::next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
}

xm::Instrument kick(const std::string& name, const KickSpec& k) {
    Noise noise(k.seed);
    OnePole click_filter(0.3);
    // Five decay times bring the body down to e^-5, under 1 percent; the cap holds long kicks to
    // 0.6 s, where the fade in one_shot() ends them.
    std::vector<double> wave(frames_for(std::min(k.decay_s * 5, 0.6)));
    double phase = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        const double hz = k.end_hz + (k.start_hz - k.end_hz) * std::exp(-t / k.sweep_s);
        // The phase is summed frame by frame because the pitch is falling; sin(2 pi hz t) with a
        // changing hz would bend the pitch wrongly.
        phase += kTwoPi * hz / kRate;
        double v = std::sin(phase) * std::exp(-t / k.decay_s);
        v += k.click * click_filter.lowpass(noise.next()) * std::exp(-t / 0.004);
        // Dividing by tanh(drive) keeps a level of 1 at 1, so drive changes the shape more than
        // the height. It must not be 0, which would give 0 / 0.
        wave[i] = std::tanh(k.drive * v) / std::tanh(k.drive);
    }
    return one_shot(name, std::move(wave), true);
}

xm::Instrument snare(const std::string& name, const SnareSpec& s) {
    Noise noise(s.seed);
    OnePole low(0.25 + 0.7 * s.brightness), high(0.08);
    const double clap_gap = 0.011;
    std::vector<double> wave(frames_for(s.noise_decay_s * 5 + s.claps * clap_gap));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        const double tone = std::sin(kTwoPi * s.tone_hz * t) + 0.5 * std::sin(kTwoPi * s.tone_hz * 1.62 * t);
        double noise_env;
        // Each clap restarts a burst with a 3 ms decay. With claps = 3 the bursts start at 0, 11
        // and 22 ms and the long tail at 33 ms; with 0 the tail starts at once.
        if (t < s.claps * clap_gap) {
            noise_env = std::exp(-std::fmod(t, clap_gap) / 0.003);
        } else {
            noise_env = std::exp(-(t - s.claps * clap_gap) / s.noise_decay_s);
        }
        // Low-pass then high-pass leaves a band of noise; the small high-pass coefficient takes
        // out just the rumble.
        const double n = high.highpass(low.lowpass(noise.next()));
        wave[i] = s.tone_level * tone * std::exp(-t / s.tone_decay_s) + s.noise_level * 2.5 * n * noise_env;
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument hat(const std::string& name, const HatSpec& h) {
    Noise noise(h.seed);
    static constexpr double kPartials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    OnePole band(0.9);
    std::vector<double> wave(frames_for(std::min(h.decay_s * 6, 0.9)));
    double previous = 0, previous2 = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        double metal = 0;
        // The sign of each sine makes a square wave, and the sum of six lies between -6 and 6,
        // hence the division by 6 below.
        for (double hz : kPartials) metal += std::sin(kTwoPi * hz * 4.3 * h.pitch * t) > 0 ? 1 : -1;
        const double x = band.lowpass(h.metal * metal / 6 + (1 - h.metal) * noise.next());
        // Two differences: a steep high-pass that leaves the sizzle.
        const double d = x - 2 * previous + previous2;
        // previous2 has to take the old value before previous is overwritten.
        previous2 = previous;
        previous = x;
        wave[i] = d * std::exp(-t / h.decay_s);
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument knock(const std::string& name, double hz, double decay_s, double noise_level, std::uint32_t seed) {
    Noise noise(seed);
    std::vector<double> wave(frames_for(decay_s * 6));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        // The strike starts 15 percent sharp and settles on hz within a few hundredths of a
        // second.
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
    // Random starting phases keep the partials from all rising together at the first frame. They
    // are drawn before the noise below, so the number of ratios also shifts that noise.
    for (std::size_t k = 0; k < ratios.size(); ++k) phases.push_back(kTwoPi * (noise.next() + 1) / 2);
    std::vector<double> wave(frames_for(std::min(decay_s * 4, 1.4)));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = i / kRate;
        double v = 0;
        for (std::size_t k = 0; k < ratios.size(); ++k)
            v += std::sin(kTwoPi * hz * ratios[k] * t + phases[k]) * std::exp(-t * (1 + 0.6 * k) / decay_s) / (1 + 0.3 * k);
        wave[i] = v + 0.3 * noise.next() * std::exp(-t / 0.003);
    }
    return one_shot(name, std::move(wave), false);
}

xm::Instrument crackle(const std::string& name, double density, std::uint32_t seed) {
    Noise noise(seed);
    const int loop = frames_for(1.6), fade = frames_for(0.05);
    std::vector<double> wave(loop + fade);
    OnePole hiss(0.3);
    double pop = 0, pop_decay = 0;
    for (double& v : wave) {
        // (next() + 1) / 2 maps the noise to 0..1, so a chance of density / kRate per frame
        // averages density pops a second.
        if ((noise.next() + 1) / 2 < density / kRate) {
            pop = noise.next() > 0 ? 1 : -1;
            pop *= 0.4 + 0.6 * (noise.next() + 1) / 2;
            // The factor per frame lies between 0.7 and 0.95, so a pop dies out within a few dozen
            // frames or so.
            pop_decay = 0.7 + 0.25 * (noise.next() + 1) / 2;
        }
        v = pop * noise.next() + 0.03 * hiss.lowpass(noise.next());
        pop *= pop_decay;
    }
    return looped_bed(name, seamless_loop(wave, loop, fade), false);
}

xm::Instrument wind(const std::string& name, double smoothness, std::uint32_t seed) {
    Noise noise(seed);
    const int loop = frames_for(1.2), fade = frames_for(0.2);
    std::vector<double> wave(loop + fade);
    // More smoothness means a lower coefficient: 0 gives 0.5 and 1 gives 0.5 / 9, about 0.056. Two
    // filters in a row make the rolloff twice as steep as one.
    const double a = 0.5 / (1 + 8 * smoothness);
    OnePole first(a), second(a);
    for (double& v : wave) v = second.lowpass(first.lowpass(noise.next()));
    return looped_bed(name, seamless_loop(wave, loop, fade), true);
}

xm::Sample tone_sample(const std::string& name, const ToneSpec& spec) {
    Noise noise(spec.seed);
    const int cycles = std::max(spec.loop_cycles, 1);
    // The loop is a whole number of periods, so each harmonic fits it in whole cycles and repeats
    // without a jump.
    const int loop = kPeriod * cycles;
    const int attack = kPeriod * spec.attack_cycles;

    struct Partial {
        double cycles_per_frame, phase, steady, start;
    };
    std::vector<Partial> partials;
    for (int h = 1; h <= spec.harmonics; ++h) {
        const double steady = harmonic_amplitude(spec, h, spec.brightness);
        const double start = spec.attack_cycles ? harmonic_amplitude(spec, h, spec.attack_brightness) : steady;
        if (steady == 0 && start == 0) continue;
        const double f = static_cast<double>(h) / kPeriod;
        partials.push_back({f, kTwoPi * (noise.next() + 1) / 2, steady, start});
        // With 100 cycles per loop, harmonic 2 runs 200 cycles and its copies 202 and 198, 1
        // percent to either side. With a single cycle the offset would equal the harmonic itself,
        // doubling one copy and stopping the other, so the copies are left out.
        if (spec.detune > 0 && cycles > 1) {
            // h cycles more or fewer per loop: the chorus copies still repeat exactly with the loop.
            const double offset = static_cast<double>(h) / loop;
            partials.push_back({f + offset, kTwoPi * (noise.next() + 1) / 2, steady * spec.detune, start * spec.detune});
            partials.push_back({f - offset, kTwoPi * (noise.next() + 1) / 2, steady * spec.detune, start * spec.detune});
        }
    }

    std::vector<double> wave(attack + loop);
    OnePole breath_filter(0.2);
    for (int i = 0; i < attack + loop; ++i) {
        // Falls from 1 to exactly 0 at the loop start. The exponential alone would stop near 0.007
        // and leave a small step; the linear factor closes it. With no attack the test also avoids
        // dividing by zero.
        const double fall = i < attack ? std::exp(-5.0 * i / attack) * (1 - static_cast<double>(i) / attack) : 0;
        double v = 0;
        for (const Partial& p : partials) {
            const double amplitude = p.steady + (p.start - p.steady) * fall;
            v += amplitude * std::sin(kTwoPi * p.cycles_per_frame * i + p.phase);
        }
        // Breath noise ends before the loop, where it would be heard as a repeating pattern.
        if (i < attack) v += spec.breath * breath_filter.lowpass(noise.next()) * (1 - static_cast<double>(i) / attack);
        wave[i] = v;
    }
    xm::Sample s = make_sample(name, std::move(wave), true);
    s.loop = xm::LoopType::Forward;
    s.loop_start = static_cast<std::uint32_t>(attack);
    s.loop_length = static_cast<std::uint32_t>(loop);
    return s;
}

xm::Sample pluck_sample(const std::string& name, double seconds, double damping, double brightness,
                        std::uint32_t seed) {
    Noise noise(seed);
    const int delay = kPeriod;
    OnePole excite(0.1 + 0.85 * brightness);
    std::vector<double> wave(frames_for(seconds));
    // What is kept on each trip round the string: damping 0 gives 0.9995 and damping 1 gives
    // 0.9895. Staying below 1 makes the string die away.
    const double loss = 1 - 0.0005 - 0.01 * damping * damping;
    for (int i = 0; i < static_cast<int>(wave.size()); ++i) {
        // The first period is filtered noise, the pluck itself. From then on each frame is the
        // mean of two neighbouring frames one period back, which wears the high harmonics down
        // first. At i == delay the older neighbour does not exist yet and counts as 0.
        if (i < delay) {
            wave[i] = excite.lowpass(noise.next());
        } else {
            const double older = i > delay ? wave[i - delay - 1] : 0;
            wave[i] = loss * 0.5 * (wave[i - delay] + older);
        }
    }
    fade_out_tail(wave, frames_for(0.05));
    xm::Sample s = make_sample(name, std::move(wave), true);
    s.finetune = 9;  // the averaging filter lengthens the period by half a frame (7 cents flat)
    return s;
}

xm::Sample bell_sample(const std::string& name, const std::vector<double>& body, double strike, std::uint32_t seed) {
    Noise noise(seed);
    static constexpr double kStrikeRatios[] = {2.76, 5.40, 8.93, 13.34};
    // The strike partials are not whole multiples of the pitch and could not repeat within one
    // period, so they are confined to these 48 periods. `left` squared brings them to 0 at the
    // loop start, and the one-period loop holds just the body's harmonics.
    const int attack = kPeriod * 48;
    std::vector<double> wave(attack + kPeriod);
    std::vector<double> phases;
    for (int k = 0; k < 4; ++k) phases.push_back(kTwoPi * (noise.next() + 1) / 2);
    for (int i = 0; i < attack + kPeriod; ++i) {
        double v = 0;
        for (std::size_t h = 0; h < body.size(); ++h)
            v += body[h] * std::sin(kTwoPi * static_cast<double>(h + 1) * i / kPeriod);
        if (i < attack) {
            const double left = 1 - static_cast<double>(i) / attack;
            for (int k = 0; k < 4; ++k)
                v += strike / (1 + k) * left * left *
                     std::sin(kTwoPi * kStrikeRatios[k] * i / kPeriod + phases[k]) * std::exp(-i / (kRate * 0.04 * (1 + k)));
        }
        wave[i] = v;
    }
    xm::Sample s = make_sample(name, std::move(wave), true);
    s.loop = xm::LoopType::Forward;
    s.loop_start = static_cast<std::uint32_t>(attack);
    s.loop_length = kPeriod;
    return s;
}

// Rises to 64, falls to sustain and holds there until key-off: adsr(4, 10, 40) gives points (0,
// 0), (4, 64), (14, 40). Without an attack the first point is already 64, since two points at tick
// 0 would clash. sustain is cast to a byte unchecked by range, so callers pass 0 to 64.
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

xm::Envelope percussive(int length) {
    xm::Envelope env;
    env.enabled = true;
    // At least 8 ticks, so the fractions below land on different ticks: length 48 puts the points
    // at 0, 6, 18, 36 and 48.
    const int l = std::max(length, 8);
    auto at = [&](int fraction_of_8) { return static_cast<std::uint16_t>(l * fraction_of_8 / 8); };
    env.points = {{0, 64}, {at(1), 44}, {at(3), 24}, {at(6), 8}, {at(8), 0}};
    return env;
}

xm::Instrument tonal(const std::string& name, xm::Sample sample, xm::Envelope volume, std::uint16_t fadeout,
                     xm::AutoVibrato vibrato) {
    xm::Instrument ins;
    ins.name = name;
    ins.samples = {std::move(sample)};
    ins.volume_envelope = std::move(volume);
    ins.fadeout = fadeout;
    ins.vibrato = vibrato;
    return ins;
}

}  // namespace synth
