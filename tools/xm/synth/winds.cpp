// Winds: a tone of few partials that wavers as a breath does, breath noise rung through
// resonances at the partials (noise-excited resonators), and the chiff of the attack.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

BlowSpec recorder_blow() { return {}; }

// Designated initialisers must follow the order in which BlowSpec declares its fields; those left
// out, such as chorus here, keep their defaults.
BlowSpec flute_blow() {
    return {.harmonics = {1, 0.45, 0.15, 0.08}, .upper = 0.04, .breath = 0.3, .chiff = 0.3, .attack_s = 0.09,
            .vibrato_cents = 16, .vibrato_hz = 4.6, .jitter_cents = 4, .wander = 0.15, .loop_s = 1.4};
}

BlowSpec whistle_blow() {
    return {.harmonics = {1, 0.1, 0.04, 0.0}, .upper = 0, .breath = 0.35, .chiff = 0.7, .attack_s = 0.035,
            .vibrato_cents = 10, .vibrato_hz = 5.5, .jitter_cents = 7, .wander = 0.2, .loop_s = 1.0};
}

BlowSpec lead_blow() {
    return {.harmonics = {1, 0.2, 0.5, 0.15}, .upper = 0.3, .breath = 0.28, .chiff = 0.2, .attack_s = 0.04,
            .vibrato_cents = 12, .vibrato_hz = 5.0, .jitter_cents = 3, .wander = 0.08, .loop_s = 0.9,
            .chorus = 0.7, .chorus_cents = 9, .colour = 0.5};
}

xm::Instrument blown(const std::string& name, const BlowSpec& spec, const Take& take) {
    Noise noise(take.seed * 15485863 + 11);
    const double rate = take.rate, hz = note_hz(take.home_note);
    const double attack_s = std::max(0.01, spec.attack_s);
    const int loop_start = static_cast<int>(rate * (attack_s + 0.12));
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int period = static_cast<int>(rate / hz);
    const int n = loop_start + loop_length + 2 * period + 600;
    const int harmonics = std::max(1, static_cast<int>(rate * 0.42 / (hz * 1.02)));
    std::vector<double> level(static_cast<std::size_t>(harmonics) + 1, 0.0);
    for (int h = 1; h <= harmonics; ++h)
        level[static_cast<std::size_t>(h)] = h <= 4 ? spec.harmonics[h - 1] : spec.upper * std::pow(h - 3.0, -1.6);
    // Upper partials fall away above 4 kHz: no whistling lines up where the ear hears them bare.
    for (int h = 1; h <= harmonics; ++h) level[static_cast<std::size_t>(h)] /= 1 + std::pow(h * hz / 4000, 3);

    const double vib_hz = std::max(1.0, std::round(spec.vibrato_hz * spec.loop_s)) / spec.loop_s;
    Wander jitter(noise, rate, 3), breath_level(noise, rate, 0.8), colour(noise, rate, 1.7);
    // The second oscillator draws on noise of its own, so a lead without it stays as it was.
    Noise second_noise(take.seed * 7919 + 5);
    Wander drift(second_noise, rate, 0.9);
    std::vector<Biquad> bore;
    for (int h = 1; h <= std::min(harmonics, 4); ++h) bore.push_back(Biquad::bandpass(rate, hz * h, 7));
    Biquad air = Biquad::bandpass(rate, std::min(rate * 0.4, 2500 + hz), 0.8), air_top = Biquad::lowpass(rate, std::min(rate * 0.45, 6000.0), 0.7);
    Biquad chiff_band = Biquad::bandpass(rate, std::min(rate * 0.4, hz * 3.2), 3);
    // The breath's hiss falls away above 6 kHz, as a close recording's does, so a note played
    // high keeps clear of the top octave.
    Biquad top = Biquad::lowpass(rate, std::min(rate * 0.45, 6000.0), 0.7);

    Wave wave(static_cast<std::size_t>(n));
    double phase = unit(noise), second = unit(second_noise);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        const double rise = std::clamp(t / attack_s, 0.0, 1.0);
        const double vib_in = std::clamp((t - attack_s) / 0.3, 0.0, 1.0);
        // A blown note starts a little flat and under-blown, then settles.
        const double cents = spec.vibrato_cents * vib_in * std::sin(kTwoPi * vib_hz * t) + spec.jitter_cents * jitter() -
                             30 * spec.chiff * std::exp(-t / (attack_s * 0.5));
        phase += hz * std::pow(2.0, cents / 1200) / rate;
        phase -= std::floor(phase);
        const double breath = 1 + spec.wander * breath_level();
        if (spec.chorus > 0) {
            second += hz * std::pow(2.0, (cents + spec.chorus_cents * (1 + 0.6 * drift())) / 1200) / rate;
            second -= std::floor(second);
        }
        const double bright = 1 + spec.colour * colour();
        double tone = 0;
        for (int h = 1; h <= harmonics; ++h) {
            double a = level[static_cast<std::size_t>(h)];
            if (h > 1) a *= bright;
            // The overblown octave speaks first in the chiff.
            if (h == 2) a += spec.chiff * 0.6 * (1 - rise);
            tone += a * std::sin(kTwoPi * h * phase);
            if (spec.chorus > 0) tone += spec.chorus * a * std::sin(kTwoPi * h * second);
        }
        tone /= 1 + spec.chorus;
        const double body = rise * rise * (3 - 2 * rise);
        const double x = noise.next();
        double resonant = 0;
        for (std::size_t k = 0; k < bore.size(); ++k) resonant += bore[k](x) * std::sqrt(level[k + 1]);
        const double chiff = spec.chiff * chiff_band(noise.next()) * std::exp(-t / (attack_s * 0.6)) * 3;
        const double v = breath * (body * tone + spec.breath * (6 * resonant + 1.2 * air_top(air(x))) * (0.3 + 0.7 * body)) + chiff;
        wave[static_cast<std::size_t>(i)] = top(v);
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, period, static_cast<int>(rate * 0.08));
    fade_in(wave, 4);
    xm::Sample s = finish(name, wave, take, hz, start, length);
    return instrument(name, std::move(s), envelope({{0, 64}, {6, 58}}, 1), 0x400);
}

}  // namespace synth
