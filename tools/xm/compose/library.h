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

// How one song's samples are stored: the rate and depth its musician sampled them at. An Amiga
// musician's samples are 8-bit at a low rate (8363 Hz plays at C-2 on the Amiga, 16726 Hz an
// octave up); a PC musician's of the FastTracker 2 days 16-bit at 22 or 44 kHz.
struct SampleBank {
    int rate = 22050;  // of the pitched samples
    int drum_rate = 22050;  // of the drums and other unpitched sounds
    bool sixteen_bit = false;
};

// What sets one artist's instruments and habits apart.
struct ArtistStyle {
    // Samples are stored as the bank says (the artist's usual one, unless a song picks its own),
    // each at a peak of its own: in 16 bits peak_base plus peak_step times the seed modulo 6, in
    // 8 bits nearer full scale (0.62 to 0.97).
    SampleBank bank;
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

// Recipes of the library's instruments, field by field. The name picks the model where it names
// one ("choir", "fiddle", "flute", "banjo", "glockenspiel"...); the seed gives the song its own
// take of the sound (and of the stored peak).
//
// A pad: an ensemble of detuned voices whose colour moves across its loop.
struct PadRecipe {
    std::string name;
    double brightness = 5;  // 0 dark .. 10 bright
    double tilt = 1;  // above 1 the upper partials lean down further
    double detune = 0.3;  // 0 .. 1: the voices' spread, 6 to 28 cents
    int attack = 15;  // in fiftieths of a second
    std::uint32_t seed = 1;
    bool odd = false;  // a hollow, brighter colour
};
// A bass: plucked ("upright", "round", "dub", "deep"), bowed ("strings"), a breathing synth
// ("pulse", or odd) or the artist's own plain bass.
struct BassRecipe {
    std::string name;
    double brightness = 4;  // where the filter sits: 0 closed .. 10 open
    double attack_brightness = 6;  // above brightness, the note plucks open brighter
    double tilt = 1;  // drive of the synth
    bool odd = false;  // square-ish and breathing
    int decay = 12;  // a bowed bass's envelope: ticks to fall to sustain (0..64)
    int sustain = 40;
    std::uint32_t seed = 1;
};
// A lead: blown ("flute", "recorder", "whistle", else a synth lead) or bowed ("fiddle", "cello").
struct LeadRecipe {
    std::string name;
    double brightness = 6;  // the upper partials of a synth lead, the bow's place on a string
    double tilt = 1.2;  // above 1 the second to fourth partials lean down further
    bool odd = false;  // hollow, square-like
    double breath = 0.2;  // breath noise (or bow noise)
    int attack = 3;  // in fiftieths of a second
    xm::AutoVibrato vibrato{};  // a synth lead's own auto-vibrato
    std::uint32_t seed = 1;
    // An acoustic wind keeps at least half its model's breath unless dry: then breath alone
    // sets it, for a player close to the tone whose air hardly sounds.
    bool dry = false;
};
// A tonewheel organ.
struct OrganRecipe {
    std::string name;
    // Levels of harmonics 1..6 and 8 (the drawbars 8', 4', 2 2/3', 2', 1 3/5', 1 1/3' and 1').
    std::vector<double> drawbars = {1, 0.5, 0.3};
    xm::AutoVibrato vibrato{};  // a depth over 4 turns the rotating speaker fast
    double leakage = 0.1;  // tonewheel leakage and amplifier hiss; near 0 for pipes and reeds
    std::uint32_t seed = 1;
};
// A plucked string: "banjo", "harp", else a guitar.
struct PluckRecipe {
    std::string name;
    double seconds = 1;  // how long it rings
    double damping = 0.4;  // 0 .. 1: higher dies faster
    double brightness = 0.7;  // 0.2 .. 1
    std::uint32_t seed = 1;
};
// A struck bar or bell: "glockenspiel", "box" (a music box), "bell", else a marimba.
struct BellRecipe {
    std::string name;
    double strike = 0.5;  // the mallet's hardness, 0.1 soft .. 1 hard
    int length = 50;  // in fiftieths of a second, 25 .. 120
    std::uint32_t seed = 1;
};

class InstrumentLibrary {
public:
    explicit InstrumentLibrary(ArtistStyle style) : style_(std::move(style)) {}

    // The same library storing its samples as bank says: a song's own sound bank.
    InstrumentLibrary bank(const SampleBank& bank) const;
    // How a sample of this library is stored, recorded at home_note: the bank's rate and depth
    // for a pitched sound, its drum rate for an unpitched one.
    synth::Take take(std::uint32_t seed, int home_note, bool pitched = true) const;

    xm::Instrument pad(const PadRecipe& r) const;
    xm::Instrument bass(const BassRecipe& r) const;
    xm::Instrument lead(const LeadRecipe& r) const;
    xm::Instrument organ(const OrganRecipe& r) const;
    xm::Instrument pluck(const PluckRecipe& r) const;
    xm::Instrument bell(const BellRecipe& r) const;

    // The artist's own kit, drum by drum: a song starts from it and draws its own.
    synth::DrumKit kit() const;
    // A drum of a song's kit, stored as the artist stores samples.
    xm::Instrument drum(const std::string& name, synth::Drum which, const synth::DrumKit& kit, std::uint32_t seed) const;
    // A drum of the artist's own kit; the seed gives each song its own take of it.
    xm::Instrument drum(const std::string& name, synth::Drum which, std::uint32_t seed) const;

    // The artist's habits: the tail slide on long lead notes, and the spare instrument slots
    // carrying the signature, the song's message and the sign-off.
    void habits(Arrangement& a, std::vector<std::string> message = {}) const;

private:
    ArtistStyle style_;
};

}  // namespace songs

#endif
