// Keys: a tine electric piano (hammer thump, a frequency-modulated bark that fades into a beating,
// tremolo'd tone) and a tonewheel organ (drawbars that beat, key click, leakage, a rotating
// speaker).
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

EpianoSpec epiano_tines() { return {}; }

xm::Instrument epiano(const std::string& name, const EpianoSpec& spec, const Take& take) {
    Noise noise(take.seed * 2246822519u + 5);
    const double rate = take.rate, hz = note_hz(take.home_note);
    const int loop_start = static_cast<int>(rate * 0.55);
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int period = static_cast<int>(rate / hz);
    const int n = loop_start + loop_length + 2 * period + 600;
    const double trem_hz = std::max(1.0, std::round(spec.tremolo_hz * spec.loop_s)) / spec.loop_s;
    const double beat_hz = std::max(1.0, std::round(spec.beat_hz * spec.loop_s)) / spec.loop_s;
    const double ping_ratio = 13.7 + 0.8 * noise.next();
    const bool ping_fits = hz * ping_ratio < rate * 0.42;
    Biquad thump = Biquad::lowpass(rate, 400 + 2500 * spec.hardness, 0.8);
    Biquad knock_body = Biquad::bandpass(rate, 140 + 60 * spec.hardness, 3);
    // Little above 5 kHz, as a recorded tine piano has, so a note played an octave up stays clear
    // of the top octave.
    Biquad top = Biquad::lowpass(rate, std::min(rate * 0.45, 5000.0), 0.7), top2 = Biquad::lowpass(rate, std::min(rate * 0.45, 5000.0), 0.7);
    Wander drift(noise, rate, 1.1), index_drift(noise, rate, 0.7);
    Biquad hum_band = Biquad::bandpass(rate, hz * 3, 1.2);

    Wave wave(static_cast<std::size_t>(n));
    double phase = 0, phase2 = unit(noise);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        const double wobble = std::pow(2.0, 1.5 * drift() / 1200);
        phase += hz * wobble / rate;
        phase2 += (hz + beat_hz) * wobble / rate;
        phase -= std::floor(phase);
        phase2 -= std::floor(phase2);
        // The bark: the modulation index falls from the hammer's blow to a little that stays.
        const double index = (0.5 + 1.8 * spec.hardness) * std::exp(-t / 0.22) + 0.25 + 0.08 * index_drift();
        const double bell = spec.bell * std::exp(-t / 0.35) * std::sin(kTwoPi * phase * 3) * std::sin(kTwoPi * phase * 4 + 0.7);
        const double tine1 = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * phase));
        const double tine2 = std::sin(kTwoPi * phase2 + 0.8 * index * std::sin(kTwoPi * phase2));
        double v = 0.6 * tine1 + 0.4 * tine2 + bell;
        // Pickup: asymmetric, so the tone gains its even partials as it swings.
        v = v + 0.18 * v * v - 0.06 * v * v * v;
        if (ping_fits) v += spec.tine * std::exp(-t / 0.05) * std::sin(kTwoPi * hz * ping_ratio * t);
        const double fall = 0.55 + 0.45 * std::exp(-t / 0.18);
        const double tremolo = 1 - spec.tremolo * 0.5 * (1 - std::cos(kTwoPi * trem_hz * t));
        v *= fall * tremolo;
        // The hammer: a felt thump and the knock of the mechanism, then a faint hum of the
        // pickups and the tine's buzz that stays under the tone.
        const double x = noise.next();
        v += spec.hardness * (1.2 * thump(x) + 4 * knock_body(x)) * std::exp(-t / 0.012);
        v += 0.45 * hum_band(noise.next() * (0.3 + std::fabs(tine1))) * (0.6 + 0.4 * tremolo);
        wave[static_cast<std::size_t>(i)] = top2(top(v));
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, period, static_cast<int>(rate * 0.06));
    fade_in(wave, 3);
    xm::Sample s = finish(name, wave, take, hz, start, length);
    // The held note dies away over decay_s, the way a struck tine does.
    const double ticks = spec.decay_s * 50;
    auto at = [&](double share) { return static_cast<std::uint16_t>(std::lround(ticks * share)); };
    return instrument(name, std::move(s), envelope({{0, 64}, {at(0.1), 46}, {at(0.35), 26}, {at(0.7), 10}, {at(1.0), 0}}, -1),
                      0x300);
}

OrganSpec organ_drawbars() { return {}; }

xm::Instrument organ(const std::string& name, const OrganSpec& spec, const Take& take) {
    Noise noise(take.seed * 3266489917u + 7);
    const double rate = take.rate, hz = note_hz(take.home_note);
    static constexpr double kRatios[9] = {0.5, 1.5, 1, 2, 3, 4, 5, 6, 8};
    const int loop_start = static_cast<int>(rate * 0.2);
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int period = static_cast<int>(rate / hz);
    const int n = loop_start + loop_length + 2 * period + 600;
    // Tonewheels are geared to near, not exact, ratios: the drawbars beat slowly against each other.
    double detune[9];
    double phases[9];
    for (int k = 0; k < 9; ++k) {
        detune[k] = 1 + 0.0012 * noise.next();
        phases[k] = unit(noise);
    }
    const double rotor_hz = std::max(1.0, std::round(spec.rotor_hz * spec.loop_s)) / spec.loop_s;
    const int line_frames = 1024;
    std::vector<double> line(line_frames, 0.0);
    Biquad split_low = Biquad::lowpass(rate, 800, 0.7), split_high = Biquad::highpass(rate, 800, 0.7);
    Biquad click_band = Biquad::bandpass(rate, 2500, 0.8);
    Biquad leak = Biquad::bandpass(rate, hz * 3, 2), air = Biquad::bandpass(rate, 1800, 0.6);
    Biquad top = Biquad::lowpass(rate, std::min(rate * 0.45, 5500.0), 0.7), top2 = Biquad::lowpass(rate, std::min(rate * 0.45, 5500.0), 0.7);
    Wander rotor_wobble(noise, rate, 0.5);

    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = 0;
        for (int k = 0; k < 9; ++k) {
            const double f = hz * kRatios[k] * detune[k];
            if (spec.drawbars[k] <= 0 || f > rate * 0.42) continue;
            // Upper wheels come through a little softer, as the organ's filtering leaves them.
            v += spec.drawbars[k] * std::sin(kTwoPi * (f * t + phases[k])) / (1 + f / 6000);
        }
        // Key click: the contacts closing, a burst of bouncing noise.
        if (t < 0.012) v += spec.click * 3 * click_band(noise.next()) * (1 - t / 0.012);
        v += spec.leakage * (4 * leak(noise.next()) + 0.3 * std::sin(kTwoPi * 120 * t));
        const double hiss = spec.leakage * 5 * air(noise.next());
        v = soft_clip(v, 0.3 + 2 * spec.drive);
        // The rotating speaker: the horn swings the highs towards and away (pitch and level),
        // the drum the lows, slower.
        line[static_cast<std::size_t>(i % line_frames)] = v;
        const double swing = std::sin(kTwoPi * rotor_hz * t + 0.3 * rotor_wobble());
        const double delay = 8 + spec.rotor_depth * rate * 0.0006 * (1 + swing);
        const double read = i - delay;
        double horn = 0;
        if (read >= 1) {
            const auto k0 = static_cast<long>(std::floor(read));
            const double f = read - static_cast<double>(k0);
            const double a = line[static_cast<std::size_t>(k0 % line_frames)], b = line[static_cast<std::size_t>((k0 + 1) % line_frames)];
            horn = a + (b - a) * f;
        }
        const double low = split_low(v);
        const double drum = low * (1 + 0.15 * spec.rotor_depth * std::sin(kTwoPi * rotor_hz * 0.86 * t));
        const double highs = split_high(horn) * (1 + 0.35 * spec.rotor_depth * swing);
        wave[static_cast<std::size_t>(i)] = top2(top(drum + highs + hiss * (1 + 0.5 * swing)));
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, period, static_cast<int>(rate * 0.07));
    fade_in(wave, 3);
    xm::Sample s = finish(name, wave, take, hz, start, length);
    return instrument(name, std::move(s), envelope({{0, 64}, {4, 62}}, 1), 0x800);
}

}  // namespace synth
