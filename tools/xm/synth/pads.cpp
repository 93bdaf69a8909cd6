// Pads and choirs: detuned voices that drift on their own, through a filter or a set of vowel
// formants that travel once across the long loop and back.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>
#include <memory>

namespace synth {

using namespace dsp;

PadSpec warm_pad() { return {}; }

PadSpec choir_pad() {
    return {.voices = 6, .detune_cents = 11, .brightness = 0.5, .sweep = 0.6, .choir = 1, .breath = 0.22,
            .attack_s = 0.4, .loop_s = 2.0};
}

namespace {

struct Vowel {
    double f1, f2, f3;
};
constexpr Vowel kAah{730, 1090, 2440}, kOoh{370, 800, 2300};

}  // namespace

xm::Instrument pad(const std::string& name, const PadSpec& spec, const Take& take) {
    Noise noise(take.seed * 40503 + 19);
    const double rate = take.rate, hz = note_hz(take.home_note);
    // The sample holds only the onset; a slow swell is the volume envelope's, so a pad costs its
    // loop and a tenth of a second more, however slowly it comes in.
    const double onset_s = std::min(spec.attack_s, 0.05);
    const int loop_start = static_cast<int>(rate * (onset_s + 0.1));
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int n = loop_start + loop_length + 2 * static_cast<int>(rate / hz) + 600;
    const int voices = std::max(1, spec.voices);

    // One cycle of the voices' wave: a band-limited sawtooth for a pad, a softer glottal pulse
    // (partials falling faster) for a choir.
    constexpr int kTable = 2048;
    const int harmonics = std::max(1, static_cast<int>(rate * 0.42 / (hz * 1.03)));
    const double tilt = 1 + 0.5 * spec.choir;
    std::vector<double> table(kTable + 1);
    for (int i = 0; i <= kTable; ++i) {
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) v += std::sin(kTwoPi * h * i / kTable) / std::pow(h, tilt);
        table[static_cast<std::size_t>(i)] = v;
    }
    struct Voice {
        double ratio, phase, vib_hz, vib_phase;
        std::unique_ptr<Wander> drift;
    };
    std::vector<Voice> ensemble;
    for (int v = 0; v < voices; ++v) {
        const double spread = voices > 1 ? 2.0 * v / (voices - 1) - 1 : 0;
        ensemble.push_back({std::pow(2.0, spec.detune_cents * (spread + 0.25 * noise.next()) / 1200), unit(noise),
                            4.5 + 1.5 * unit(noise), kTwoPi * unit(noise), std::make_unique<Wander>(noise, rate, 0.9)});
    }
    Biquad filter, f1, f2, f3;
    Biquad air = Biquad::highpass(rate, 1500, 0.7);
    // The ensemble's air stops near 5 kHz, so a chord played high keeps clear of the top octave.
    Biquad top = Biquad::lowpass(rate, std::min(rate * 0.45, 5000.0), 0.7), top2 = Biquad::lowpass(rate, std::min(rate * 0.45, 5000.0), 0.7);
    Wander colour(noise, rate, 0.4);
    const double base = 300 + 2200 * spec.brightness;

    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // Once across the loop and back: the colour at the loop's end is where it began.
        const double travel = 0.5 - 0.5 * std::cos(kTwoPi * std::max(0, i - loop_start) / loop_length);
        if (i % 16 == 0) {
            const double move = spec.sweep * (travel + 0.15 * colour());
            if (spec.choir > 0) {
                const double m = std::clamp(move, 0.0, 1.0);
                f1.set_bandpass(rate, kAah.f1 + (kOoh.f1 - kAah.f1) * m, 6);
                f2.set_bandpass(rate, kAah.f2 + (kOoh.f2 - kAah.f2) * m, 8);
                f3.set_bandpass(rate, kAah.f3 + (kOoh.f3 - kAah.f3) * m, 10);
            }
            filter.set_lowpass(rate, base * std::pow(2.0, 2.4 * move - 0.8), 1.5);
        }
        double v = 0;
        for (Voice& voice : ensemble) {
            const double cents = 10 * (*voice.drift)() + (3 + 3 * spec.choir) * std::sin(kTwoPi * voice.vib_hz * t + voice.vib_phase);
            voice.phase += hz * voice.ratio * std::pow(2.0, cents / 1200) / rate;
            voice.phase -= std::floor(voice.phase);
            const double x = voice.phase * kTable;
            const auto k = static_cast<std::size_t>(x);
            v += table[k] + (table[k + 1] - table[k]) * (x - static_cast<double>(k));
        }
        v /= std::sqrt(static_cast<double>(voices));
        const double breath = spec.breath * noise.next() * 2;
        double out;
        if (spec.choir > 0) {
            const double src = v + breath;
            const double sung = 1.0 * f1(src) + 0.7 * f2(src) + 0.35 * f3(src);
            out = spec.choir * sung * 2.5 + (1 - spec.choir) * filter(v) + 0.3 * spec.breath * air(noise.next());
        } else {
            out = filter(v + breath) + 0.3 * spec.breath * air(noise.next());
        }
        const double rise = std::clamp(t / std::max(0.01, onset_s), 0.0, 1.0);
        wave[static_cast<std::size_t>(i)] = top2(top(out)) * rise * rise * (3 - 2 * rise);
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, static_cast<int>(rate / hz), static_cast<int>(rate * 0.15));
    xm::Sample s = finish(name, wave, take, hz, start, length);
    // The swell, eased in and out as the sampled rise was (at 50 ticks a second).
    const long swell = std::lround(std::max(0.0, spec.attack_s - onset_s) * 50);
    if (swell < 3) return instrument(name, std::move(s), envelope({{0, 64}, {10, 58}}, 1), 0x100);
    auto at = [&](long ticks) { return static_cast<std::uint16_t>(ticks); };
    return instrument(name, std::move(s),
                      envelope({{0, 0}, {at(swell / 3), 17}, {at(2 * swell / 3), 47}, {at(swell), 64}, {at(swell + 10), 58}}, 4),
                      0x100);
}

}  // namespace synth
