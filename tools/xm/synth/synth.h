// Instrument synthesis for the composer: drums, tones and their envelopes, made from nothing
// but arithmetic and a seeded noise generator, so the same code always gives the same samples.
//
// Every sample is made at kSampleRate and tuned so that the cell note C-4 (49) sounds at the
// pitch of middle C; tonal samples are made of whole cycles of that C (kPeriod frames each).
#ifndef ZOQ_TOOLS_XM_SYNTH_H
#define ZOQ_TOOLS_XM_SYNTH_H

#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 8363 * 4;  // C-4 with relative note +24
inline constexpr int kPeriod = 128;  // frames per cycle of C at kSampleRate (about 261 Hz)

// A reproducible noise source (a 32-bit linear congruential generator).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    double next();  // uniform in [-1, 1)

private:
    std::uint32_t state_;
};

// --- Drums and other unpitched sounds; each returns an instrument with one unlooped sample. ---

struct SnareSpec {
    double tone_hz = 185;
    double tone_level = 0.6;
    double tone_decay_s = 0.05;
    double noise_decay_s = 0.13;
    double noise_level = 0.8;
    double brightness = 0.6;  // 0 dull .. 1 bright (noise filter)
    int claps = 0;  // 0: a snare; n > 0: n short noise bursts before the tail, like hands clapping
    std::uint32_t seed = 2;
};
xm::Instrument snare(const std::string& name, const SnareSpec& spec);

// A short knock: a damped sine with a little noise (rim shot, woodblock, tom when tuned low).
xm::Instrument knock(const std::string& name, double hz, double decay_s, double noise, std::uint32_t seed);

// Long, inharmonic metal: a struck rail or a gong. ratio list gives the partials over hz.
xm::Instrument clang(const std::string& name, double hz, const std::vector<double>& ratios, double decay_s,
                     std::uint32_t seed);

// Small bells shaken together (sleigh bells): bells of them around hz, each with its own pitch.
xm::Instrument jingle(const std::string& name, double hz, int bells, double decay_s, std::uint32_t seed);

// Looped filtered noise, for wind and surf; pitch slides of the note sweep its colour.
xm::Instrument wind(const std::string& name, double smoothness, std::uint32_t seed);

// --- Tones. ---

// Harmonic amplitudes of a tone: brightness sets where the partials roll off; odd_only gives
// a hollow, square-like tone; detune adds two slightly sharp and flat copies (a chorus).
struct ToneSpec {
    int harmonics = 16;
    double tilt = 1.0;  // partial h has amplitude 1 / h^tilt before the roll-off
    double brightness = 6;  // roll-off starts near this harmonic
    bool odd_only = false;
    std::vector<double> drawbars;  // if set: amplitude per harmonic (1-based), overriding the above
    double detune = 0;  // 0 .. 1, level of the chorus copies
    int loop_cycles = 1;  // the loop holds this many cycles (more cycles, slower chorus)
    int attack_cycles = 0;  // an unlooped start that falls from attack_brightness to brightness
    double attack_brightness = 0;
    double breath = 0;  // noise in the unlooped start
    double sweep = 0;  // 0 .. 1: the brightness swings by this fraction, once round per loop
    std::uint32_t seed = 7;
};

// A looped tonal sample following spec.
xm::Sample tone_sample(const std::string& name, const ToneSpec& spec);

// --- Envelopes, in ticks. ---

// Rises in attack ticks, falls to sustain (0..64) over decay ticks and holds there until the note
// is released; the instrument's fadeout then ends it.
xm::Envelope adsr(int attack, int decay, int sustain);
// A panning envelope that sways from the centre to one side and over to the other and back,
// once every period ticks, depth (0..32) from the centre, for as long as the note sounds.
xm::Envelope sway(int period, int depth);

// One sample, its volume envelope, fadeout and auto-vibrato, as an instrument.
xm::Instrument instrument(const std::string& name, xm::Sample sample, xm::Envelope volume, std::uint16_t fadeout,
                          xm::AutoVibrato vibrato = {});

}  // namespace synth

#endif
