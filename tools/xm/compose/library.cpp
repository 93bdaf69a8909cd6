/*
 * Turns recipes into instruments. An instrument method picks a synth preset by words in the
 * recipe's name, overwrites some of its fields from the recipe and the artist's style, and hands
 * it to the synth with a take, which says how the sample is stored. The style is only read, so the
 * methods can be called in any order; a song wanting another sample format works on the copy that
 * bank() returns. habits() writes into an arrangement instead.
 */
#include "tools/xm/compose/library.h"

#include "tools/xm/synth/synth.h"

#include <algorithm>

namespace songs {

namespace {

// Matches the word anywhere in the name and minds case. Where a method tests several words in
// turn, the first that matches wins.
bool named(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

}  // namespace

InstrumentLibrary InstrumentLibrary::bank(const SampleBank& bank) const {
    ArtistStyle style = style_;
    style.bank = bank;
    return InstrumentLibrary(std::move(style));
}

synth::Take InstrumentLibrary::take(std::uint32_t seed, int home_note, bool pitched) const {
    synth::Take t;
    t.home_note = home_note;
    t.rate = pitched ? style_.bank.rate : style_.bank.drum_rate;
    t.sixteen_bit = style_.bank.sixteen_bit;
    // An 8-bit sample was recorded near full scale, or its hiss would be heard; a 16-bit one
    // keeps the artist's own habit.
    t.peak = t.sixteen_bit ? style_.peak_base + style_.peak_step * static_cast<double>(seed % 6) : 0.62 + 0.07 * static_cast<double>(seed % 6);
    t.seed = seed;
    return t;
}

xm::Instrument InstrumentLibrary::pad(const PadRecipe& r) const {
    synth::PadSpec p = named(r.name, "choir") ? synth::choir_pad() : synth::warm_pad();
    p.brightness = std::clamp(r.brightness / 10.0 + (r.odd ? 0.1 : 0.0) - 0.1 * (r.tilt - 1), 0.15, 0.95);
    p.detune_cents = 6 + 22 * r.detune;
    p.attack_s = std::clamp(r.attack * 0.02, 0.05, 1.5);
    p.sweep = style_.pad_sweep;
    xm::Instrument ins = synth::pad(r.name, p, take(r.seed, 49));
    ins.panning_envelope = synth::sway(180 + static_cast<int>(r.seed % 7) * 20, 12);
    return ins;
}

// The bowed branch returns early, so decay and sustain matter there alone, while tilt, odd and
// attack_brightness matter only to the other basses.
xm::Instrument InstrumentLibrary::bass(const BassRecipe& r) const {
    const std::string& name = r.name;
    const double brightness = r.brightness, attack_brightness = r.attack_brightness, tilt = r.tilt;
    const bool odd = r.odd;
    const int decay = r.decay, sustain = r.sustain;
    const std::uint32_t seed = r.seed;
    if (named(name, "strings")) {
        // Short bowed notes, a section playing together.
        synth::BowSpec b = synth::section_bow();
        b.attack_s = 0.03;
        b.brightness = std::clamp(brightness / 10.0, 0.3, 0.9);
        b.loop_s = 0.6;  // the notes are short; the loop only carries one held a little longer
        xm::Instrument ins = synth::bowed(name, b, take(seed, 37));
        ins.volume_envelope = synth::adsr(0, decay, sustain);
        return ins;
    }
    const bool plucked = named(name, "upright") || named(name, "round") || named(name, "dub") || named(name, "deep");
    synth::BassSpec b = plucked ? synth::fingered_bass() : named(name, "pulse") || odd ? synth::breathing_synth_bass()
                                                                                      : style_.plain_bass;
    // With the defaults, 4 / 12 = 0.333 plus 0.05 * (6 - 4) / 4 = 0.025 gives 0.358; an attack
    // darker than the body lowers the cutoff instead.
    b.cutoff = std::clamp(brightness / 12.0 + 0.05 * (attack_brightness - brightness) / 4, 0.12, 0.8);
    b.square = odd ? 0.7 : b.square;
    b.drive = std::clamp(b.drive * tilt, 0.1, 0.8);
    return synth::bass(name, b, take(seed, 25));
}

xm::Instrument InstrumentLibrary::lead(const LeadRecipe& r) const {
    const std::string& name = r.name;
    const double brightness = r.brightness, tilt = r.tilt, breath = r.breath;
    const bool odd = r.odd;
    const int attack = r.attack;
    const std::uint32_t seed = r.seed;
    if (named(name, "fiddle") || named(name, "cello")) {
        synth::BowSpec b = synth::fiddle_bow();
        b.bow_noise = std::max(b.bow_noise, breath);
        b.brightness = std::clamp(brightness / 14.0, 0.3, 0.9);
        return synth::bowed(name, b, take(seed, named(name, "cello") ? 37 : 61));
    }
    synth::BlowSpec w = named(name, "flute")      ? synth::flute_blow()
                        : named(name, "recorder") ? synth::recorder_blow()
                        : named(name, "whistle")  ? synth::whistle_blow()
                                                  : synth::lead_blow();
    // Has to name the same words as the choice above: a wind left out here would count as a synth
    // lead and have its model's partials overwritten.
    const bool synthetic = !named(name, "flute") && !named(name, "recorder") && !named(name, "whistle");
    if (synthetic) {
        w.upper = std::clamp(brightness / 40.0 * (odd ? 1.5 : 1.0), 0.04, 0.5);
        // Index 0 stays as the preset has it. Odd nearly silences the second and fourth partials,
        // which makes the hollow sound; otherwise the default tilt of 1.2 gives 0.417, 0.292 and
        // 0.167. Tilt is a divisor, so it must not be 0.
        w.harmonics[1] = odd ? 0.05 : 0.5 / tilt;
        w.harmonics[2] = 0.35 / tilt;
        w.harmonics[3] = odd ? 0.05 : 0.2 / tilt;
    }
    // A synthetic lead keeps the breath of its preset; an acoustic wind's is set by the song.
    w.breath = synthetic ? std::max(w.breath, breath) : r.dry ? breath : std::max(w.breath * 0.5, breath);
    w.attack_s = std::clamp(attack * 0.02, 0.01, 0.3);
    w.vibrato_cents = style_.lead_vibrato_cents;
    // Leads play around the fifth octave: recorded there, they are not stretched up to it.
    xm::Instrument ins = synth::blown(name, w, take(seed, 61));
    if (synthetic) ins.vibrato = r.vibrato;
    return ins;
}

xm::Instrument InstrumentLibrary::organ(const OrganRecipe& r) const {
    const std::vector<double>& drawbars = r.drawbars;
    synth::OrganSpec o = synth::organ_drawbars();
    // Harmonics 1, 2, 3, 4, 5, 6 and 8 are the drawbars 8', 4', 2 2/3', 2', 1 3/5', 1 1/3' and 1'.
    auto at = [&](std::size_t h) { return h <= drawbars.size() ? drawbars[h - 1] : 0.0; };
    // The list is read by harmonic number, so the last drawbar takes entry 8, and entries a short
    // list lacks count as 0. The default {1, 0.5, 0.3} lands in slots 2, 3 and 4; the first two
    // slots stay shut.
    const double bars[9] = {0, 0, at(1), at(2), at(3), at(4), at(5), at(6), at(8)};
    std::copy(std::begin(bars), std::end(bars), std::begin(o.drawbars));
    o.rotor_hz = r.vibrato.depth > 4 ? 6.5 : 0.8;
    o.leakage = r.leakage;
    return synth::organ(r.name, o, take(r.seed, 49));
}

xm::Instrument InstrumentLibrary::pluck(const PluckRecipe& r) const {
    synth::PluckSpec p = named(r.name, "banjo") ? synth::banjo_pluck() : named(r.name, "harp") ? synth::harp_pluck() : synth::guitar_pluck();
    p.seconds = std::clamp(r.seconds * 1.3, 0.4, 1.6);
    p.decay_s = std::clamp(r.seconds * (1.6 - r.damping), 0.3, 2.5);
    p.brightness = std::clamp(r.brightness, 0.2, 1.0);
    return synth::plucked(r.name, p, take(r.seed, 49));
}

xm::Instrument InstrumentLibrary::bell(const BellRecipe& r) const {
    const std::string& name = r.name;
    synth::StrikeSpec s = named(name, "glock")   ? synth::glockenspiel_strike()
                          : named(name, "box")   ? synth::music_box_strike()
                          : named(name, "bell")  ? synth::bell_strike()
                                                 : synth::marimba_strike();
    s.hardness = std::clamp(r.strike, 0.1, 1.0);
    s.seconds = std::clamp(r.length * 0.02, 0.5, 2.4);
    // Taken from the clamped length, so the decay keeps its share: length 50 gives 1.0 s and 0.8
    // s, length 200 stops at 2.4 s and 1.92 s.
    s.decay_s = s.seconds * 0.8;
    return synth::struck(name, s, take(r.seed, 61));
}

synth::DrumKit InstrumentLibrary::kit() const { return synth::drum_kit(style_.kit); }

xm::Instrument InstrumentLibrary::drum(const std::string& name, synth::Drum which, const synth::DrumKit& kit,
                                       std::uint32_t seed) const {
    return synth::drum(name, which, kit, take(seed, 49, false));
}

xm::Instrument InstrumentLibrary::drum(const std::string& name, synth::Drum which, std::uint32_t seed) const {
    // Each song tunes the kit's length a little.
    synth::KitSpec kit = style_.kit;
    // Changes a copy, so the style's own kit stays as it is. Seed 7 leaves 2, a factor of 0.97;
    // the range is 0.85 to 1.09.
    kit.length *= 0.85 + 0.06 * static_cast<double>(seed % 5);
    return drum(name, which, synth::drum_kit(kit), seed);
}

// Call this before tune(), which reads the arrangement's tail_slide while it writes its notes.
void InstrumentLibrary::habits(Arrangement& a, std::vector<std::string> message) const {
    a.tail_slide = style_.tail_slide;
    std::vector<std::string> lines = style_.signature;
    lines.insert(lines.end(), message.begin(), message.end());
    lines.insert(lines.end(), style_.sign_off.begin(), style_.sign_off.end());
    a.credits(std::move(lines));
}

}  // namespace songs
