// Instrument models: sounds made by small physical and spectral models rather than fixed waves,
// with the noise and movement of the real thing (pick and bow noise, breath, hammer, beating
// partials, ensembles that drift). Each model takes a spec of its own (start from one of the
// named presets and change what an artist wants different) and a Take that says how the sample
// is stored; the same spec and seed always give the same bytes.
//
// Looped sounds hold a long loop that keeps moving (vibrato, jitter, filter and formant motion,
// noise), cut where the wave meets itself and crossfaded, so it plays on without a click.
// Struck and plucked sounds play through once and decay.
#ifndef ZOQ_TOOLS_XM_SYNTH_MODELS_H
#define ZOQ_TOOLS_XM_SYNTH_MODELS_H

#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace synth {

// How a model's sample is recorded and stored. home_note is the cell note the sample is made at
// (49 = middle C; record near where the part plays: played far from it, a sample sounds
// stretched). rate is frames per second; 8-bit samples are half the bytes and carry a little
// hiss, as most samples in real modules do. peak is the sample's peak as a share of full scale.
// A second of sound costs rate frames: 22 KB at 22050 Hz in 8 bits, twice that in 16.
struct Take {
    int home_note = 49;
    int rate = 22050;
    bool sixteen_bit = false;
    double peak = 0.9;
    std::uint32_t seed = 1;
};

// --- Plucked strings: an extended Karplus-Strong string (a delay line with a loss filter) ---

struct PluckSpec {
    double seconds = 1.2;  // length of the sample; the string has faded well before its end
    double decay_s = 1.4;  // time for the fundamental to fall by 60 dB
    double brightness = 0.7;  // 0 dark .. 1 bright: how fast the high partials die against the low
    double pick_position = 0.18;  // share of the string from the bridge: low is thin and nasal
    double pick_noise = 0.25;  // the pick or nail scraping the string in the first milliseconds
    double pick_hardness = 0.6;  // 0 a soft finger .. 1 a hard plectrum (brightness of the excitation)
    double body = 0.5;  // how much of the sound passes through the resonating body
    double body_hz = 110;  // the body's lowest resonance; two more sit above it
    double twang = 0;  // 0 .. 1: a membrane head's bright, nasal ring (banjo)
    double stretch = 0;  // 0 .. 1: stiffness that sharpens the upper partials (harp, piano wire)
};
// A steel-string guitar: a mid pick, a warm wooden body, about a second of ring.
PluckSpec guitar_pluck();
// A banjo: near the bridge, hard pick, a bright membrane twang, fast decay.
PluckSpec banjo_pluck();
// A harp: plucked by a finger mid-string, soft, long ring, little body.
PluckSpec harp_pluck();
// The plucked string, unlooped, with a volume envelope that lets it ring and a short release.
xm::Instrument plucked(const std::string& name, const PluckSpec& spec, const Take& take);

// --- Bowed strings: a sawtooth-like bowed wave with bow noise, through a violin body ---

struct BowSpec {
    int players = 1;  // 1 a solo fiddle; 3..8 a section, each player with their own pitch and vibrato
    double detune_cents = 0;  // spread of the players' tuning
    double vibrato_cents = 18;  // depth of the slow natural vibrato
    double vibrato_hz = 5.2;  // its rate; each player drifts around it
    double jitter_cents = 5;  // slow random wander of the pitch
    double bow_noise = 0.22;  // rosin and hair: noise pulsed with the string's motion
    double attack_s = 0.09;  // the bow biting in: scratchy, a little flat, then speaking
    double brightness = 0.6;  // 0 dark (sul tasto) .. 1 bright (near the bridge)
    double loop_s = 1.3;  // length of the moving loop
};
// A folk fiddle: one player, bow noise, a quick bite and natural vibrato.
BowSpec fiddle_bow();
// A string section: six players spread in pitch and vibrato, soft attack, less noise.
BowSpec section_bow();
// The bowed string, looped over loop_s; a section's players drift against each other.
xm::Instrument bowed(const std::string& name, const BowSpec& spec, const Take& take);

// --- Winds: a breathy tone and noise-excited resonances ---

struct BlowSpec {
    double harmonics[4] = {1, 0.3, 0.12, 0.05};  // levels of partials 1..4; above them a soft roll-off
    double upper = 0.08;  // level of the soft roll-off of partials 5 and up (reedy when high)
    double breath = 0.3;  // breath noise, partly shaped by the bore's resonances
    double chiff = 0.5;  // the noise burst and overblown second partial of the attack
    double attack_s = 0.06;
    double vibrato_cents = 8;
    double vibrato_hz = 4.8;
    double jitter_cents = 4;
    double wander = 0.12;  // slow swell and ease of the level (the player's breath)
    double loop_s = 1.3;
    // A synth lead's second oscillator: its level against the first, and how far it is tuned
    // off; it drifts on its own, so the two beat and the tone keeps moving while it is held.
    double chorus = 0;
    double chorus_cents = 9;
    double colour = 0.25;  // how far the upper partials swell and ease (a filter drifting)
};
// A recorder: pure and woody, a clear chiff, little vibrato.
BlowSpec recorder_blow();
// A flute: airy, more breath, a slow vibrato.
BlowSpec flute_blow();
// A tin whistle: nearly a sine, lots of breath, a quick chirp into the note.
BlowSpec whistle_blow();
// A blown synth lead: a reedy, square-ish tone with breath under it, two oscillators beating.
BlowSpec lead_blow();
// The wind, looped over loop_s with its breath and vibrato running on.
xm::Instrument blown(const std::string& name, const BlowSpec& spec, const Take& take);

// --- Keys ---

struct EpianoSpec {
    double hardness = 0.5;  // how hard the hammer hits: brighter bark, more thump
    double tine = 0.35;  // the bright metallic ping of the tine
    double bell = 0.3;  // the ringing FM upper partials in the first half second
    double beat_hz = 0.7;  // the two sides of the tine beating against each other
    double tremolo = 0.25;  // depth of the amplifier's tremolo in the held loop
    double tremolo_hz = 4.5;
    double decay_s = 2.5;  // the held note's fall (by 60 dB), as the volume envelope
    double loop_s = 1.1;
};
// A tine electric piano: a felt hammer's thump and a bright bark, a ping of the tine, then a
// round tone whose two sides beat, with the amplifier's tremolo; it dies away as the envelope says.
EpianoSpec epiano_tines();
xm::Instrument epiano(const std::string& name, const EpianoSpec& spec, const Take& take);

struct OrganSpec {
    double drawbars[9] = {0.8, 0.6, 0.8, 0.5, 0.2, 0.3, 0, 0, 0.15};  // 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1'
    double click = 0.4;  // key click at the start
    double leakage = 0.1;  // faint other tonewheels, hum and the amplifier's hiss
    double rotor_hz = 0.8;  // the rotating speaker: 0.8 slow (chorale), 6.5 fast (tremolo)
    double rotor_depth = 0.8;
    double drive = 0.3;  // overdrive of the amplifier
    double loop_s = 1.25;
};
// A tonewheel organ: drawbars that beat slowly, a key click, faint leakage and hiss, through a
// rotating speaker (slow by default); sustains while the key is held.
OrganSpec organ_drawbars();
xm::Instrument organ(const std::string& name, const OrganSpec& spec, const Take& take);

// --- Bells and mallets: modes of a struck bar, tube or bell, each a detuned pair that beats ---

struct StrikeSpec {
    double ratios[6] = {1, 2.76, 5.40, 8.93, 0, 0};  // the modes over the fundamental (0 ends the list)
    double levels[6] = {1, 0.4, 0.2, 0.1, 0, 0};
    double decay_s = 1.2;  // of the fundamental; higher modes die faster
    double beat_hz = 0.9;  // each mode's pair beats this fast
    double hardness = 0.5;  // the mallet: 0 soft yarn .. 1 hard metal (a brighter, clickier strike)
    double seconds = 1.6;
    double rattle = 0.02;  // a faint noise that rings on with the note: the mechanism, the frame
};
// A glockenspiel: hard mallet on a steel bar, bright, rings about a second.
StrikeSpec glockenspiel_strike();
// A music box: a plucked steel tooth, tiny and sparkling, quick decay.
StrikeSpec music_box_strike();
// A marimba: a soft mallet on a tuned wooden bar over a tube, warm, short.
StrikeSpec marimba_strike();
// A bell (tubular or church): a hum below, a minor third in it, long shimmering beating.
StrikeSpec bell_strike();
// The struck bar or bell, unlooped; the sample itself rings and dies.
xm::Instrument struck(const std::string& name, const StrikeSpec& spec, const Take& take);

// --- Pads and choirs: detuned ensembles whose colour moves across a long loop ---

struct PadSpec {
    int voices = 5;  // detuned copies, each drifting on its own
    double detune_cents = 14;  // their spread
    double brightness = 0.5;  // 0 dark .. 1 bright
    double sweep = 0.5;  // how far the filter (or the vowel) travels across the loop
    double choir = 0;  // 0 a synth pad .. 1 voices singing vowels (formants, breath)
    double breath = 0.25;  // air in it
    double attack_s = 0.35;
    double loop_s = 1.9;
};
// A warm analogue string pad.
PadSpec warm_pad();
// An airy choir singing "aah" that drifts towards "ooh" and back.
PadSpec choir_pad();
// The ensemble, looped over loop_s with its filter (or vowel) out and back once per loop.
xm::Instrument pad(const std::string& name, const PadSpec& spec, const Take& take);

// --- Basses ---

struct BassSpec {
    bool synth = false;  // false: a picked or fingered string; true: oscillators through a filter
    // The string.
    double pluck_noise = 0.3;  // finger or pick on the string, and fret buzz
    double pick_position = 0.15;
    double decay_s = 2.2;
    double seconds = 1.1;
    // The synth.
    double cutoff = 0.35;  // 0 .. 1: where the filter sits
    double resonance = 0.4;
    double breathe = 0.4;  // how far the cutoff swings and back across the loop
    double detune_cents = 8;  // two oscillators against each other
    double square = 0.3;  // 0 saw .. 1 square
    double drive = 0.3;
    double loop_s = 0.9;
};
// A fingered electric bass: a soft thump and a round, slowly fading string.
BassSpec fingered_bass();
// A picked bass: near the bridge, a hard click, brighter and shorter.
BassSpec picked_bass();
// A synth bass: saw and square against each other, a filter that plucks open and then breathes.
BassSpec breathing_synth_bass();
// Record a bass at its register (e.g. home_note 25 at rate 11025): the string plays through once
// and fades; the synth bass loops.
xm::Instrument bass(const std::string& name, const BassSpec& spec, const Take& take);

// --- A drum kit from a few parameters, so each artist's kit has a character of its own ---

struct KitSpec {
    double dirt = 0.3;  // 0 clean .. 1 crunchy: the drive of the desk it was recorded through
    double depth = 0.5;  // 0 small and tight .. 1 deep and big
    double length = 1;  // scales every decay
    double brightness = 0.6;
    double room = 0.2;  // a short room ring after each hit
    bool machine = false;  // a drum machine's circuits rather than a kit of drums
};
// Short, tight and driven drums, almost no room.
KitSpec dry_crunchy_kit();
// Deep, round, long drums, clean, in a small room.
KitSpec deep_soft_kit();

enum class Drum {
    Kick,
    Snare,
    Rim,
    Clap,
    ClosedHat,
    OpenHat,
    Shaker,
    LowTom,
    HighTom,
    Crash,
};
// A kit drawn drum by drum, so that every song plays drums of its own.
//
// How a kick is made, as the instruments that were sampled for it make it.
enum class KickCircuit {
    Swept,  // an oscillator swept down from start_hz (a 909): a punchy body and a noise click
    BridgedT,  // a resonator rung by the trigger's pulse (an 808): a clean boom, long and low
    Membrane,  // a felt beater on a drum head: its modes, the beater's thump, the shell
};
// A kick: a body whose pitch drops from start_hz to end_hz, and the beater's click.
struct KickDrum {
    double start_hz = 150;
    double end_hz = 51;
    double drop_s = 0.035;  // time constant of the drop: short is a tight thud, long a boom
    double decay_s = 0.24;  // of the body
    double click = 0.4;  // level of the beater's click
    double click_hz = 3000;  // its colour
    KickCircuit circuit = KickCircuit::Swept;
};
// How a snare is made: a drum with its heads and wires, or a machine's oscillators and noise.
enum class SnareCircuit {
    Drum,  // the batter head's modes, and wires under the bottom head that buzz as it moves
    Machine,  // two oscillators dropping a little into their notes and a burst of "snappy" noise (a 909)
};
// A snare (or a rim shot): a tuned shell of two modes and a tail of wires, noise shaped by a band
// filter (never flat white), and the stick's crack.
struct SnareDrum {
    double body_hz = 200;  // the shell's note
    double body_overtone = 1.59;  // its second mode, over body_hz
    double body_decay_s = 0.06;
    double body_level = 0.8;
    double tail_hz = 4000;  // centre of the wires' band of noise: low is dark and papery, high hissing
    double tail_width = 0.6;  // the band's Q: low wide, high narrow and ringing
    double tail_decay_s = 0.15;
    double tail_level = 1.6;
    double crack = 0.35;  // the stick's bright click at the start (noise above 5 kHz)
    SnareCircuit circuit = SnareCircuit::Drum;
};
// A clap: a flam of short bursts of band-filtered noise (hands), a tail, and an optional tuned
// body under it.
struct ClapDrum {
    int claps = 4;
    double gap_s = 0.007;  // between bursts, plus up to gap_jitter_s at random
    double gap_jitter_s = 0.006;
    double hands_hz = 1600;  // centre of the hands' band
    double hands_width = 1.4;  // its Q
    double tail_s = 0.14;
    double body_hz = 0;  // 0: no body
    double body_decay_s = 0.03;
    double body_level = 0.5;
};
// Where a hat's or cymbal's metal comes from.
enum class MetalSource {
    Noise,  // noise through six resonances
    Squares,  // six square oscillators at odd, unrelated pitches through band-passes (an 808)
    Plate,  // a struck bronze plate: many inharmonic partials, the highest dying first
};
// Hats and cymbals: metal resonances, and a sizzle above them.
struct MetalDrum {
    double decay_s = 0.03;
    double pitch = 1;  // scales the resonances (3.1 to 9.8 kHz at 1)
    double ring = 4;  // the resonances' Q: higher is more metallic
    double metal = 0.9;  // level of the resonances
    double sizzle = 0.5;  // level of the noise above sizzle_hz
    double sizzle_hz = 8000;
    MetalSource source = MetalSource::Noise;
};
// A tom: a sine that bends down into its note, a second mode, and the stick.
struct TomDrum {
    double hz = 120;
    double bend = 0.35;  // how far above its note it starts (a share)
    double decay_s = 0.2;
    double stick_hz = 2300;
};
// A shaker: a swell of grains and the stop.
struct ShakerDrum {
    double length_s = 0.11;
    double beads_hz = 6500;
};
struct DrumKit {
    KickDrum kick;
    SnareDrum snare;
    SnareDrum rim{.body_hz = 600, .body_decay_s = 0.008, .body_level = 1.2, .tail_decay_s = 0.012, .tail_level = 0.4};
    ClapDrum clap;
    MetalDrum closed_hat;
    MetalDrum open_hat{.decay_s = 0.22};
    MetalDrum crash{.decay_s = 0.8, .pitch = 0.8};
    TomDrum low_tom{.hz = 95};
    TomDrum high_tom{.hz = 160};
    ShakerDrum shaker;
    double dirt = 0.3;  // 0 clean .. 1 crunchy: the drive of the desk it was recorded through
    double room = 0.2;  // a short room ring after each hit
};
// The kit a few parameters describe, drum by drum.
DrumKit drum_kit(const KitSpec& kit);

// One drum of the kit: unlooped, with a percussive envelope left to the sample itself. It is
// rendered at 44.1 kHz (or the take's rate, if higher) and stored at the take's rate, as a drum
// recorded and then sampled down; it ends where it has died away by 48 dB.
xm::Instrument drum(const std::string& name, Drum which, const DrumKit& kit, const Take& take);
xm::Instrument drum(const std::string& name, Drum which, const KitSpec& kit, const Take& take);

// --- Several takes in one instrument ---

// One instrument of several samples of the same model, each recorded at one of home_notes (up to
// 16) with base's other settings, every note played by the sample recorded nearest to it: a
// part that spans octaves keeps its colour and its decay. Envelopes and fadeout are the first
// take's. Costs the sum of the samples.
xm::Instrument multisampled(const std::string& name, const std::function<xm::Instrument(const Take&)>& model,
                            const Take& base, const std::vector<int>& home_notes);

}  // namespace synth

#endif
