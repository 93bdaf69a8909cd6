// A drum kit from a few parameters: the same recipes made tight and crunchy or deep and soft.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

KitSpec dry_crunchy_kit() { return {.dirt = 0.75, .depth = 0.25, .length = 0.75, .brightness = 0.8, .room = 0.05}; }
KitSpec deep_soft_kit() { return {.dirt = 0.1, .depth = 0.85, .length = 1.3, .brightness = 0.4, .room = 0.35}; }

namespace {

// Drive, then coarse steps and a held, lower sample rate: the grit of an old sampler. The steps
// are dithered and the hold varies, so the grit is noise rather than fixed aliased lines; a
// tonal drum is filtered after its drive, so its overtones stop short of the top octaves.
void dirty(Wave& wave, double dirt, double ceiling_hz, double rate, Noise& noise) {
    if (dirt <= 0) return;
    const double drive = 1 + 5 * dirt;
    for (double& v : wave) v = soft_clip(v, drive) * std::sqrt(drive);
    if (ceiling_hz > 0) {
        Biquad a = Biquad::lowpass(rate, ceiling_hz, 0.7), b = Biquad::lowpass(rate, ceiling_hz, 0.7);
        for (double& v : wave) v = b(a(v));
    }
    const double steps = std::pow(2.0, 12 - 7 * dirt);
    const int longest = 1 + static_cast<int>(2.5 * dirt);
    double held = 0;
    int left = 0;
    for (double& v : wave) {
        if (left-- <= 0) {
            held = v;
            left = static_cast<int>(unit(noise) * longest);
        }
        v = std::round(held * steps + 0.5 * (noise.next() + noise.next())) / steps;
    }
}

// A small room: a short diffuse tail (sparse random taps that die away), so it adds air without
// the comb of a few fixed echoes.
void room(Wave& wave, double amount, double rate, Noise& noise) {
    if (amount <= 0) return;
    struct Tap {
        std::size_t delay;
        double gain;
    };
    std::vector<Tap> taps;
    const double length = 0.12;
    for (double t = 0.004; t < length; t += 0.0005 + 0.0005 * unit(noise))
        taps.push_back({static_cast<std::size_t>(t * rate), amount * 0.12 * std::exp(-t / 0.03) * (noise.next() > 0 ? 1 : -1)});
    const Wave dry = wave;
    wave.resize(wave.size() + static_cast<std::size_t>(length * rate * 0.5), 0.0);
    for (const Tap& tap : taps)
        for (std::size_t i = 0; i < dry.size() && i + tap.delay < wave.size(); ++i) wave[i + tap.delay] += tap.gain * dry[i];
}

// Noise through a handful of resonances: a cymbal's metal, never a pure line.
double metal(Noise& noise, std::vector<Biquad>& bands) {
    const double x = noise.next();
    double v = 0;
    for (Biquad& b : bands) v += b(x);
    return v;
}

}  // namespace

xm::Instrument drum(const std::string& name, Drum which, const KitSpec& kit, const Take& take) {
    Noise noise(take.seed * 69069 + 29 + static_cast<std::uint32_t>(which) * 1000003u);
    const double rate = take.rate;
    const double len = std::max(0.2, kit.length), deep = std::clamp(kit.depth, 0.0, 1.0);
    const double bright = std::clamp(kit.brightness, 0.0, 1.0);
    auto frames = [&](double s) { return static_cast<std::size_t>(s * rate); };
    Wave wave;
    double room_amount = kit.room;
    switch (which) {
        case Drum::Kick: {
            const double decay = (0.09 + 0.3 * deep) * len;
            const double start_hz = 190 - 80 * deep, end_hz = 62 - 22 * deep;
            wave.resize(frames(decay * 2.8 + 0.02));
            Biquad click = Biquad::bandpass(rate, 1800 + 2500 * bright, 0.9);
            double phase = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                phase += (end_hz + (start_hz - end_hz) * std::exp(-t / (0.025 + 0.02 * deep))) / rate;
                const double body = std::sin(kTwoPi * phase) * std::exp(-t / decay) * std::min(1.0, t / 0.0015);
                wave[i] = body + (0.6 - 0.4 * deep) * click(noise.next()) * std::exp(-t / 0.004) * 3;
            }
            room_amount *= 0.3;
            break;
        }
        case Drum::Snare:
        case Drum::Rim: {
            const bool rim = which == Drum::Rim;
            const double tone_hz = rim ? 420 + 300 * bright : 230 - 60 * deep;
            const double noise_decay = rim ? 0.012 : (0.09 + 0.14 * deep) * len;
            wave.resize(frames(noise_decay * 4 + 0.03));
            Biquad wires = Biquad::bandpass(rate, 2800 + 3000 * bright - 1200 * deep, 0.6);
            Biquad crack = Biquad::highpass(rate, 5000, 0.7);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double tone = std::sin(kTwoPi * tone_hz * t) + 0.55 * std::sin(kTwoPi * tone_hz * 1.59 * t + 1);
                const double x = noise.next();
                wave[i] = (rim ? 1.2 : 0.8) * tone * std::exp(-t / (rim ? 0.008 : 0.045 + 0.03 * deep)) +
                          (rim ? 0.4 : 1.6) * wires(x) * std::exp(-t / noise_decay) + 0.6 * bright * crack(x) * std::exp(-t / 0.006);
            }
            break;
        }
        case Drum::Clap: {
            const double tail = (0.08 + 0.12 * deep) * len;
            wave.resize(frames(0.04 + tail * 4));
            Biquad hands = Biquad::bandpass(rate, 1100 + 900 * bright, 1.4);
            double next = 0, hit = -1;
            int claps = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                if (claps < 4 && t >= next) {
                    hit = t;
                    ++claps;
                    next = t + 0.007 + 0.006 * unit(noise);
                }
                const double env = claps < 4 || t - hit < 0.002 ? std::exp(-(t - hit) / 0.0035) : 0;
                const double after = claps == 4 ? std::exp(-(t - hit) / tail) : 0;
                // Each clap of the flam is a different pair of hands: its own colour.
                wave[i] = (hands(noise.next()) * (claps % 2 ? 1.0 : 0.6) + 0.25 * noise.next() * (claps % 2 ? 0.3 : 1)) * 3 * std::max(env, after);
            }
            room_amount += 0.15;
            break;
        }
        case Drum::ClosedHat:
        case Drum::OpenHat:
        case Drum::Crash: {
            const double decay = (which == Drum::ClosedHat ? 0.03 : which == Drum::OpenHat ? 0.22 : 0.8) * len;
            wave.resize(frames(std::min(decay * 4.5, 1.6)));
            std::vector<Biquad> bands;
            const double ceiling = rate * 0.44;
            const double scale = (which == Drum::Crash ? 0.8 : 1.0) * (0.85 + 0.3 * bright);
            for (double f : {3150.0, 4470.0, 5670.0, 6910.0, 8140.0, 9830.0})
                bands.push_back(Biquad::bandpass(rate, std::min(ceiling, f * scale), 4));
            Biquad sizzle = Biquad::highpass(rate, std::min(ceiling * 0.9, 6000 + 3000 * bright), 0.7);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double env = std::exp(-t / decay) * std::min(1.0, t / 0.0007);
                wave[i] = (0.9 * metal(noise, bands) + 0.5 * sizzle(noise.next())) * env;
            }
            room_amount *= which == Drum::ClosedHat ? 0.3 : 0.8;
            break;
        }
        case Drum::Shaker: {
            // Beads thrown one way and back: a soft swell of grains, then the stop.
            const double length = 0.11 * len;
            wave.resize(frames(length + 0.03));
            Biquad beads = Biquad::bandpass(rate, std::min(rate * 0.42, 5200 + 2500 * bright), 1.5);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double swell = t < length * 0.7 ? std::pow(t / (length * 0.7), 2) : std::exp(-(t - length * 0.7) / 0.012);
                const double grain = unit(noise) < 0.25 ? noise.next() * 2.5 : noise.next() * 0.4;
                wave[i] = beads(grain) * swell * 2;
            }
            room_amount *= 0.5;
            break;
        }
        case Drum::LowTom:
        case Drum::HighTom: {
            const double tone_hz = (which == Drum::LowTom ? 95 : 160) * (1.25 - 0.4 * deep);
            const double decay = (0.12 + 0.2 * deep) * len;
            wave.resize(frames(decay * 3.2));
            Biquad stick = Biquad::bandpass(rate, 1600 + 1500 * bright, 1);
            double phase = 0, phase2 = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double bend = 1 + 0.35 * std::exp(-t / 0.03);
                phase += tone_hz * bend / rate;
                phase2 += tone_hz * 1.51 * bend / rate;
                wave[i] = (std::sin(kTwoPi * phase) + 0.3 * std::sin(kTwoPi * phase2) * std::exp(-t / (decay * 0.4))) * std::exp(-t / decay) +
                          0.8 * stick(noise.next()) * std::exp(-t / 0.005);
            }
            break;
        }
    }
    room(wave, room_amount, rate, noise);
    const bool tonal = which == Drum::Kick || which == Drum::LowTom || which == Drum::HighTom || which == Drum::Rim;
    dirty(wave, kit.dirt * (which == Drum::Crash || which == Drum::OpenHat ? 0.5 : 1), tonal ? 3500 : 0, rate, noise);
    block_dc(wave, rate);
    fade_in(wave, 2);
    fade_tail(wave, static_cast<int>(rate * 0.01));
    xm::Sample s = finish(name, wave, take, 0);
    return instrument(name, std::move(s), {}, 0);
}

}  // namespace synth
