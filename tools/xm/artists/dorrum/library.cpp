#include "tools/xm/artists/dorrum/dorrum.h"

#include "tools/xm/synth/synth.h"

namespace songs::dorrum {

using synth::ToneSpec;

xm::Instrument pad(const std::string& name, double brightness, double tilt, double detune, int attack,
                   std::uint32_t seed, bool odd) {
    ToneSpec t;
    t.harmonics = 24;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.detune = detune;
    t.loop_cycles = 128;
    t.sweep = 0.35;
    t.seed = seed;
    xm::Instrument ins = synth::tonal(name, synth::tone_sample(name, t), synth::adsr(attack, 40, 44), 0x140);
    ins.panning_envelope = synth::sway(180 + static_cast<int>(seed % 7) * 20, 12);
    return ins;
}

xm::Instrument bass(const std::string& name, double brightness, double attack_brightness, double tilt, bool odd,
                    int decay, int sustain, std::uint32_t seed) {
    ToneSpec t;
    t.harmonics = 20;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.attack_cycles = 24;
    t.attack_brightness = attack_brightness;
    t.loop_cycles = 96;
    t.detune = 0.08;
    t.sweep = 0.3;
    t.seed = seed;
    return synth::tonal(name, synth::tone_sample(name, t), synth::adsr(0, decay, sustain), 0x600);
}

xm::Instrument lead(const std::string& name, double brightness, double tilt, bool odd, double breath, int attack,
                    xm::AutoVibrato vibrato, std::uint32_t seed) {
    ToneSpec t;
    t.harmonics = 18;
    t.tilt = tilt;
    t.brightness = brightness;
    t.odd_only = odd;
    t.attack_cycles = breath > 0 ? 32 : 12;
    t.attack_brightness = brightness * 1.6;
    t.breath = breath;
    t.loop_cycles = 96;
    t.detune = 0.18;
    t.sweep = 0.25;
    t.seed = seed;
    // Blown instruments breathe: their held level swells and eases in a slow loop.
    const xm::Envelope volume = breath > 0 ? synth::breathing(attack, 24, 50, 8, 40 + static_cast<int>(seed % 5) * 6)
                                           : synth::adsr(attack, 24, 50);
    return synth::tonal(name, synth::tone_sample(name, t), volume, 0x300, vibrato);
}

xm::Instrument organ(const std::string& name, std::vector<double> drawbars, xm::AutoVibrato vibrato, std::uint32_t seed) {
    ToneSpec t;
    t.drawbars = std::move(drawbars);
    t.harmonics = static_cast<int>(t.drawbars.size());
    t.loop_cycles = 64;
    t.detune = 0.12;
    t.seed = seed;
    return synth::tonal(name, synth::tone_sample(name, t), synth::adsr(1, 8, 56), 0x500, vibrato);
}

xm::Instrument pluck(const std::string& name, double seconds, double damping, double brightness, std::uint32_t seed) {
    return synth::tonal(name, synth::pluck_sample(name, seconds, damping, brightness, seed), synth::adsr(0, 10, 56), 0x400);
}

xm::Instrument bell(const std::string& name, std::vector<double> body, double strike, int length, std::uint32_t seed) {
    return synth::tonal(name, synth::bell_sample(name, body, strike, seed), synth::percussive(length), 0x200);
}

void habits(Arrangement& a, std::vector<std::string> message) {
    a.tail_slide = 1;
    std::vector<std::string> lines = {"", "-- dorrum / zoq --", "hi vintu & qef!"};
    lines.insert(lines.end(), message.begin(), message.end());
    lines.push_back("thanks for listening");
    a.credits(std::move(lines));
}

}  // namespace songs::dorrum
