/*
 * Supplies the filters and random motion that models render with, and turns the finished wave into
 * a tuned, quantised instrument. Filter and Wander state carries from frame to frame, while the
 * wave itself is edited in place. For a looped sound the mean is removed before cut_loop trims the
 * wave and reports the loop, and finish needs that final wave and loop together. One-shot sounds
 * use block_dc and fade_tail instead. instrument then wraps a single sample, while multisampled
 * runs a whole model once per home note and maps the notes onto the results.
 */
#include "tools/xm/synth/dsp.h"

#include <algorithm>
#include <stdexcept>

namespace synth::dsp {

double note_hz(double note) { return 261.6255653 * std::pow(2.0, (note - 49) / 12); }

Biquad Biquad::lowpass(double rate, double hz, double q) {
    Biquad b;
    b.set_lowpass(rate, hz, q);
    return b;
}

Biquad Biquad::highpass(double rate, double hz, double q) {
    Biquad b;
    // The limit of 0.49 of the rate keeps w below pi, so alpha stays positive; past half the rate
    // the sine turns negative and the filter would blow up.
    const double w = kTwoPi * std::min(hz, rate * 0.49) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b.b0_ = (1 + c) / 2 / a0;
    b.b1_ = -(1 + c) / a0;
    b.b2_ = b.b0_;
    b.a1_ = -2 * c / a0;
    b.a2_ = (1 - alpha) / a0;
    return b;
}

Biquad Biquad::bandpass(double rate, double hz, double q) {
    Biquad b;
    b.set_bandpass(rate, hz, q);
    return b;
}

Biquad Biquad::peak(double rate, double hz, double q, double gain_db) {
    Biquad b;
    // Half the gain goes in the numerator and half in the denominator, so the centre gets a
    // squared: +6 dB gives a of about 1.41 and a gain of about 2. At 0 dB the two sides cancel and
    // the input passes unchanged.
    const double a = std::pow(10.0, gain_db / 40);
    const double w = kTwoPi * std::min(hz, rate * 0.49) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha / a;
    b.b0_ = (1 + alpha * a) / a0;
    b.b1_ = -2 * c / a0;
    b.b2_ = (1 - alpha * a) / a0;
    b.a1_ = -2 * c / a0;
    b.a2_ = (1 - alpha / a) / a0;
    return b;
}

void Biquad::set_lowpass(double rate, double hz, double q) {
    // The lower limit of 10 Hz keeps a sweep that reaches zero or below from giving a dead or
    // unstable filter.
    const double w = kTwoPi * std::clamp(hz, 10.0, rate * 0.49) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0_ = (1 - c) / 2 / a0;
    b1_ = (1 - c) / a0;
    b2_ = b0_;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
}

void Biquad::set_bandpass(double rate, double hz, double q) {
    const double w = kTwoPi * std::clamp(hz, 10.0, rate * 0.49) / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    b1_ = 0;
    b2_ = -alpha / a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
}

double Biquad::operator()(double x) {
    // The state is plain past inputs and outputs, independent of the coefficients, so these can
    // change between calls. The older value of each pair must be shifted before the newer one is
    // overwritten.
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

OnePoleLow::OnePoleLow(double rate, double hz) : a_(1 - std::exp(-kTwoPi * hz / rate)) {}

// Keeps a reference to the generator, which must outlive it, and hz must be above zero. Settling
// draws 4 / a_ values from that shared generator, about 12,760 for 1.1 Hz at 22050, so merely
// creating a Wander shifts all later noise.
Wander::Wander(Noise& noise, double rate, double hz)
    : noise_(noise), a_(1 - std::exp(-kTwoPi * hz / rate)), gain_(std::sqrt(3.0 / (a_ / 2)) / 1.6) {
    // Settle the filters so the motion starts at its running level, not at zero.
    for (int i = 0; i < static_cast<int>(4 / a_); ++i) (*this)();
}

double Wander::operator()() {
    y1_ += a_ * (noise_.next() - y1_);
    y2_ += a_ * (y1_ - y2_);
    // For slow motion the gain brings the typical (rms) level to about 0.44, so the clamp only
    // touches rare peaks.
    return std::clamp(y2_ * gain_, -1.0, 1.0);
}

void remove_mean(Wave& wave, std::size_t from) {
    if (from >= wave.size()) return;
    double sum = 0;
    for (std::size_t i = from; i < wave.size(); ++i) sum += wave[i];
    const double mean = sum / static_cast<double>(wave.size() - from);
    // The mean is measured on the part from `from` but taken off everywhere; correcting only that
    // part would leave a step at `from`.
    for (double& v : wave) v -= mean;
}

void block_dc(Wave& wave, double rate) {
    const double r = 1 - kTwoPi * 20 / rate;
    double x1 = 0, y = 0;
    for (double& v : wave) {
        y = v - x1 + r * y;
        // v refers to the wave's own frame, so the input must be saved before the output replaces
        // it.
        x1 = v;
        v = y;
    }
}

void fade_tail(Wave& wave, int frames) {
    const int n = static_cast<int>(wave.size());
    frames = std::min(frames, n);
    // Counts back from the end, so the last frame becomes exactly 0. With zero frames the loop
    // does not run and nothing is divided by zero.
    for (int i = 0; i < frames; ++i) wave[n - 1 - i] *= static_cast<double>(i) / frames;
}

void fade_in(Wave& wave, int frames) {
    frames = std::min(frames, static_cast<int>(wave.size()));
    for (int i = 0; i < frames; ++i) wave[i] *= static_cast<double>(i) / frames;
}

namespace {

// How well the frames around a and b agree: normalised correlation over 2 * half frames.
double match(const Wave& wave, int a, int b, int half) {
    double ab = 0, aa = 0, bb = 0;
    for (int k = -half; k < half; ++k) {
        const double x = wave[a + k], y = wave[b + k];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // The result lies between -1 and 1, and a silent window counts as no match instead of dividing
    // by zero. The caller must keep both windows inside the wave.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

void cut_loop(Wave& wave, int& loop_start, int& loop_length, int search, int fade) {
    const int n = static_cast<int>(wave.size());
    const int half = std::max(16, std::min(fade / 2, 256));
    fade = std::max(fade, 8);
    // The loop end must leave room for the matching window; its start for the fade before it.
    const int start = std::clamp(loop_start, fade + half, n - 1);
    int best_end = -1;
    double best = -2;
    for (int end = start + loop_length - search; end <= start + loop_length + search; ++end) {
        // An end qualifies only if the fade fits after the start and the matching window fits in
        // the wave. The end becomes the wave's length, hence the skipped multiples of 1024.
        if (end - fade < start || end + half > n || end % 1024 == 0) continue;
        const double m = match(wave, start, end, half);
        if (m > best) {
            best = m;
            best_end = end;
        }
    }
    if (best_end < 0) throw std::invalid_argument("cut_loop: the wave is too short for the loop asked for");
    // The frames leading to the end blend into the frames leading to the start: at the end the
    // wave is the frames just before the start, which run on into the start itself. An
    // equal-power blend keeps the level where the two ends do not match (noise), a linear one
    // where they do (a tone).
    const double power = std::clamp(1 - best, 0.0, 1.0);
    // Since best_end - fade is not before start, the frames read here all lie before those
    // written, and the blend can work in place. A match of 0.9 gives a blend that is 90% linear.
    for (int i = 0; i < fade; ++i) {
        const double t = (i + 1.0) / fade;
        const double linear_in = t, power_in = std::sin(t * std::numbers::pi / 2);
        const double linear_out = 1 - t, power_out = std::cos(t * std::numbers::pi / 2);
        const double g_in = linear_in + (power_in - linear_in) * power;
        const double g_out = linear_out + (power_out - linear_out) * power;
        const int at = best_end - fade + i;
        wave[at] = wave[at] * g_out + wave[start - fade + i] * g_in;
    }
    wave.resize(static_cast<std::size_t>(best_end));
    loop_start = start;
    loop_length = best_end - start;
}

xm::Sample finish(const std::string& name, const Wave& wave, const Take& take, double content_hz, int loop_start,
                  int loop_length) {
    double peak = 0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    const double full = take.sixteen_bit ? 32767.0 : 127.0;
    // A silent wave gets scale 0 and stays silent rather than dividing by a zero peak.
    const double scale = peak > 0 ? std::clamp(take.peak, 0.05, 1.0) * full / peak : 0;
    xm::Sample s;
    s.name = name;
    s.sixteen_bit = take.sixteen_bit;
    // A sample that plays through once loses its last frame rather than fill a multiple of 1024.
    const std::size_t length = loop_length == 0 && wave.size() > 1 && wave.size() % 1024 == 0 ? wave.size() - 1 : wave.size();
    s.frames.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double v = wave[i];
        const long q = std::clamp(std::lround(v * scale), -static_cast<long>(full) - 1, static_cast<long>(full));
        // Eight-bit values are stored in the high byte of the 16-bit frame: 127 becomes 32512.
        s.frames.push_back(static_cast<std::int16_t>(take.sixteen_bit ? q : q * 256));
    }
    // 8363 Hz is the rate at which an untransposed XM sample plays C-4. An unpitched wave at 22050
    // Hz lies 16.78 semitones above that, giving relative note 17 and finetune -28, in 1/128
    // semitones.
    const double ratio = content_hz > 0 ? take.rate * 261.6255653 / (content_hz * 8363.0) : take.rate / 8363.0;
    const double semitones = 12 * std::log2(ratio);
    int relative = static_cast<int>(std::lround(semitones));
    int finetune = static_cast<int>(std::lround((semitones - relative) * 128));
    if (finetune > 127) {
        finetune -= 128;
        ++relative;
    }
    s.relative_note = static_cast<std::int8_t>(std::clamp(relative, -96, 95));
    s.finetune = static_cast<std::int8_t>(std::clamp(finetune, -128, 127));
    if (loop_length > 0) {
        s.loop = xm::LoopType::Forward;
        s.loop_start = static_cast<std::uint32_t>(loop_start);
        s.loop_length = static_cast<std::uint32_t>(loop_length);
    }
    return s;
}

xm::Envelope envelope(const std::vector<xm::EnvelopePoint>& points, int sustain) {
    xm::Envelope env;
    env.enabled = true;
    env.points = points;
    if (sustain >= 0) {
        env.sustain = true;
        env.sustain_point = static_cast<std::uint8_t>(sustain);
    }
    return env;
}

}  // namespace synth::dsp

namespace synth {

xm::Instrument instrument(const std::string& name, xm::Sample sample, xm::Envelope volume, std::uint16_t fadeout,
                          xm::AutoVibrato vibrato) {
    xm::Instrument ins;
    ins.name = name;
    ins.samples = {std::move(sample)};
    ins.volume_envelope = std::move(volume);
    ins.fadeout = fadeout;
    ins.vibrato = vibrato;
    return ins;
}

xm::Instrument multisampled(const std::string& name, const std::function<xm::Instrument(const Take&)>& model,
                            const Take& base, const std::vector<int>& home_notes) {
    // An XM instrument holds at most 16 samples.
    if (home_notes.empty() || home_notes.size() > 16)
        throw std::invalid_argument("multisampled: between 1 and 16 home notes");
    xm::Instrument out;
    for (std::size_t k = 0; k < home_notes.size(); ++k) {
        Take take = base;
        take.home_note = home_notes[k];
        take.seed = base.seed + static_cast<std::uint32_t>(k) * 7;
        xm::Instrument one = model(take);
        // Envelope, fadeout and vibrato come from the first home note's instrument alone; later
        // ones contribute just their first sample. This has to be a copy, as that sample is still
        // moved out of `one` below.
        if (k == 0) {
            out = one;
            out.name = name;
            out.samples.clear();
        }
        out.samples.push_back(std::move(one.samples.at(0)));
    }
    for (int note = 1; note <= 96; ++note) {
        std::size_t nearest = 0;
        // The strict comparison gives ties to the home note listed first: with 40 and 52, note 46
        // plays the sample for 40.
        for (std::size_t k = 1; k < home_notes.size(); ++k)
            if (std::abs(home_notes[k] - note) < std::abs(home_notes[nearest] - note)) nearest = k;
        out.keymap[static_cast<std::size_t>(note - 1)] = static_cast<std::uint8_t>(nearest);
    }
    return out;
}

}  // namespace synth
