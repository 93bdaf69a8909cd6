// The accompanying parts: drums, bass, chords and broken chords.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace songs {

using namespace notation;

// Turns short text patterns into cells for drums, bass, held chords, broken chords and
// single-channel chords. Each writer walks its rows, picks a pattern character by the row modulo
// the pattern length, and writes a note, a key-off or nothing. The pitched parts ask for the chord
// at each row, so one pattern follows the harmony by itself; the bass also looks ahead through
// next_root, and pads choose their spacing through voice. Writers replace what a cell held
// wherever they strike, so the order of calls on one channel matters.
void Arrangement::write_drums(int first_row, int rows, int channel, int instrument, std::string_view pattern,
                              int second, int note) {
    require_pattern(pattern);
    const int speed = plan_.speed;
    for (int r = 0; r < rows; ++r) {
        const char c = pattern[r % pattern.size()];
        // A rest leaves the cell alone, so a second pattern can be laid over the first on the same
        // channel.
        if (c == '.') continue;
        xm::Cell& cell = this->cell(first_row + r, channel);
        const int ins = (c == 'o' || c == 'O') ? second : instrument;
        const int v = volume_of(ins);
        cell = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(ins), 0, 0, 0};
        switch (c) {
            // For an instrument volume of 48 the accent gives 60, 'h' gives 32 and 'g' gives 19.
            // Accents on loud instruments stop at 64, the limit in volume_byte.
            case 'X': case 'O': cell.volume = volume_byte(v * 5 / 4); break;
            case 'h': cell.volume = volume_byte(v * 2 / 3); break;
            case 'g': cell.volume = volume_byte(v * 2 / 5); break;
            // At speed 6, 'f' delays the hit by 2 ticks and 's' by 3, while 'r' strikes it again
            // every 3 ticks. The lower limit of 1 keeps the effect working at very low speeds,
            // where the division gives 0.
            case 'f': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0xD0 + std::max(1, speed / 3)); break;
            case 's': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0xD0 + std::max(1, speed / 2)); break;
            case 'r': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0x90 + std::max(1, speed / 2)); break;
            case 'c': cell.effect = xm::fx::kExtended; cell.param = 0xC2; break;
            case 'p': cell.effect = xm::fx::kSampleOffset; cell.param = 0x03; break;
            default: break;
        }
    }
}

void Arrangement::drums(const Section& s, int channel, int instrument, std::string_view pattern, int second, int note) {
    write_drums(row_of(s), s.bars * rows_per_bar(), channel, instrument, pattern, second, note);
    // A one-bar groove would repeat unchanged; every fourth bar leads into the next phrase with a
    // ghost note on its last sixteenth.
    if (static_cast<int>(pattern.size()) != rows_per_bar() || pattern.back() != '.') return;
    // The section's last bar is left out: 8 bars get a ghost in the fourth only, 16 bars in the
    // fourth, eighth and twelfth.
    for (int b = 3; b < s.bars - 1; b += 4)
        write_drums(row_of(s, b) + rows_per_bar() - 1, 1, channel, instrument, "g", second, note);
}

// Clears the section's last bar before writing, so no hit of the groove shows through the fill's
// rests. Call it after drums, whose hits would otherwise overwrite the fill.
void Arrangement::fill(const Section& s, int channel, int instrument, std::string_view pattern, int second, int note) {
    const int first = row_of(s, s.bars - 1);
    for (int r = 0; r < rows_per_bar(); ++r) cell(first + r, channel) = {};
    write_drums(first, rows_per_bar(), channel, instrument, pattern, second, note);
}

// Looks forward in half bars, starting after the given row, and stops at a changed chord or at the
// next bar line, whichever comes first. With 16 rows to a bar, row 3 checks row 8 and then settles
// for row 16. Past the last bar it takes the chord at the restart bar, so the line leads into the
// loop.
int Arrangement::next_root(int row) const {
    const int half = rows_per_bar() / 2;
    const Chord here = chord_of(row);
    for (int r = (row / half + 1) * half; r < bars() * rows_per_bar(); r += half)
        if (!(chord_of(r) == here) || r % rows_per_bar() == 0) return chord_at(r)[0];
    return chord_at(restart_bar_ * rows_per_bar())[0];
}

void Arrangement::bass(const Section& s, int channel, int instrument, std::string_view pattern, int octave) {
    require_pattern(pattern);
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    // Roots within a fourth or fifth of the tonic, so the line moves by small steps.
    auto wrapped = [&](int semis) {
        // The result lies between -5 and 6: a root 7 semitones up becomes 5 down.
        semis = floor_mod(semis, 12);
        return semis > 6 ? semis - 12 : semis;
    };
    const std::array<int, 7> scale = scale_of(plan_.mode);
    auto in_scale = [&](int semis) { return std::find(scale.begin(), scale.end(), floor_mod(semis, 12)) != scale.end(); };
    bool falling = false;
    for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        const char c = pattern[r % pattern.size()];
        xm::Cell& cell = this->cell(row, channel);
        if (c == '.') {
            // After a 'D' the note keeps sliding down through the rests that follow, until any
            // other character ends the fall.
            if (falling) {
                cell.effect = xm::fx::kPortaDown;
                cell.param = 0x01;
            }
            continue;
        }
        falling = false;
        if (c == '-') {
            cell = {xm::kKeyOff, 0, 0, 0, 0};
            continue;
        }
        const std::vector<int> tones = chord_at(row);
        const int root = wrapped(tones[0]);
        const int next = wrapped(next_root(row));
        int semis = root;
        switch (c) {
            case 'O': semis = root + 12; break;
            // Intervals are measured from tones[0] and added to the wrapped root, so the chord
            // keeps its shape wherever the root was moved.
            case 'F': semis = root + tones[2] - tones[0]; break;
            case 'T': semis = root + tones[1] - tones[0]; break;
            // A triad has no seventh of its own, so one is taken from the scale. The octave off
            // puts it just under the root: with tones 0, 4, 7, 10 it lands at -2.
            case 'V': semis = root + (tones.size() > 3 ? tones[3] : scale_semitones(degree_at(row) + 6)) - tones[0] - 12; break;
            case 'A': {
                // A scale step beside the next root, on the side the line comes from.
                const int side = next > root ? -1 : 1;
                // In a major key, going from root 0 to 5 gives 4, approached from below. Going
                // from 0 to -5 tries -4, which is outside the scale, and settles on -3. Equal
                // roots are approached from above.
                int step = next + side;
                while (!in_scale(step)) step += side;
                semis = step;
                break;
            }
            case 'C': semis = next - 1; break;
            default: break;
        }
        cell = {static_cast<std::uint8_t>(note_for(semis, octave)), static_cast<std::uint8_t>(instrument), 0, 0, 0};
        if (c == 'x') cell.volume = volume_byte(volume_of(instrument) * 2 / 5);
        if (c == 'D') falling = true;
    }
}

// Tries every inversion in every octave of the range and keeps the cheapest, so chords change with
// little movement. After 43, 48, 52 with the centre at 48, an F major chord becomes 45, 48, 53:
// the voices move 2 + 0 + 1 = 3, against 9 for 41, 45, 48. Ties go to the candidate tried first.
// It needs at least two tones, as the cost reads candidate[1].
std::vector<int> Arrangement::voice(std::vector<int> tones, int octave, const std::vector<int>& previous) const {
    if (tones.size() > 3) tones.erase(tones.begin());  // third, fifth, seventh: the root is the bass's
    const int centre = 12 * octave;  // the middle voice near the tonic, under the melody
    std::vector<int> best;
    int best_cost = 1 << 30;
    for (std::size_t inversion = 0; inversion < tones.size(); ++inversion) {
        std::vector<int> v;
        for (std::size_t k = 0; k < tones.size(); ++k) {
            int t = tones[(inversion + k) % tones.size()] % 12;
            while (!v.empty() && t <= v.back()) t += 12;
            v.push_back(t);
        }
        for (int shift = -24; shift <= 96; shift += 12) {
            std::vector<int> candidate = v;
            for (int& t : candidate) t += shift;
            int cost = 0;
            // With no earlier chord, or one of another size, there are no voices to pair up, so
            // only the distance from the centre counts.
            if (previous.size() == candidate.size()) {
                for (std::size_t k = 0; k < candidate.size(); ++k) cost += std::abs(candidate[k] - previous[k]);
                cost += std::abs(candidate[1] - centre) / 2;  // and do not wander off
            } else {
                cost = std::abs(candidate[1] - centre);
            }
            if (cost < best_cost) {
                best_cost = cost;
                best = candidate;
            }
        }
    }
    return best;
}

void Arrangement::pads(const Section& s, const std::vector<int>& channels, int instrument, int octave,
                       std::string_view pattern) {
    require_pattern(pattern);
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    std::vector<int> sounding;
    Chord sounding_chord;
    std::vector<int> last_voicing;  // the chord voiced last, even one released since
    for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        char c = pattern[r % pattern.size()];
        const Chord chord = chord_of(row);
        // Nothing sounds yet on the first row, and a rest there would leave the pad silent until
        // the next 'x'.
        if (r == 0 && c == '.') c = 'x';
        if (c == '-') {
            for (int ch : channels) cell(row, ch) = {xm::kKeyOff, 0, 0, 0, 0};
            // last_voicing is kept, so the chord after a silence still moves smoothly from the one
            // before it. With sounding empty, rests stay silent even if the chord changes.
            sounding.clear();
            continue;
        }
        const bool strike = c == 'x';
        if (!strike && (sounding.empty() || chord == sounding_chord)) continue;
        std::vector<int> tones = tones_of(chord);
        if (tones.size() > 3) tones.erase(tones.begin());  // third, fifth, seventh: the root is the bass's
        const std::vector<int> voicing = voice(tones, octave, last_voicing);
        last_voicing = voicing;
        for (std::size_t k = 0; k < channels.size() && k < voicing.size(); ++k) {
            // When the chord changes under a held pad, voices whose pitch stays the same ring on
            // and only the moving ones are struck.
            if (!strike && sounding.size() > k && sounding[k] == voicing[k]) continue;
            xm::Cell& cl = cell(row, channels[k]);
            // voice has already counted the octave in, hence the 0 here.
            cl.note = static_cast<std::uint8_t>(note_for(voicing[k], 0));
            cl.instrument = static_cast<std::uint8_t>(instrument);
        }
        sounding = voicing;
        sounding_chord = chord;
    }
}

void Arrangement::arpeggio(const Section& s, int channel, int instrument, int octave, std::string_view pattern) {
    require_pattern(pattern);
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        const char c = pattern[r % pattern.size()];
        xm::Cell& cl = cell(row, channel);
        if (c == '.') continue;
        if (c == '-') {
            cl = {xm::kKeyOff, 0, 0, 0, 0};
            continue;
        }
        const std::vector<int> tones = chord_at(row);
        const int index = c - '0';
        const int n = static_cast<int>(tones.size());
        // Digits past the chord's last tone go on an octave higher: with tones 7, 11, 14, digit 2
        // gives 14 and digit 3 gives 19. The last term restores the octave that % 12 removed from
        // a tone of 12 or more.
        const int semis = tones[index % n] % 12 + 12 * (index / n) + (tones[index % n] >= 12 ? 12 : 0);
        cl = {static_cast<std::uint8_t>(note_for(semis, octave)), static_cast<std::uint8_t>(instrument), 0, 0, 0};
    }
}

void Arrangement::chip_chord(const Section& s, int channel, int instrument, int octave, std::string_view pattern) {
    require_pattern(pattern);
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    bool sounding = false;
    Chord sounding_chord;
    for (int r = 0; r < rows; ++r) {
        const int row = first + r;
        const char c = pattern[r % pattern.size()];
        xm::Cell& cl = cell(row, channel);
        if (c == '-') {
            cl = {xm::kKeyOff, 0, 0, 0, 0};
            sounding = false;
            continue;
        }
        const Chord chord = chord_of(row);
        if (c == '.' && !sounding) continue;
        const std::vector<int> tones = tones_of(chord);
        const int third = tones[1] - tones[0], fifth = tones[2] - tones[0];
        // A chord change strikes the new root even on a rest, because the arpeggio offsets below
        // are relative to the sounding note.
        if (c == 'x' || !sounding || !(chord == sounding_chord)) {
            cl.note = static_cast<std::uint8_t>(note_for(tones[0] % 12, octave));
            cl.instrument = static_cast<std::uint8_t>(instrument);
            sounding = true;
            sounding_chord = chord;
        }
        cl.effect = xm::fx::kArpeggio;
        // The effect lasts for its own row, so it is written again on each row the chord sounds.
        // Each offset fills one hex digit: a major triad gives 0x47, a minor one 0x37. A seventh
        // has no room and is dropped.
        cl.param = static_cast<std::uint8_t>(third << 4 | fifth);
    }
}

}  // namespace songs
