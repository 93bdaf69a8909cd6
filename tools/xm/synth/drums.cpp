// A drum kit from a few parameters: the same recipes made tight and crunchy or deep and soft.
#include "tools/xm/synth/dsp.h"
#include "tools/xm/synth/models.h"

#include <algorithm>

namespace synth {

using namespace dsp;

// Through drum_kit() this kick falls from 170 Hz to 56.5 Hz with a decay of about 0.12 s.
KitSpec dry_crunchy_kit() { return {.dirt = 0.75, .depth = 0.25, .length = 0.75, .brightness = 0.8, .room = 0.05}; }
// Here the kick falls from 122 Hz to 43.3 Hz and decays in about 0.45 s.
KitSpec deep_soft_kit() { return {.dirt = 0.1, .depth = 0.85, .length = 1.3, .brightness = 0.4, .room = 0.35}; }

namespace {

// The drive of the desk a drum was recorded through: soft saturation, and a tonal drum filtered
// after it, so its overtones stop short of the top octaves.
void driven(Wave& wave, double dirt, double ceiling_hz, double rate) {
    if (dirt <= 0) return;
    // Dirt 0 to 1 maps to a drive of 1 to 6; the dry kit's 0.75 gives 4.75.
    const double drive = 1 + 5 * dirt;
    for (double& v : wave) v = soft_clip(v, drive) * std::sqrt(drive);
    if (ceiling_hz > 0) {
        // Two second-order filters in series fall by 24 dB an octave above the ceiling. Each keeps
        // its own state, so one object cannot serve for both.
        Biquad a = Biquad::lowpass(rate, ceiling_hz, 0.7), b = Biquad::lowpass(rate, ceiling_hz, 0.7);
        for (double& v : wave) v = b(a(v));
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
    const double length = 0.08;
    // Taps start 3 ms after the dry sound and lose a factor of e every 18 ms, down to about 1
    // percent near 80 ms. Their random signs keep them from piling up into one louder copy.
    for (double t = 0.003; t < length; t += 0.0005 + 0.0005 * unit(noise))
        taps.push_back({static_cast<std::size_t>(t * rate), amount * 0.12 * std::exp(-t / 0.018) * (noise.next() > 0 ? 1 : -1)});
    // The taps read this copy, not the wave they add to; otherwise each echo would be echoed again
    // by the taps after it.
    const Wave dry = wave;
    // The wave grows by 40 ms, half the longest delay, and the loop's bound drops whatever a late
    // tap would write past that.
    wave.resize(wave.size() + static_cast<std::size_t>(length * rate * 0.5), 0.0);
    for (const Tap& tap : taps)
        for (std::size_t i = 0; i < dry.size() && i + tap.delay < wave.size(); ++i) wave[i + tap.delay] += tap.gain * dry[i];
}

// Noise through a handful of resonances: a cymbal's metal, never a pure line.
double metal(Noise& noise, std::vector<Biquad>& bands) {
    const double x = noise.next();
    double v = 0;
    // The same noise sample goes through every band side by side, and each band keeps its state
    // between calls, which is why they come by reference.
    for (Biquad& b : bands) v += b(x);
    return v;
}

// The modes of a circular drum head over its lowest one.
constexpr double kHeadModes[] = {1, 1.59, 2.14, 2.30, 2.65, 2.92};

// A sampler's record of the drum: filtered below the new rate's half, then read at it.
Wave sampled_down(const Wave& wave, double from, double to) {
    // drum() renders at 44100 Hz or at the take's rate if that is higher, so from its call this
    // return means the two rates are equal.
    if (to >= from) return wave;
    // The Q values 0.54 and 1.31 make a fourth-order Butterworth filter, used twice over for a
    // steep edge. For a new rate of 22050 Hz the cutoff is 9922.5 Hz, below the 11025 Hz where
    // folding starts.
    Biquad a = Biquad::lowpass(from, 0.45 * to, 0.54), b = Biquad::lowpass(from, 0.45 * to, 1.31);
    Biquad c = Biquad::lowpass(from, 0.45 * to, 0.54), d = Biquad::lowpass(from, 0.45 * to, 1.31);
    Wave filtered(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) filtered[i] = d(c(b(a(wave[i]))));
    const double step = from / to;
    Wave out;
    // Stopping one frame early keeps filtered[k + 1] in range; a wave of one frame or none gives
    // an empty result. From 44100 to 16000 Hz the step is 2.75625, so the second output lies about
    // 76 percent of the way from frame 2 to frame 3.
    for (double x = 0; x + 1 < static_cast<double>(filtered.size()); x += step) {
        const auto k = static_cast<std::size_t>(x);
        out.push_back(filtered[k] + (filtered[k + 1] - filtered[k]) * (x - static_cast<double>(k)));
    }
    return out;
}

// Cuts the drum where it has died away by drop_db (as someone trimming the sample by ear does),
// with a short fade to silence there.
void trimmed(Wave& wave, double rate, double drop_db) {
    double peak = 0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    // A silent or empty wave has no level to measure the drop from and keeps its length.
    if (peak <= 0) return;
    // A drop of 48 dB puts the floor at about 0.4 percent of the peak.
    const double floor = peak * std::pow(10.0, -drop_db / 20);
    const std::size_t window = std::max<std::size_t>(8, static_cast<std::size_t>(rate * 0.005));
    std::size_t end = wave.size();
    // The last window that still reaches the floor ends the sound.
    for (std::size_t i = wave.size(); i-- > 0;)
        if (std::fabs(wave[i]) >= floor) {
            end = std::min(wave.size(), i + window);
            break;
        }
    // The result is at least one window long, so a shorter wave is filled up with silence.
    wave.resize(std::max<std::size_t>(end, window));
    // The fade takes 12 ms but at most a quarter of the wave, so a very short drum keeps its body.
    fade_tail(wave, static_cast<int>(std::min<std::size_t>(wave.size() / 4, static_cast<std::size_t>(rate * 0.012))));
}

}  // namespace

// Spreads the few values of a KitSpec over the drums so that they change together: depth lowers
// pitches and lengthens decays, brightness raises the noise and click bands, and length scales
// most decays. Fields not named in an initialiser keep the defaults of their type, so a new
// default there changes these kits too.
DrumKit drum_kit(const KitSpec& spec) {
    // Length has a lower limit only, while depth and brightness are held to 0..1. Dirt and room
    // are passed on below as given.
    const double len = std::max(0.2, spec.length), deep = std::clamp(spec.depth, 0.0, 1.0);
    const double bright = std::clamp(spec.brightness, 0.0, 1.0);
    DrumKit kit;
    kit.kick = {.start_hz = 190 - 80 * deep,
                .end_hz = 62 - 22 * deep,
                .drop_s = 0.025 + 0.02 * deep,
                .decay_s = (0.09 + 0.3 * deep) * len,
                .click = 0.6 - 0.4 * deep,
                .click_hz = 1800 + 2500 * bright};
    // Snare and rim share this band. It spans 1600 to 5800 Hz; the dry kit gets 2800 + 2400 - 300
    // = 4900 Hz, the deep one 2980 Hz.
    const double wires_hz = 2800 + 3000 * bright - 1200 * deep;
    kit.snare = {.body_hz = 230 - 60 * deep,
                 .body_decay_s = 0.045 + 0.03 * deep,
                 .tail_hz = wires_hz,
                 .tail_decay_s = (0.09 + 0.14 * deep) * len,
                 .crack = 0.6 * bright};
    // The rim is a snare with a very short body and tail; its times are fixed, so neither length
    // nor depth stretches it.
    kit.rim = {.body_hz = 420 + 300 * bright,
               .body_decay_s = 0.008,
               .body_level = 1.2,
               .tail_hz = wires_hz,
               .tail_decay_s = 0.012,
               .tail_level = 0.4,
               .crack = 0.6 * bright};
    kit.clap = {.hands_hz = 1100 + 900 * bright, .tail_s = (0.08 + 0.12 * deep) * len};
    // Both hats and the crash take their pitch from this one value, 0.85 to 1.15, so they stay one
    // set; the crash sits a fifth of the value lower.
    const double metal_pitch = 0.85 + 0.3 * bright;
    const double sizzle_hz = 6000 + 3000 * bright;
    kit.closed_hat = {.decay_s = 0.03 * len, .pitch = metal_pitch, .sizzle_hz = sizzle_hz};
    kit.open_hat = {.decay_s = 0.22 * len, .pitch = metal_pitch, .sizzle_hz = sizzle_hz};
    kit.crash = {.decay_s = 0.8 * len, .pitch = 0.8 * metal_pitch, .sizzle_hz = sizzle_hz};
    // The factor runs from 1.25 down to 0.85, so the low tom lies between 118.75 and 80.75 Hz. The
    // high tom uses the same factor and keeps its interval above the low one.
    kit.low_tom = {.hz = 95 * (1.25 - 0.4 * deep), .decay_s = (0.12 + 0.2 * deep) * len, .stick_hz = 1600 + 1500 * bright};
    kit.high_tom = {.hz = 160 * (1.25 - 0.4 * deep), .decay_s = (0.12 + 0.2 * deep) * len, .stick_hz = 1600 + 1500 * bright};
    kit.shaker = {.length_s = 0.11 * len, .beads_hz = 5200 + 2500 * bright};
    // Neither branch chooses KickCircuit::Swept or MetalSource::Noise; a caller sets those in a
    // DrumKit and passes it to drum() directly.
    if (spec.machine) {
        kit.kick.circuit = KickCircuit::BridgedT;
        kit.snare.circuit = SnareCircuit::Machine;
        for (MetalDrum* m : {&kit.closed_hat, &kit.open_hat, &kit.crash}) m->source = MetalSource::Squares;
    } else {
        kit.kick.circuit = KickCircuit::Membrane;
        for (MetalDrum* m : {&kit.closed_hat, &kit.open_hat, &kit.crash}) m->source = MetalSource::Plate;
    }
    kit.dirt = spec.dirt;
    kit.room = spec.room;
    return kit;
}

xm::Instrument drum(const std::string& name, Drum which, const KitSpec& kit, const Take& take) {
    return drum(name, which, drum_kit(kit), take);
}

// Each case sizes the wave, fills it at the render rate and may adjust the share of room; the
// steps after the switch then treat all drums alike. A new drum has to do the sizing itself, since
// the wave starts out empty.
xm::Instrument drum(const std::string& name, Drum which, const DrumKit& kit, const Take& take) {
    // The drum's number is part of the seed, so drums made with one take seed do not share their
    // noise. All random values come from this one sequence, so an added or moved draw changes
    // every later one for that drum.
    Noise noise(take.seed * 69069 + 29 + static_cast<std::uint32_t>(which) * 1000003u);
    // Rendering at 44100 Hz or more leaves room for the high bands and for the overtones of the
    // saturation; a lower take rate is reached only at the end, by sampled_down().
    const double rate = std::max(44100.0, static_cast<double>(take.rate));
    auto frames = [&](double s) { return static_cast<std::size_t>(std::max(0.0, s) * rate); };
    Wave wave;
    double room_amount = kit.room;
    switch (which) {
        case Drum::Kick: {
            const KickDrum& k = kit.kick;
            // Keeps the division in pitch() away from zero when no drop is wanted.
            const double drop = std::max(k.drop_s, 1e-4);
            // After five decay times the body is down to about 0.7 percent, so little is lost at
            // the end.
            wave.resize(frames(k.decay_s * 5 + 0.03));
            auto pitch = [&](double t) { return k.end_hz + (k.start_hz - k.end_hz) * std::exp(-t / drop); };
            switch (k.circuit) {
                case KickCircuit::BridgedT: {
                    // The trigger's pulse rings a resonator whose damping sets the decay; the
                    // accent's envelope pulls its note up at the start.
                    const double r = std::exp(-1 / (k.decay_s * rate));
                    // The limit at 0.4 of the rate keeps the cutoff under half the rate, whatever
                    // click_hz asks for.
                    Biquad pulse_shape = Biquad::lowpass(rate, std::min(k.click_hz, rate * 0.4), 0.7);
                    double y1 = 0, y2 = 0;
                    for (std::size_t i = 0; i < wave.size(); ++i) {
                        const double t = i / rate;
                        const double w = kTwoPi * pitch(t) / rate;
                        const double pulse = t < 0.001 ? 1.0 : 0.0;
                        // A two-pole resonator: the last two outputs feed the next one, and w,
                        // worked out anew each sample, lets the note glide while it rings. The
                        // sine on the input evens out the level between low and high notes.
                        const double y = 2 * r * std::cos(w) * y1 - r * r * y2 + pulse * std::sin(w);
                        // y2 has to take the old y1 before y1 is overwritten.
                        y2 = y1;
                        y1 = y;
                        wave[i] = soft_clip(y * 1.3, 1.2) + k.click * 0.6 * pulse_shape(pulse);
                    }
                    break;
                }
                case KickCircuit::Swept: {
                    // A triangle swept down and rounded towards a sine, its level held a moment
                    // and then let go; the click a burst of low-passed noise and a pulse.
                    Biquad click = Biquad::lowpass(rate, std::min(k.click_hz, rate * 0.4), 0.8);
                    // A quarter turn in, the triangle is 4 * 0.25 - 1 = 0, so the body starts at a
                    // zero crossing.
                    double phase = 0.25;
                    for (std::size_t i = 0; i < wave.size(); ++i) {
                        const double t = i / rate;
                        phase += pitch(t) / rate;
                        phase -= std::floor(phase);
                        const double tri = 4 * std::fabs(phase - 0.5) - 1;
                        const double body = std::sin(std::numbers::pi / 2 * soft_clip(tri * 1.4, 1.4));
                        // With a decay of 0.4 s the level stays full for 0.1 s and then falls with
                        // a time constant of 0.3 s. Both pieces equal 1 where they meet, so there
                        // is no step.
                        const double hold = t < k.decay_s * 0.25 ? 1 : std::exp(-(t - k.decay_s * 0.25) / (k.decay_s * 0.75));
                        const double burst = click(noise.next()) * std::exp(-t / 0.005) * 2.5 + (t < 0.0006 ? 1.5 : 0);
                        // The short ramp softens the body alone; the click keeps its hard start.
                        wave[i] = body * hold * std::min(1.0, t / 0.0008) + k.click * burst;
                    }
                    break;
                }
                case KickCircuit::Membrane: {
                    // The head's modes, bent up a little by the blow's tension and falling back;
                    // the higher modes die first. The felt beater's thump, then the shell's knock.
                    Biquad felt = Biquad::lowpass(rate, std::min(k.click_hz, rate * 0.4), 0.7);
                    Biquad shell = Biquad::bandpass(rate, k.end_hz * 4.3, 6);
                    // Each mode adds up its own phase because its frequency moves; a sine of
                    // frequency times time would jump as the pitch bends.
                    std::vector<double> phases(std::size(kHeadModes), 0.0);
                    const double levels[] = {1, 0.45, 0.3, 0.22, 0.15, 0.1};
                    for (std::size_t i = 0; i < wave.size(); ++i) {
                        const double t = i / rate;
                        const double bend = pitch(t) / k.end_hz;
                        double v = 0;
                        for (std::size_t m = 0; m < std::size(kHeadModes); ++m) {
                            // Dividing the bend by the mode's ratio shifts all modes by the same
                            // number of hertz. With 110 Hz falling to 40 Hz, the first frame adds
                            // 70 Hz to each, so the second mode starts at 63.6 + 70 = 133.6 Hz.
                            phases[m] += k.end_hz * kHeadModes[m] * (1 + (bend - 1) / kHeadModes[m]) / rate;
                            // The decay shortens with the square of the ratio: the second mode
                            // dies about 2.5 times as fast as the first, the last about 8.5 times.
                            v += levels[m] * std::sin(kTwoPi * phases[m]) * std::exp(-t * kHeadModes[m] * kHeadModes[m] / k.decay_s);
                        }
                        const double x = noise.next();
                        const double thump = felt(x) * std::exp(-t / 0.004) * 3;
                        wave[i] = v * std::min(1.0, t / 0.001) + k.click * (thump + 2 * shell(x) * std::exp(-t / 0.02));
                    }
                    break;
                }
            }
            room_amount *= 0.3;
            break;
        }
        case Drum::Snare:
        case Drum::Rim: {
            const SnareDrum& d = which == Drum::Rim ? kit.rim : kit.snare;
            // The longer of body and tail sets the length, so neither is cut off by the other.
            const double sounds = std::max(d.tail_decay_s, d.body_decay_s);
            wave.resize(frames(sounds * 5 + 0.02));
            Biquad wires = Biquad::bandpass(rate, std::min(d.tail_hz, rate * 0.4), std::max(d.tail_width, 0.1));
            Biquad wires_low = Biquad::highpass(rate, std::min(d.tail_hz * 0.4, rate * 0.3), 0.7);
            Biquad wires_high = Biquad::lowpass(rate, std::min(d.tail_hz * 2, rate * 0.45), 0.7);
            Biquad crack = Biquad::highpass(rate, 5000, 0.7);
            Biquad follow = Biquad::lowpass(rate, 60, 0.7);
            std::vector<double> phases(std::size(kHeadModes), 0.0);
            const double levels[] = {1, 0.55, 0.4, 0.3, 0.22, 0.16};
            // Only the machine circuit uses this phase; the offset keeps its two oscillators from
            // starting together.
            double phase2 = 0.3;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                const double x = noise.next();
                double head = 0;
                double wire_env;
                if (d.circuit == SnareCircuit::Machine) {
                    // Two oscillators, dropping a little into their notes.
                    const double drop = 1 + 0.2 * std::exp(-t / 0.008);
                    phases[0] += d.body_hz * drop / rate;
                    phase2 += d.body_hz * d.body_overtone * drop / rate;
                    head = (std::sin(kTwoPi * phases[0]) + 0.6 * std::sin(kTwoPi * phase2)) * std::exp(-t / d.body_decay_s);
                    wire_env = std::exp(-t / d.tail_decay_s);
                } else {
                    // The batter head's modes (the second at body_overtone); the wires buzz as
                    // the bottom head moves, and rattle on a little after it.
                    for (std::size_t m = 0; m < phases.size(); ++m) {
                        // Replaces the table's 1.59 for the second mode only, so body_overtone
                        // tunes the drum in both circuits.
                        const double ratio = m == 1 ? d.body_overtone : kHeadModes[m];
                        phases[m] += d.body_hz * ratio / rate;
                        head += levels[m] * std::sin(kTwoPi * phases[m]) * std::exp(-t * ratio / d.body_decay_s);
                    }
                    // The follower smooths the size of the head's swing below 60 Hz, and the cap
                    // keeps a loud head from pushing the wires past full level.
                    const double moving = std::min(1.0, 1.5 * follow(std::fabs(head)));
                    // With the head at rest the wires still keep 55 percent of their envelope,
                    // which leaves them rattling after the body has gone.
                    wire_env = std::exp(-t / d.tail_decay_s) * (0.55 + 0.45 * moving);
                }
                const double buzz = wires(x) + 0.35 * wires_high(wires_low(x));
                // Body and wires ramp in over 0.5 and 1 ms to avoid a step, while the crack has no
                // ramp and so marks the attack.
                wave[i] = d.body_level * head * std::min(1.0, t / 0.0005) + d.tail_level * buzz * wire_env * std::min(1.0, t / 0.001) +
                          d.crack * crack(x) * std::exp(-t / 0.004);
            }
            break;
        }
        case Drum::Clap: {
            const ClapDrum& c = kit.clap;
            const int claps = std::max(c.claps, 1);
            wave.resize(frames(0.04 + c.tail_s * 5));
            Biquad hands = Biquad::bandpass(rate, c.hands_hz, std::max(c.hands_width, 0.1));
            // With next at 0 the first clap falls on the first frame, which replaces the -1 in hit
            // before it is read.
            double next = 0, hit = -1;
            int struck = 0;
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                if (struck < claps && t >= next) {
                    hit = t;
                    ++struck;
                    next = t + c.gap_s + c.gap_jitter_s * unit(noise);
                }
                // Every clap before the last is a burst with a time constant of 3.5 ms, started
                // again at each new hit.
                const double env = struck < claps || t - hit < 0.002 ? std::exp(-(t - hit) / 0.0035) : 0;
                // The long tail begins at full level with the last clap, and the larger of the two
                // envelopes is used, so they join without a gap.
                const double after = struck == claps ? std::exp(-(t - hit) / c.tail_s) : 0;
                // Each clap of the flam is a different pair of hands: its own colour.
                wave[i] = (hands(noise.next()) * (struck % 2 ? 1.0 : 0.6) + 0.25 * noise.next() * (struck % 2 ? 0.3 : 1)) * 3 *
                          std::max(env, after);
                if (c.body_hz > 0) wave[i] += c.body_level * std::sin(kTwoPi * c.body_hz * t) * std::exp(-t / c.body_decay_s);
            }
            // A clap gets some room even in a kit whose room is 0.
            room_amount += 0.1;
            break;
        }
        case Drum::ClosedHat:
        case Drum::OpenHat:
        case Drum::Crash: {
            const MetalDrum& m = which == Drum::ClosedHat ? kit.closed_hat : which == Drum::OpenHat ? kit.open_hat : kit.crash;
            // The cap matters for long cymbals: the deep kit's crash decays in 1.04 s and would
            // otherwise run for 5.2 s.
            wave.resize(frames(std::min(m.decay_s * 5, 1.8)));
            const double ceiling = rate * 0.44;
            Biquad sizzle = Biquad::highpass(rate, std::min(ceiling * 0.9, m.sizzle_hz), 0.7);
            // A hat is choked: it falls away faster at the end than it rang at first.
            auto env = [&](double t) {
                // The choke is about 0.89 after one decay time and 0.37 after three, on top of the
                // plain decay; a crash rings freely.
                const double choke = which == Drum::Crash ? 1 : std::exp(-std::pow(t / (m.decay_s * 3), 2));
                return std::exp(-t / m.decay_s) * choke * std::min(1.0, t / 0.0004);
            };
            switch (m.source) {
                case MetalSource::Noise: {
                    std::vector<Biquad> bands;
                    for (double f : {3150.0, 4470.0, 5670.0, 6910.0, 8140.0, 9830.0})
                        bands.push_back(Biquad::bandpass(rate, std::min(ceiling, f * m.pitch), m.ring));
                    for (std::size_t i = 0; i < wave.size(); ++i)
                        wave[i] = (m.metal * metal(noise, bands) + m.sizzle * sizzle(noise.next())) * env(i / rate);
                    break;
                }
                case MetalSource::Squares: {
                    // Six square waves at unrelated pitches, mixed, then through the band-passes
                    // that leave their clangorous upper sidebands; the hat's band sits higher.
                    static constexpr double kPitches[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
                    std::vector<double> phases;
                    // Random starting phases keep the six squares from all flipping on the first
                    // frame, and make the attack depend on the seed.
                    for (std::size_t k = 0; k < std::size(kPitches); ++k) phases.push_back(unit(noise));
                    Biquad low_band = Biquad::bandpass(rate, std::min(ceiling, 3440 * m.pitch), m.ring * 0.6);
                    Biquad high_band = Biquad::bandpass(rate, std::min(ceiling, 7100 * m.pitch), m.ring * 0.5);
                    Biquad air = Biquad::highpass(rate, std::min(ceiling, 6000 * m.pitch), 0.7);
                    // A crash takes 60 percent from the lower band for weight; the hats take 15
                    // percent and stay thin.
                    const double low_share = which == Drum::Crash ? 0.6 : 0.15;
                    for (std::size_t i = 0; i < wave.size(); ++i) {
                        double sum = 0;
                        for (std::size_t k = 0; k < phases.size(); ++k) {
                            phases[k] += kPitches[k] * m.pitch / rate;
                            phases[k] -= std::floor(phases[k]);
                            // The wrapped phase gives +1 in its first half and -1 in its second,
                            // so the sum lies between -6 and 6.
                            sum += phases[k] < 0.5 ? 1 : -1;
                        }
                        const double band = low_share * low_band(sum) + (1 - low_share) * air(high_band(sum));
                        wave[i] = (m.metal * band + m.sizzle * 0.3 * sizzle(noise.next())) * env(i / rate);
                    }
                    break;
                }
                case MetalSource::Plate: {
                    // The plate's partials, spread from 2.5 kHz up, each with a decay of its own
                    // that shortens as it rises, and the stick's wash of noise over them.
                    // The plate's modes are coupled: each wavers in pitch by two percent or so, so
                    // the metal shimmers rather than ringing as fixed lines.
                    struct Partial {
                        double hz, phase, decay, level, waver_hz, waver_phase;
                    };
                    std::vector<Partial> partials;
                    for (int k = 0; k < 120; ++k) {
                        // The power spreads the partials evenly by interval, not by hertz: at
                        // pitch 1 a draw of 0.5 gives about 6124 Hz.
                        const double f = 2500 * m.pitch * std::pow(6.0, unit(noise));
                        // A partial above the ceiling is dropped, not moved down to it, so none
                        // pile up at one frequency. It has used one draw by then, and the others
                        // are skipped.
                        if (f > ceiling) continue;
                        // The square root halves the decay for every two octaves: a partial at 16
                        // kHz rings half as long as one at 4 kHz.
                        partials.push_back({f, unit(noise), m.decay_s * (0.6 + 0.8 * unit(noise)) * std::sqrt(4000 / f),
                                            0.6 + 0.4 * unit(noise), 4 + 14 * unit(noise), unit(noise)});
                    }
                    std::vector<Biquad> bands;
                    for (double f : {3150.0, 5670.0, 8140.0}) bands.push_back(Biquad::bandpass(rate, std::min(ceiling, f * m.pitch), m.ring));
                    // Partials with unrelated phases add up to roughly the square root of their
                    // number, so this keeps the level steady however many remain. The lower limit
                    // of 1 avoids dividing by zero when there are none.
                    const double share = 1.0 / std::sqrt(std::max<std::size_t>(partials.size(), 1));
                    for (std::size_t i = 0; i < wave.size(); ++i) {
                        const double t = i / rate;
                        double v = 0;
                        for (Partial& p : partials) {
                            const double waver = 1 + 0.025 * std::sin(kTwoPi * (p.waver_hz * t + p.waver_phase));
                            p.phase += p.hz * waver / rate;
                            v += p.level * std::sin(kTwoPi * p.phase) * std::exp(-t / p.decay);
                        }
                        const double wash = 0.5 * metal(noise, bands) + m.sizzle * sizzle(noise.next());
                        // The shared envelope multiplies partials that already decay by
                        // themselves, so they fade faster than either decay alone.
                        wave[i] = (m.metal * v * share * 2 + wash) * env(t);
                    }
                    break;
                }
            }
            room_amount *= which == Drum::ClosedHat ? 0.2 : 0.6;
            break;
        }
        case Drum::Shaker: {
            // Beads thrown one way and back: a soft swell of grains, then the stop.
            const double length = kit.shaker.length_s;
            // The extra 30 ms holds the stop, which fades with a time constant of 12 ms.
            wave.resize(frames(length + 0.03));
            Biquad beads = Biquad::bandpass(rate, std::min(rate * 0.42, kit.shaker.beads_hz), 1.5);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // For a length of 0.11 s the swell grows over 77 ms, reaching a quarter of its
                // level halfway, and the stop starts from full level.
                const double swell = t < length * 0.7 ? std::pow(t / (length * 0.7), 2) : std::exp(-(t - length * 0.7) / 0.012);
                // Draws below 0.25 become loud grains and the rest a quiet bed, which gives the
                // noise its grain.
                const double grain = unit(noise) < 0.25 ? noise.next() * 2.5 : noise.next() * 0.4;
                wave[i] = beads(grain) * swell * 2;
            }
            room_amount *= 0.5;
            break;
        }
        case Drum::LowTom:
        case Drum::HighTom: {
            // A head's first three modes, bending down into the note, and the stick.
            const TomDrum& d = which == Drum::LowTom ? kit.low_tom : kit.high_tom;
            wave.resize(frames(d.decay_s * 4.5));
            Biquad stick = Biquad::bandpass(rate, d.stick_hz, 1);
            double phase[3] = {0, 0, 0};
            const double levels[3] = {1, 0.35, 0.2};
            for (std::size_t i = 0; i < wave.size(); ++i) {
                const double t = i / rate;
                // The bend multiplies all three modes alike, so their intervals hold while the
                // pitch falls, unlike in the membrane kick.
                const double bend = 1 + d.bend * std::exp(-t / 0.03);
                double v = 0;
                for (int m = 0; m < 3; ++m) {
                    phase[m] += d.hz * kHeadModes[m] * bend / rate;
                    v += levels[m] * std::sin(kTwoPi * phase[m]) * std::exp(-t * kHeadModes[m] * kHeadModes[m] / d.decay_s);
                }
                wave[i] = v * std::min(1.0, t / 0.0008) + 0.8 * stick(noise.next()) * std::exp(-t / 0.005);
            }
            break;
        }
    }
    // The room comes before the drive, so its tail is saturated together with the drum.
    room(wave, room_amount, rate, noise);
    const bool tonal = which == Drum::Kick || which == Drum::LowTom || which == Drum::HighTom || which == Drum::Rim;
    // Open hats and crashes take half the dirt, as their long noise would turn harsh: 0.75 becomes
    // 0.375, a drive of 2.875. Drums that are not tonal pass a ceiling of 0, which leaves out the
    // low-pass.
    driven(wave, kit.dirt * (which == Drum::Crash || which == Drum::OpenHat ? 0.5 : 1), tonal ? 3500 : 0, rate);
    // Has to follow the drive, since clipping an uneven wave can shift its middle; the kick's
    // one-sided pulse adds an offset as well.
    block_dc(wave, rate);
    // From here on the wave is at the take's rate, so trimmed() is given that one for its times.
    wave = sampled_down(wave, rate, take.rate);
    fade_in(wave, 2);
    // Trimming follows the room and the resampling, so the cut is measured on the sound as it will
    // be kept.
    trimmed(wave, take.rate, 48);
    xm::Sample s = finish(name, wave, take, 0);
    return instrument(name, std::move(s), {}, 0);
}

}  // namespace synth
