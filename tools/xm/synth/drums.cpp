// A drum kit from a few parameters: the same recipes made tight and crunchy or deep and soft.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

// Depth and length multiply in the decays: drum_kit gives this kit's kick (0.09 + 0.3 * 0.25) *
// 0.75, about 0.12 s, against about 0.45 s for the deep kit.
KitSpec dry_crunchy_kit() { return {.dirt = 0.75, .depth = 0.25, .length = 0.75, .brightness = 0.8, .room = 0.05}; }
KitSpec deep_soft_kit() { return {.dirt = 0.1, .depth = 0.85, .length = 1.3, .brightness = 0.4, .room = 0.35}; }

namespace {

// Drive, then coarse steps and a held, lower sample rate: the grit of an old sampler. The steps
// are dithered and the hold varies, so the grit is noise rather than fixed aliased lines; a
// tonal drum is filtered after its drive, so its overtones stop short of the top octaves.
void dirty(Wave& wave, double dirt, double ceiling_hz, double rate, Noise& noise) {
    if (dirt <= 0) return;
    const double drive = 1 + 5 * dirt;
    // This works out as tanh(drive * v) / sqrt(drive): quiet parts are raised by sqrt(drive) while
    // peaks stay below 1 / sqrt(drive). At dirt 0.75 the drive is 4.75, so quiet parts grow about
    // 2.2 times and nothing passes 0.46.
    for (double& v : wave) v = soft_clip(v, drive) * std::sqrt(drive);
    if (ceiling_hz > 0) {
        Biquad a = Biquad::lowpass(rate, ceiling_hz, 0.7), b = Biquad::lowpass(rate, ceiling_hz, 0.7);
        for (double& v : wave) v = b(a(v));
    }
    // Steps per unit of amplitude: close to 4096 for a trace of dirt, 32 at dirt 1.
    const double steps = std::pow(2.0, 12 - 7 * dirt);
    // A value is held for 1 to `longest` frames. Below dirt 0.4 this is 1, so every frame is taken
    // afresh and only the coarse steps remain; at 0.75 it is 2.
    const int longest = 1 + static_cast<int>(2.5 * dirt);
    double held = 0;
    int left = 0;
    for (double& v : wave) {
        if (left-- <= 0) {
            held = v;
            left = static_cast<int>(unit(noise) * longest);
        }
        // Two uniform draws sum to a triangular dither of up to one step either way. It is drawn
        // anew even while the value is held, so held frames can still differ.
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
    // Taps run from 4 ms to 120 ms, 0.5 to 1 ms apart at random, with random signs and a 30 ms
    // decay.
    for (double t = 0.004; t < length; t += 0.0005 + 0.0005 * unit(noise))
        taps.push_back({static_cast<std::size_t>(t * rate), amount * 0.12 * std::exp(-t / 0.03) * (noise.next() > 0 ? 1 : -1)});
    // The taps must read an untouched copy: adding into the wave while reading it would feed
    // echoes back into later echoes.
    const Wave dry = wave;
    // The wave grows by only 60 ms, so the bound in the loop below drops whatever later taps would
    // put past that.
    wave.resize(wave.size() + static_cast<std::size_t>(length * rate * 0.5), 0.0);
    for (const Tap& tap : taps)
        for (std::size_t i = 0; i < dry.size() && i + tap.delay < wave.size(); ++i) wave[i + tap.delay] += tap.gain * dry[i];
}

// Noise through a handful of resonances: a cymbal's metal, never a pure line.
double metal(Noise& noise, std::vector<Biquad>& bands) {
    // One draw feeds all the bands, and each band rings on from its own past, so the caller must
    // pass the same vector for every frame of a drum.
    const double x = noise.next();
    double v = 0;
    for (Biquad& b : bands) v += b(x);
    return v;
}

}  // namespace

DrumKit drum_kit(const KitSpec& spec) {
    // Length, depth and brightness are limited here, so the formulas below stay in range; dirt and
    // room pass through as given, and zero or less turns those stages off.
    const double len = std::max(0.2, spec.length), deep = std::clamp(spec.depth, 0.0, 1.0);
    const double bright = std::clamp(spec.brightness, 0.0, 1.0);
    DrumKit kit;
    kit.kick = {.start_hz = 190 - 80 * deep,
                .end_hz = 62 - 22 * deep,
                .drop_s = 0.025 + 0.02 * deep,
                .decay_s = (0.09 + 0.3 * deep) * len,
                .click = 0.6 - 0.4 * deep,
                .click_hz = 1800 + 2500 * bright};
    // Snare and rim share this centre: 4900 Hz for the dry kit, 2980 Hz for the deep one.
    const double wires_hz = 2800 + 3000 * bright - 1200 * deep;
    kit.snare = {.body_hz = 230 - 60 * deep,
                 .body_decay_s = 0.045 + 0.03 * deep,
                 .tail_hz = wires_hz,
                 .tail_decay_s = (0.09 + 0.14 * deep) * len,
                 .crack = 0.6 * bright};
    // The rim is a snare recipe with a higher body and fixed, very short decays, so the kit's
    // length does not stretch it.
    kit.rim = {.body_hz = 420 + 300 * bright,
               .body_decay_s = 0.008,
               .body_level = 1.2,
               .tail_hz = wires_hz,
               .tail_decay_s = 0.012,
               .tail_level = 0.4,
               .crack = 0.6 * bright};
    kit.clap = {.hands_hz = 1100 + 900 * bright, .tail_s = (0.08 + 0.12 * deep) * len};
    const double metal_pitch = 0.85 + 0.3 * bright;
    const double sizzle_hz = 6000 + 3000 * bright;
    kit.closed_hat = {.decay_s = 0.03 * len, .pitch = metal_pitch, .sizzle_hz = sizzle_hz};
    kit.open_hat = {.decay_s = 0.22 * len, .pitch = metal_pitch, .sizzle_hz = sizzle_hz};
    kit.crash = {.decay_s = 0.8 * len, .pitch = 0.8 * metal_pitch, .sizzle_hz = sizzle_hz};
    // Both toms scale by the same factor, which keeps their interval at 160 / 95 whatever the
    // depth. The low tom runs from about 119 Hz at depth 0 to 81 Hz at depth 1.
    kit.low_tom = {.hz = 95 * (1.25 - 0.4 * deep), .decay_s = (0.12 + 0.2 * deep) * len, .stick_hz = 1600 + 1500 * bright};
    kit.high_tom = {.hz = 160 * (1.25 - 0.4 * deep), .decay_s = (0.12 + 0.2 * deep) * len, .stick_hz = 1600 + 1500 * bright};
    kit.shaker = {.length_s = 0.11 * len, .beads_hz = 5200 + 2500 * bright};
    kit.dirt = spec.dirt;
    kit.room = spec.room;
    return kit;
}

xm::Instrument drum(const std::string& name, Drum which, const KitSpec& kit, const Take& take) {
    return drum(name, which, drum_kit(kit), take);
}

// Each case renders a dry mono wave and may adjust room_amount; the shared steps after the switch
// do the rest. One noise generator serves the whole chain, so an extra draw anywhere changes all
// the noise that follows. The seed includes the drum, so drums of one take do not share a noise
// sequence.
xm::Instrument drum(const std::string& name, Drum which, const DrumKit& kit, const Take& take) {
    Noise noise(take.seed * 69069 + 29 + static_cast<std::uint32_t>(which) * 1000003u);
    const double rate = take.rate;
    auto frames = [&](double s) { return static_cast<std::size_t>(std::max(0.0, s) * rate); };
    Wave wave;
    double room_amount = kit.room;
    switch (which) {
        case Drum::Kick: {
            const KickDrum& k = kit.kick;
            // After 2.8 decay times the body is still at about 6%, so the closing fade is needed
            // to end without a click.
            wave.resize(frames(k.decay_s * 2.8 + 0.02));
            Biquad click = Biquad::bandpass(rate, k.click_hz, 0.9);
            double phase = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // The phase is summed frame by frame because the pitch is falling; sin(2 pi f t)
                // with a changing f would sound the wrong pitch. The floor on drop_s avoids a
                // division by zero.
                phase += (k.end_hz + (k.start_hz - k.end_hz) * std::exp(-t / std::max(k.drop_s, 1e-4))) / rate;
                const double body = std::sin(kTwoPi * phase) * std::exp(-t / k.decay_s) * std::min(1.0, t / 0.0015);
                wave[i] = body + k.click * click(noise.next()) * std::exp(-t / 0.004) * 3;
            }
            room_amount *= 0.3;
            break;
        }
        case Drum::Snare:
        case Drum::Rim: {
            const SnareDrum& d = which == Drum::Rim ? kit.rim : kit.snare;
            // The tail's decay sets the length, not the body's: the kit's rim gets 0.012 * 4 +
            // 0.03 s, or 78 ms.
            wave.resize(frames(d.tail_decay_s * 4 + 0.03));
            // The filter divides by its q, so a width of zero must not reach it.
            Biquad wires = Biquad::bandpass(rate, d.tail_hz, std::max(d.tail_width, 0.1));
            Biquad crack = Biquad::highpass(rate, 5000, 0.7);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double tone = std::sin(kTwoPi * d.body_hz * t) + 0.55 * std::sin(kTwoPi * d.body_hz * d.body_overtone * t + 1);
                const double x = noise.next();
                wave[i] = d.body_level * tone * std::exp(-t / d.body_decay_s) + d.tail_level * wires(x) * std::exp(-t / d.tail_decay_s) +
                          d.crack * crack(x) * std::exp(-t / 0.006);
            }
            break;
        }
        case Drum::Clap: {
            const ClapDrum& c = kit.clap;
            const int claps = std::max(c.claps, 1);
            wave.resize(frames(0.04 + c.tail_s * 4));
            Biquad hands = Biquad::bandpass(rate, c.hands_hz, std::max(c.hands_width, 0.1));
            double next = 0, hit = -1;
            int struck = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // The first frame strikes at once, since next starts at 0. Each strike then sets
                // the time of the following one, with a random part of the jitter added.
                if (struck < claps && t >= next) {
                    hit = t;
                    ++struck;
                    next = t + c.gap_s + c.gap_jitter_s * unit(noise);
                }
                // Until the last strike `after` is 0 and each clap is a burst decaying in 3.5 ms;
                // from the last strike on, the longer tail takes over through the max below.
                const double env = struck < claps || t - hit < 0.002 ? std::exp(-(t - hit) / 0.0035) : 0;
                const double after = struck == claps ? std::exp(-(t - hit) / c.tail_s) : 0;
                // Each clap of the flam is a different pair of hands: its own colour.
                wave[i] = (hands(noise.next()) * (struck % 2 ? 1.0 : 0.6) + 0.25 * noise.next() * (struck % 2 ? 0.3 : 1)) * 3 *
                          std::max(env, after);
                if (c.body_hz > 0) wave[i] += c.body_level * std::sin(kTwoPi * c.body_hz * t) * std::exp(-t / c.body_decay_s);
            }
            // Added rather than scaled, so a clap has some room even when the kit has none.
            room_amount += 0.15;
            break;
        }
        case Drum::ClosedHat:
        case Drum::OpenHat:
        case Drum::Crash: {
            const MetalDrum& m = which == Drum::ClosedHat ? kit.closed_hat : which == Drum::OpenHat ? kit.open_hat : kit.crash;
            // The cap bounds long cymbals: the dry kit's crash decays in 0.6 s and would ask for
            // 2.7 s, but gets 1.6 s.
            wave.resize(frames(std::min(m.decay_s * 4.5, 1.6)));
            std::vector<Biquad> bands;
            // Keeps the band centres under half the sample rate. At 16000 Hz the ceiling is 7040
            // Hz, so with pitch 1 the top two bands both land there.
            const double ceiling = rate * 0.44;
            for (double f : {3150.0, 4470.0, 5670.0, 6910.0, 8140.0, 9830.0})
                bands.push_back(Biquad::bandpass(rate, std::min(ceiling, f * m.pitch), m.ring));
            Biquad sizzle = Biquad::highpass(rate, std::min(ceiling * 0.9, m.sizzle_hz), 0.7);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double env = std::exp(-t / m.decay_s) * std::min(1.0, t / 0.0007);
                wave[i] = (m.metal * metal(noise, bands) + m.sizzle * sizzle(noise.next())) * env;
            }
            room_amount *= which == Drum::ClosedHat ? 0.3 : 0.8;
            break;
        }
        case Drum::Shaker: {
            // Beads thrown one way and back: a soft swell of grains, then the stop.
            const double length = kit.shaker.length_s;
            wave.resize(frames(length + 0.03));
            Biquad beads = Biquad::bandpass(rate, std::min(rate * 0.42, kit.shaker.beads_hz), 1.5);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // The level rises as a square over the first 70% of the length, then dies with a
                // 12 ms decay; the extra 30 ms in the wave leaves room for that stop.
                const double swell = t < length * 0.7 ? std::pow(t / (length * 0.7), 2) : std::exp(-(t - length * 0.7) / 0.012);
                // About one frame in four carries a loud grain, the others a faint one, which
                // makes the noise rattle instead of hiss evenly.
                const double grain = unit(noise) < 0.25 ? noise.next() * 2.5 : noise.next() * 0.4;
                wave[i] = beads(grain) * swell * 2;
            }
            room_amount *= 0.5;
            break;
        }
        case Drum::LowTom:
        case Drum::HighTom: {
            const TomDrum& d = which == Drum::LowTom ? kit.low_tom : kit.high_tom;
            wave.resize(frames(d.decay_s * 3.2));
            Biquad stick = Biquad::bandpass(rate, d.stick_hz, 1);
            double phase = 0, phase2 = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // The pitch starts raised by the factor 1 + bend and settles with a 30 ms decay.
                // Both partials share the bend, so their ratio of 1.51 holds throughout.
                const double bend = 1 + d.bend * std::exp(-t / 0.03);
                phase += d.hz * bend / rate;
                phase2 += d.hz * 1.51 * bend / rate;
                // The upper partial is under both decays, so it fades 3.5 times as fast as the
                // fundamental.
                wave[i] = (std::sin(kTwoPi * phase) + 0.3 * std::sin(kTwoPi * phase2) * std::exp(-t / (d.decay_s * 0.4))) * std::exp(-t / d.decay_s) +
                          0.8 * stick(noise.next()) * std::exp(-t / 0.005);
            }
            break;
        }
    }
    // The room comes before the dirt, so its tail is driven and quantised along with the drum.
    room(wave, room_amount, rate, noise);
    const bool tonal = which == Drum::Kick || which == Drum::LowTom || which == Drum::HighTom || which == Drum::Rim;
    dirty(wave, kit.dirt * (which == Drum::Crash || which == Drum::OpenHat ? 0.5 : 1), tonal ? 3500 : 0, rate, noise);
    // The fades follow the DC filter so that the first and last frames end up exactly zero;
    // filtering afterwards would move them again.
    block_dc(wave, rate);
    fade_in(wave, 2);
    fade_tail(wave, static_cast<int>(rate * 0.01));
    xm::Sample s = finish(name, wave, take, 0);
    return instrument(name, std::move(s), {}, 0);
}

}  // namespace synth
