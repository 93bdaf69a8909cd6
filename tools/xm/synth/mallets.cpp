// Bells and mallets: modal synthesis, each mode a pair of close partials that beat, dying the
// faster the higher it rings, with the mallet's strike as a burst of noise.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

StrikeSpec glockenspiel_strike() {
    return {.ratios = {1, 2.76, 5.40, 8.93, 0, 0}, .levels = {1, 0.25, 0.08, 0.03, 0, 0}, .decay_s = 1.3,
            .beat_hz = 1.1, .hardness = 0.9, .seconds = 1.5, .rattle = 0.03};
}

StrikeSpec music_box_strike() {
    return {.ratios = {1, 3.91, 6.27, 0, 0, 0}, .levels = {1, 0.12, 0.05, 0, 0, 0}, .decay_s = 0.9,
            .beat_hz = 1.7, .hardness = 0.75, .seconds = 1.0, .rattle = 0.08};
}

StrikeSpec marimba_strike() {
    return {.ratios = {1, 3.98, 9.86, 0, 0, 0}, .levels = {1, 0.22, 0.05, 0, 0, 0}, .decay_s = 0.55,
            .beat_hz = 0.6, .hardness = 0.3, .seconds = 0.7, .rattle = 0.01};
}

StrikeSpec bell_strike() {
    return {.ratios = {0.5, 1, 1.19, 1.5, 2, 2.66}, .levels = {0.5, 1, 0.45, 0.25, 0.4, 0.18}, .decay_s = 2.0,
            .beat_hz = 1.3, .hardness = 0.6, .seconds = 2.2, .rattle = 0.02};
}

xm::Instrument struck(const std::string& name, const StrikeSpec& spec, const Take& take) {
    Noise noise(take.seed * 2654435761u + 13);
    const double rate = take.rate, hz = note_hz(take.home_note);
    struct Mode {
        double hz, level, decay, phase;
    };
    std::vector<Mode> modes;
    for (int k = 0; k < 6 && spec.ratios[k] > 0; ++k) {
        const double f = hz * spec.ratios[k] * (1 + 0.002 * noise.next() * (k > 0));
        // Modes above 5 kHz would ring as bare whistles; the strike's noise stands for them.
        if (f > std::min(rate * 0.42, 5000.0)) continue;
        // A hard mallet wakes the upper modes; a soft one barely reaches them.
        const double wake = std::pow(0.25 + 0.75 * spec.hardness, std::max(0.0, spec.ratios[k] - 1) * 0.35);
        const double decay = spec.decay_s / std::pow(std::max(spec.ratios[k], 0.5), 0.8);
        const double split = spec.beat_hz * (0.7 + 0.3 * k) * (0.8 + 0.4 * unit(noise));
        for (double side : {-0.5, 0.5})
            modes.push_back({f + side * split, spec.levels[k] * wake * (side < 0 ? 0.6 : 0.45), decay * (side < 0 ? 1 : 0.85),
                             unit(noise)});
    }
    Biquad strike = Biquad::bandpass(rate, std::min(rate * 0.4, 800 + 6000 * spec.hardness), 1.2);
    Biquad thud = Biquad::lowpass(rate, 300 + hz, 0.7);
    Biquad rattle = Biquad::highpass(rate, std::min(rate * 0.3, 3000.0), 0.7), rattle_top = Biquad::lowpass(rate, std::min(rate * 0.45, 6000.0), 0.7);
    const double ring_decay = modes.empty() ? spec.decay_s : modes.front().decay;
    const int n = static_cast<int>(spec.seconds * rate);
    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = 0;
        for (const Mode& m : modes) v += m.level * std::sin(kTwoPi * (m.hz * t + m.phase)) * std::exp(-t / m.decay);
        const double contact = 0.001 + 0.004 * (1 - spec.hardness);
        v *= 1 - std::exp(-t / (contact * 0.4));
        const double x = noise.next();
        v += (0.5 * spec.hardness * strike(x) + 0.5 * (1 - spec.hardness) * thud(x)) * std::exp(-t / contact) * 4;
        v += spec.rattle * rattle_top(rattle(noise.next())) * std::exp(-t / (ring_decay * 0.5));
        wave[static_cast<std::size_t>(i)] = v;
    }
    block_dc(wave, rate);
    // The last third dies away faster than the bar would, so a sample cut short of the ring
    // still ends in silence rather than stopping.
    const int tail = n / 3;
    for (int i = 0; i < tail; ++i) {
        const double left = 1 - static_cast<double>(i) / tail;
        wave[static_cast<std::size_t>(n - tail + i)] *= left * left;
    }
    xm::Sample s = finish(name, wave, take, hz);
    const auto ring = static_cast<std::uint16_t>(std::clamp(spec.seconds * 50, 8.0, 400.0));
    return instrument(name, std::move(s), envelope({{0, 64}, {ring, 64}}, 1), 0x280);
}

}  // namespace synth
