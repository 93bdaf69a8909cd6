// An artist's instrument library: the recipes both artists build their instruments from, each
// shaped by the song's arguments, and by the artist's own style (how they store samples, their
// kit, their pads and basses, their vibrato) and their habits in the effect column and the
// instrument list.
#ifndef ZOQ_TOOLS_XM_COMPOSE_LIBRARY_H
#define ZOQ_TOOLS_XM_COMPOSE_LIBRARY_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songs {

// What sets one artist's instruments and habits apart.
struct ArtistStyle {
    // Samples are stored at 22 kHz in 8 bits, each at a peak of its own: peak_base plus
    // peak_step times the seed modulo 6.
    double peak_base = 0.48;
    double peak_step = 0.09;
    double pad_sweep = 0.45;  // how far a pad's filter travels across its loop
    synth::BassSpec plain_bass;  // the bass that is neither plucked nor a pulse
    double lead_vibrato_cents = 9;  // the natural vibrato of a blown lead
    synth::KitSpec kit;
    int tail_slide = 2;  // Arrangement::tail_slide
    // The spare instrument slots: the signature and greetings, the song's message, a sign-off.
    std::vector<std::string> signature;
    std::vector<std::string> sign_off;
};

class InstrumentLibrary {
public:
    explicit InstrumentLibrary(ArtistStyle style) : style_(std::move(style)) {}

    xm::Instrument pad(const std::string& name, double brightness, double tilt, double detune, int attack,
                       std::uint32_t seed, bool odd = false) const;
    xm::Instrument bass(const std::string& name, double brightness, double attack_brightness, double tilt, bool odd,
                        int decay, int sustain, std::uint32_t seed) const;
    xm::Instrument lead(const std::string& name, double brightness, double tilt, bool odd, double breath, int attack,
                        xm::AutoVibrato vibrato, std::uint32_t seed) const;
    xm::Instrument organ(const std::string& name, std::vector<double> drawbars, xm::AutoVibrato vibrato,
                         std::uint32_t seed) const;
    xm::Instrument pluck(const std::string& name, double seconds, double damping, double brightness,
                         std::uint32_t seed) const;
    xm::Instrument bell(const std::string& name, std::vector<double> body, double strike, int length,
                        std::uint32_t seed) const;
    // A drum of the artist's own kit; the seed gives each song its own take of it.
    xm::Instrument drum(const std::string& name, synth::Drum which, std::uint32_t seed) const;

    // The artist's habits: the tail slide on long lead notes, and the spare instrument slots
    // carrying the signature, the song's message and the sign-off.
    void habits(Arrangement& a, std::vector<std::string> message = {}) const;

private:
    ArtistStyle style_;
    synth::Take take(std::uint32_t seed, int home_note) const;
};

}  // namespace songs

#endif
