// Basses: a plucked or fingered string (the plucked-string model with a finger's thump), and a
// synth bass of two detuned oscillators whose filter breathes open and shut across the loop.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

BassSpec fingered_bass() { return {}; }

// Differs from the default bass in being plucked nearer the end of the string; a pick_position
// below 0.12 is also what makes bass() choose its brighter, harder pick settings.
BassSpec picked_bass() {
    BassSpec b;
    b.pluck_noise = 0.45;
    b.pick_position = 0.08;
    b.decay_s = 1.6;
    b.seconds = 0.9;
    return b;
}

BassSpec breathing_synth_bass() {
    BassSpec b;
    b.synth = true;
    return b;
}

// A plucked bass is handed to plucked() with just the fadeout replaced. The synth bass is built
// here: a short attack of 0.18 s, then a loop of loop_s seconds in which the filter opens and
// shuts once.
xm::Instrument bass(const std::string& name, const BassSpec& spec, const Take& take) {
    const double rate = take.rate, hz = note_hz(take.home_note);
    if (!spec.synth) {
        const bool picked = spec.pick_position < 0.12;
        PluckSpec string{.seconds = spec.seconds, .decay_s = spec.decay_s, .brightness = picked ? 0.45 : 0.25,
                         .pick_position = spec.pick_position, .pick_noise = spec.pluck_noise,
                         .pick_hardness = picked ? 0.7 : 0.25, .body = 0.2, .body_hz = 95, .twang = 0, .stretch = 0.1};
        xm::Instrument ins = plucked(name, string, take);
        ins.fadeout = 0x600;
        return ins;
    }
    Noise noise(take.seed * 9973 + 23);
    const int loop_start = static_cast<int>(rate * 0.18);
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int period = static_cast<int>(rate / hz);
    const int n = loop_start + loop_length + 2 * period + 600;
    constexpr int kTable = 2048;
    // Harmonics stop at 0.42 of the sample rate, below the limit of one half, and the 1.01 leaves
    // room for detuning. At rate 44100 and 55 Hz that is 18522 / 55.55, so 333.
    const int harmonics = std::max(1, static_cast<int>(rate * 0.42 / (hz * 1.01)));
    // The extra entry repeats the start of the cycle, so read() can interpolate from entry 2047 to
    // 2048 without wrapping.
    std::vector<double> table(kTable + 1);
    for (int i = 0; i <= kTable; ++i) {
        double v = 0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(kTwoPi * h * i / kTable) / h * (h % 2 == 1 ? 1 : 1 - spec.square);
        table[static_cast<std::size_t>(i)] = v;
    }
    // Phase has to lie in 0 up to but not including 1; the floor() steps in the main loop keep p1
    // and p2 there.
    auto read = [&](double phase) {
        const double x = phase * kTable;
        const auto k = static_cast<std::size_t>(x);
        return table[k] + (table[k + 1] - table[k]) * (x - static_cast<double>(k));
    };
    const double ratio = std::pow(2.0, spec.detune_cents / 1200);
    Biquad filter;
    Wander drift(noise, rate, 2.5), grain(noise, rate, 6);
    double p1 = 0, p2 = unit(noise), sub = 0;
    // Tied to the note, so the tone keeps its colour across the keyboard: cutoff 0.5 gives 1.5 +
    // 14 * 0.25 = 5 times hz.
    const double cutoff = hz * (1.5 + 14 * spec.cutoff * spec.cutoff);
    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // 0 through the attack and at both ends of the loop, 1 in its middle, so the filter sweep
        // meets itself where the loop repeats.
        const double travel = 0.5 - 0.5 * std::cos(kTwoPi * std::max(0, i - loop_start) / loop_length);
        if (i % 8 == 0) {
            // The filter opens with the note, then breathes: shut, open, shut across the loop.
            const double pluck = 3 * std::exp(-t / 0.07);
            // The exponent counts octaves: the pluck opens the filter by 3 octaves, 8 times the
            // cutoff, and is down to about a quarter of an octave when the loop begins.
            const double f = cutoff * std::pow(2.0, pluck + 1.8 * spec.breathe * travel + 0.15 * grain());
            filter.set_lowpass(rate, f, 0.7 + 4 * spec.resonance);
        }
        // One drift, scaled in cents, moves both oscillators and the sub together, so their
        // detuning and the octave below stay in proportion.
        const double wobble = std::pow(2.0, 5 * drift() / 1200);
        p1 += hz * wobble / rate;
        p2 += hz * ratio * wobble / rate;
        sub += hz * 0.5 * wobble / rate;
        p1 -= std::floor(p1);
        p2 -= std::floor(p2);
        sub -= std::floor(sub);
        const double osc = 0.5 * (read(p1) + read(p2)) + 0.35 * std::sin(kTwoPi * sub) + 0.42 * noise.next();
        wave[static_cast<std::size_t>(i)] = soft_clip(filter(osc), 0.5 + 3 * spec.drive);
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, period, static_cast<int>(rate * 0.05));
    fade_in(wave, 3);
    xm::Sample s = finish(name, wave, take, hz, start, length);
    return instrument(name, std::move(s), envelope({{0, 64}, {6, 54}}, 1), 0x500);
}

}  // namespace synth
