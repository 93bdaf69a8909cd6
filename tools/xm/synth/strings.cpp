// Plucked strings (an extended Karplus-Strong string) and bowed strings (a bowed wave with bow
// noise through a fiddle body).
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>
#include <memory>

namespace synth {

using namespace dsp;

PluckSpec guitar_pluck() { return {}; }

PluckSpec banjo_pluck() {
    return {.seconds = 0.75, .decay_s = 0.7, .brightness = 0.85, .pick_position = 0.09, .pick_noise = 0.4,
            .pick_hardness = 0.9, .body = 0.35, .body_hz = 180, .twang = 0.8, .stretch = 0};
}

PluckSpec harp_pluck() {
    return {.seconds = 1.6, .decay_s = 2.6, .brightness = 0.5, .pick_position = 0.45, .pick_noise = 0.08,
            .pick_hardness = 0.25, .body = 0.3, .body_hz = 140, .twang = 0, .stretch = 0.25};
}

namespace {

// One polarisation of the string: a delay line whose loss filter lets high partials die first,
// with an all-pass for stiffness. Returns the pitch it rings at.
struct String {
    std::vector<double> line;
    std::size_t at = 0;
    double loss, s, allpass, ap_x1 = 0, ap_y1 = 0, lp_x1 = 0;

    String(double rate, double hz, double decay_s, double brightness, double stretch, double& sounding_hz) {
        s = 0.5 - 0.45 * std::clamp(brightness, 0.0, 1.0);
        allpass = -0.6 * std::clamp(stretch, 0.0, 1.0);
        const double allpass_delay = (1 - allpass) / (1 + allpass);
        const double wanted = rate / hz;
        const int frames = std::max(2, static_cast<int>(std::lround(wanted - s - allpass_delay)));
        line.assign(static_cast<std::size_t>(frames), 0.0);
        sounding_hz = rate / (frames + s + allpass_delay);
        loss = std::pow(0.001, 1 / (sounding_hz * decay_s));
    }
    double tick(double input) {
        const double out = line[at];
        const double low = (1 - s) * out + s * lp_x1;
        lp_x1 = out;
        const double disp = allpass * low + ap_x1 - allpass * ap_y1;
        ap_x1 = low;
        ap_y1 = disp;
        line[at] = loss * disp + input;
        at = (at + 1) % line.size();
        return out;
    }
};

}  // namespace

xm::Instrument plucked(const std::string& name, const PluckSpec& spec, const Take& take) {
    Noise noise(take.seed * 7919 + 17);
    const double rate = take.rate, hz = note_hz(take.home_note);
    double sounding = hz, sounding2 = hz;
    String a(rate, hz, spec.decay_s, spec.brightness, spec.stretch, sounding);
    // The second polarisation sits a little sharp and dies a little sooner: the two beat slowly.
    String b(rate, hz * 1.0009, spec.decay_s * 0.8, spec.brightness * 0.9, spec.stretch, sounding2);
    const int period = static_cast<int>(a.line.size());
    const int n = static_cast<int>(spec.seconds * rate);

    // The excitation: a burst one period long, as bright as the pick is hard, with the notch of
    // the pick's place on the string (partials with a node there are not excited).
    Wave excite(static_cast<std::size_t>(period), 0.0);
    OnePoleLow hardness(rate, 600 + 9000 * spec.pick_hardness * spec.pick_hardness);
    for (double& v : excite) v = hardness(noise.next());
    const int notch = std::max(1, static_cast<int>(std::lround(spec.pick_position * period)));
    Wave shaped(excite.size());
    for (int i = 0; i < period; ++i) shaped[i] = excite[i] - (i >= notch ? excite[i - notch] : 0);
    remove_mean(shaped, 0);

    Biquad body1 = Biquad::bandpass(rate, spec.body_hz, 6), body2 = Biquad::bandpass(rate, spec.body_hz * 2.07, 7),
           body3 = Biquad::bandpass(rate, spec.body_hz * 3.9, 5);
    Biquad membrane = Biquad::peak(rate, 1150, 2.5, 14 * spec.twang);
    Biquad membrane2 = Biquad::peak(rate, 2600, 2, 8 * spec.twang);
    Biquad scrape = Biquad::bandpass(rate, 3200 + 2000 * spec.pick_hardness, 1.2);
    // The string's partials fall away steeply above 4.5 kHz, where a real string's stiffness
    // scatters and damps them; what sounds up there is the pick's noise, not bare lines.
    const double ceiling = std::min(rate * 0.3, 3400 + 800 * spec.brightness);
    Biquad top = Biquad::lowpass(rate, ceiling, 0.55), top2 = Biquad::lowpass(rate, ceiling, 0.65),
           top3 = Biquad::lowpass(rate, ceiling, 1.2);
    // The rustle stops near 7 kHz, as a close recording's does, so a note played an octave up
    // keeps clear of the top octave; at a low rate the sample's own bandwidth stops it sooner.
    Biquad air = Biquad::highpass(rate, std::min(rate * 0.4, 5000.0), 0.7), air_top = Biquad::lowpass(rate, std::min(rate * 0.45, 7000.0), 0.7);
    const bool air_bounded = rate * 0.45 > 7000;
    const double scrape_frames = rate * (0.004 + 0.01 * spec.pick_noise);

    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double in = i < period ? shaped[i] : 0;
        const double string = a.tick(in) + 0.45 * b.tick(i < period ? in * 0.8 : 0);
        const double resonant = 0.9 * body1(string) + 0.5 * body2(string) + 0.3 * body3(string);
        double v = (1 - spec.body) * string + spec.body * 2.2 * resonant;
        v = top3(top2(top(membrane2(membrane(v)))));
        // The pick scraping over the string: a short bright scratch before and as it lets go,
        // and the string's own rustle as it rings.
        const double x = noise.next();
        if (i < scrape_frames * 3) v += spec.pick_noise * 1.5 * scrape(x) * std::exp(-i / scrape_frames);
        v += spec.pick_noise * 0.5 * (air_bounded ? air_top(air(x)) : air(x)) * std::fabs(string);
        wave[static_cast<std::size_t>(i)] = v;
    }
    block_dc(wave, rate);
    fade_in(wave, 3);
    fade_tail(wave, static_cast<int>(rate * 0.06));
    xm::Sample s = finish(name, wave, take, sounding);
    const auto ring = static_cast<std::uint16_t>(std::clamp(spec.seconds * 50, 8.0, 300.0));
    return instrument(name, std::move(s), envelope({{0, 64}, {ring, 64}}, 1), 0x380);
}

BowSpec fiddle_bow() { return {}; }

BowSpec section_bow() {
    return {.players = 6, .detune_cents = 9, .vibrato_cents = 14, .vibrato_hz = 5.4, .jitter_cents = 6,
            .bow_noise = 0.15, .attack_s = 0.22, .brightness = 0.45, .loop_s = 1.7};
}

xm::Instrument bowed(const std::string& name, const BowSpec& spec, const Take& take) {
    Noise noise(take.seed * 104729 + 3);
    const double rate = take.rate, hz = note_hz(take.home_note);
    const int players = std::max(1, spec.players);
    const double attack_s = std::max(0.02, spec.attack_s);
    const int loop_start = static_cast<int>(rate * (attack_s + 0.15));
    const int loop_length = static_cast<int>(rate * spec.loop_s);
    const int period = static_cast<int>(rate / hz);
    const int n = loop_start + loop_length + 2 * period + 600;

    // Two cycles of the bowed wave (a band-limited sawtooth): dark (light bow, over the
    // fingerboard) and bright (pressure, near the bridge); the bow moves between them.
    constexpr int kTable = 2048;
    const int harmonics = std::max(1, static_cast<int>(rate * 0.45 / (hz * 1.05)));
    std::vector<double> dark(kTable + 1), bright(kTable + 1);
    const double roll_dark = 3 + 3 * spec.brightness, roll_bright = 6 + 14 * spec.brightness;
    for (int i = 0; i <= kTable; ++i) {
        double d = 0, b = 0;
        for (int h = 1; h <= harmonics; ++h) {
            const double s = std::sin(kTwoPi * h * i / kTable) / h;
            d += s / (1 + std::pow(h / roll_dark, 2));
            b += s / (1 + std::pow(h / roll_bright, 2));
        }
        dark[static_cast<std::size_t>(i)] = d;
        bright[static_cast<std::size_t>(i)] = b;
    }

    struct Player {
        double ratio, vib_hz, vib_phase, phase, level, delay_s;
        std::unique_ptr<Wander> pitch, pressure, depth;
    };
    std::vector<Player> band;
    for (int p = 0; p < players; ++p) {
        Player pl;
        const double spread = players > 1 ? (2.0 * p / (players - 1) - 1) : 0;
        pl.ratio = std::pow(2.0, (spec.detune_cents * (spread + 0.3 * noise.next())) / 1200);
        // A solo player's vibrato fits the loop a whole number of times, so the loop's seam
        // meets the vibrato where it began.
        const double cycles = std::max(1.0, std::round(spec.vibrato_hz * spec.loop_s * (1 + 0.1 * noise.next() * (players > 1))));
        pl.vib_hz = cycles / spec.loop_s;
        pl.vib_phase = kTwoPi * unit(noise);
        pl.phase = unit(noise);
        pl.level = 1 / std::sqrt(static_cast<double>(players)) * (0.8 + 0.2 * unit(noise));
        pl.delay_s = players > 1 ? 0.04 * unit(noise) : 0;
        pl.pitch = std::make_unique<Wander>(noise, rate, 2.5);
        pl.pressure = std::make_unique<Wander>(noise, rate, 1.3);
        pl.depth = std::make_unique<Wander>(noise, rate, 0.6);
        band.push_back(std::move(pl));
    }

    // A fiddle's body: the air mode, the main wood modes and the bridge hill, then the top.
    Biquad air = Biquad::peak(rate, 280, 4, 7), wood1 = Biquad::peak(rate, 470, 4, 6), wood2 = Biquad::peak(rate, 620, 5, 3),
           dip = Biquad::peak(rate, 1500, 2, -4), hill = Biquad::peak(rate, 2900, 1.2, 3 + 5 * spec.brightness),
           top = Biquad::lowpass(rate, std::min(rate * 0.45, 4500 + 3000 * spec.brightness), 0.7);
    Biquad rosin = Biquad::bandpass(rate, 3500, 0.9), grit = Biquad::bandpass(rate, hz * 2, 1.5), hiss = Biquad::highpass(rate, 1200, 0.7);

    Wave wave(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double tone = 0, bow = 0;
        for (Player& pl : band) {
            const double local = t - pl.delay_s;
            const double jitter = (*pl.pitch)(), pressure = (*pl.pressure)(), depth = (*pl.depth)();
            if (local < 0) continue;
            const double bite = std::clamp(local / attack_s, 0.0, 1.0);
            // The vibrato grows in once the bow has bitten, as a player's does.
            const double vib_in = std::clamp((local - attack_s) / 0.25, 0.0, 1.0);
            const double cents = spec.vibrato_cents * vib_in * (0.8 + 0.2 * depth) * std::sin(kTwoPi * pl.vib_hz * t + pl.vib_phase) +
                                 spec.jitter_cents * jitter - 20 * (1 - bite) * (1 - bite);
            pl.phase += hz * pl.ratio * std::pow(2.0, cents / 1200) / rate;
            pl.phase -= std::floor(pl.phase);
            const double x = pl.phase * kTable;
            const auto k = static_cast<std::size_t>(x);
            const double f = x - static_cast<double>(k);
            const double mix = std::clamp(0.5 + 0.35 * pressure + 0.4 * (1 - bite), 0.0, 1.0);
            const double d = dark[k] + (dark[k + 1] - dark[k]) * f, b = bright[k] + (bright[k + 1] - bright[k]) * f;
            const double swell = bite * bite * (3 - 2 * bite) * (0.9 + 0.1 * pressure);
            tone += pl.level * swell * (d + (b - d) * mix);
            // Rosin noise comes in bursts as the string slips under the hair, once a cycle.
            const double slip = std::exp(-pl.phase * 9);
            bow += pl.level * (0.3 + slip) * (1 + 3 * (1 - bite)) * (bite > 0 ? 1 : 0);
        }
        const double n1 = noise.next();
        const double v = tone + spec.bow_noise * (4 * rosin(n1 * bow) + 2.5 * grit(n1 * bow) + 0.6 * hiss(noise.next()) * (bow > 0 ? 1 : 0));
        wave[static_cast<std::size_t>(i)] = top(hill(dip(wood2(wood1(air(v))))));
    }
    int start = loop_start, length = loop_length;
    remove_mean(wave, static_cast<std::size_t>(loop_start));
    cut_loop(wave, start, length, period, static_cast<int>(rate * 0.09));
    fade_in(wave, 4);
    xm::Sample s = finish(name, wave, take, hz, start, length);
    return instrument(name, std::move(s), envelope({{0, 64}, {8, 60}}, 1), 0x200);
}

}  // namespace synth
