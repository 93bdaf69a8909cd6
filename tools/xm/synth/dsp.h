// The building blocks the instrument models share: filters, slow random motion, loops cut where
// the wave meets itself, and the step from a rendered wave to a tuned, quantised xm::Sample.
#ifndef ZOQ_TOOLS_XM_SYNTH_DSP_H
#define ZOQ_TOOLS_XM_SYNTH_DSP_H

#include "tools/xm/synth/models.h"
#include "tools/xm/synth/synth.h"
#include "tools/xm/xm_writer.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace synth::dsp {

inline constexpr double kTwoPi = 2 * std::numbers::pi;

using Wave = std::vector<double>;

// Frequency of a cell note (49 = middle C, 261.63 Hz).
double note_hz(double note);

// Uniform in [0, 1).
inline double unit(Noise& noise) { return (noise.next() + 1) / 2; }

// RBJ biquad sections.
class Biquad {
public:
    static Biquad lowpass(double rate, double hz, double q);
    static Biquad highpass(double rate, double hz, double q);
    static Biquad bandpass(double rate, double hz, double q);  // 0 dB at the peak
    static Biquad peak(double rate, double hz, double q, double gain_db);
    double operator()(double x);
    // Recomputes the coefficients of a low-pass in place, keeping the state (a swept filter).
    void set_lowpass(double rate, double hz, double q);
    void set_bandpass(double rate, double hz, double q);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class OnePoleLow {
public:
    OnePoleLow(double rate, double hz);
    double operator()(double x) { return y_ += a_ * (x - y_); }

private:
    double a_;
    double y_ = 0;
};

// Smooth random motion in [-1, 1]: noise low-passed twice at about hz and rescaled, for pitch
// jitter, bow pressure and the wander of a breath.
class Wander {
public:
    Wander(Noise& noise, double rate, double hz);
    double operator()();

private:
    Noise& noise_;
    double a_, y1_ = 0, y2_ = 0, gain_;
};

// Removes the mean of [from, end) from the whole wave.
void remove_mean(Wave& wave, std::size_t from);
// A gentle high-pass (about 20 Hz) for sounds that play through once.
void block_dc(Wave& wave, double rate);
// Fades the last `frames` frames to silence.
void fade_tail(Wave& wave, int frames);
void fade_in(Wave& wave, int frames);
// Soft saturation with unity slope at zero.
inline double soft_clip(double x, double drive) { return std::tanh(drive * x) / drive; }

// Cuts a loop into wave: its start near loop_start, its length near loop_length, each end moved
// within `search` frames to where the wave best matches the other end, and its last fade frames
// crossfaded into the frames before the start, so the end runs on into the start without a
// click. Sets loop_start and loop_length to the loop found; the wave ends at the loop end. The
// whole length is kept off multiples of 1024 frames.
void cut_loop(Wave& wave, int& loop_start, int& loop_length, int search, int fade);

// Turns a rendered wave into a sample: scaled so its peak is take.peak of full scale, quantised to
// 8 or 16 bits with rounding, tuned so that the cell note take.home_note sounds at the pitch of
// content_hz in the wave (0: unpitched, tuned so C-4 plays at take.rate). Loop in frames (length
// 0: no loop).
xm::Sample finish(const std::string& name, const Wave& wave, const Take& take, double content_hz, int loop_start = 0,
                  int loop_length = 0);

// A volume envelope given as (tick, level) points, sustained at point `sustain` (-1: none).
xm::Envelope envelope(const std::vector<xm::EnvelopePoint>& points, int sustain);

}  // namespace synth::dsp

#endif
