// The melodies: motifs played over the chords, varied, bar by bar.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace songs {

using namespace notation;

namespace {

// Reads melodies written as motif text and sets them over the chords, one motif per bar.
// parse_motif turns the text into notes, each a length in rows and a move; melody picks a motif by
// the plan's digit for the bar, varies it, and resolves each move against the pitch before it and
// the chord of the moment. The running pitch and whether a note sounds carry over from bar to bar,
// so changing one note can shift those after it.
struct MotifNote {
    int rows = 0;
    char move = 'c';
    // Signed scale steps, used by '+', '-' and '@'; the other moves leave it at 0.
    int steps = 0;
    bool slide = false;
};

// A token is a length, an optional '~', a move and, for the stepping moves, a number. "4+2" lasts
// 4 rows and rises 2 steps; "8~@-3" slides to 3 steps below the anchor.
std::vector<MotifNote> parse_motif(std::string_view motif) {
    std::vector<MotifNote> notes;
    for (std::string_view token : tokens_of(motif)) {
        MotifNote n;
        std::size_t i = 0;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') n.rows = n.rows * 10 + (token[i++] - '0');
        if (i < token.size() && token[i] == '~') {
            n.slide = true;
            ++i;
        }
        // A note of no length would never advance the bar, so a missing or zero length is refused,
        // as is a token without a move.
        if (n.rows == 0 || i >= token.size()) throw std::invalid_argument("motif token: " + std::string(token));
        n.move = token[i++];
        if (n.move == '@') {
            const bool down = i < token.size() && token[i] == '-';
            if (down) ++i;
            int steps = 0;
            while (i < token.size()) steps = steps * 10 + (token[i++] - '0');
            n.steps = down ? -steps : steps;
        } else if (n.move == '+' || n.move == '-') {
            int steps = 0;
            while (i < token.size()) steps = steps * 10 + (token[i++] - '0');
            n.steps = n.move == '+' ? steps : -steps;
        }
        notes.push_back(n);
    }
    return notes;
}


}  // namespace

void Arrangement::melody(const Section& s, int channel, int instrument, const Melody& m, std::string_view plan,
                         unsigned variation) {
    require_pattern(plan);
    const int tonic_base = 1 + plan_.tonic;  // cell note of the tonic at octave 0
    int current = (m.low + m.high) / 2 - tonic_base;  // semitones from that tonic
    // The tonic at the foot of the register, where anchored notes count from.
    const int anchor = 12 * floor_div(m.low - tonic_base + 6, 12);
    const int vibrato = vibrato_param(channel);
    bool sounding = false;
    const std::array<int, 7> scale = scale_of(plan_.mode);
    // Numbers scale steps across octaves, rounding a pitch outside the scale down. In a major
    // scale 14 semitones is step 8 and -1 is step -1, so moves can be added as whole steps and
    // turned back by scale_semitones.
    auto step_of = [&](int semis) {
        const int octave = floor_div(semis, 12), pc = floor_mod(semis, 12);
        int index = 0;
        for (int k = 0; k < 7; ++k)
            if (scale[k] <= pc) index = k;
        return octave * 7 + index;
    };
    auto in_chord = [&](int semis, const std::vector<int>& tones) {
        for (int t : tones)
            if (floor_mod(t - semis, 12) == 0) return true;
        return false;
    };
    auto nearest_chord_tone = [&](int semis, const std::vector<int>& tones, int direction) {
        // Direction 0 may stay on the current pitch, while 1 and -1 must leave it. Upward is
        // tested first, so from 2 over tones 0, 4, 7 the answer is 4, not 0.
        for (int d = direction ? 1 : 0; d <= 12; ++d) {
            if (direction >= 0 && in_chord(semis + d, tones)) return semis + d;
            if (direction <= 0 && in_chord(semis - d, tones)) return semis - d;
        }
        return semis;
    };

    auto varied = [&](std::vector<MotifNote> notes) {
        if (variation & kInvert) {
            for (MotifNote& n : notes) {
                if (n.move == '+' || n.move == '-') {
                    n.steps = -n.steps;
                    n.move = n.steps >= 0 ? '+' : '-';
                } else if (n.move == 'h') {
                    n.move = 'l';
                } else if (n.move == 'l') {
                    n.move = 'h';
                }
            }
        }
        if (variation & kRhythm) {
            std::vector<MotifNote> split;
            for (const MotifNote& n : notes) {
                // The last quarter of a long note becomes a step up, 8 rows turning into 6 and 2,
                // so the bar's length is unchanged. This follows the inversion, so the added step
                // rises even in an inverted motif.
                if (n.rows >= 4 && n.move != 'r' && !n.slide) {
                    MotifNote first = n, step{n.rows / 4, '+', 1, false};
                    first.rows = n.rows - step.rows;
                    split.push_back(first);
                    split.push_back(step);
                } else {
                    split.push_back(n);
                }
            }
            notes = std::move(split);
        }
        return notes;
    };

    for (int b = 0; b < s.bars; ++b) {
        const int bar_row = row_of(s, b);
        const char which = plan[b % plan.size()];
        const bool answer = b % 2 == 1;
        if (which == '.') {
            if (sounding) cell(bar_row, channel) = {xm::kKeyOff, 0, 0, 0, 0};
            sounding = false;
            continue;
        }
        // Moving the running pitch lifts the relative moves of every second bar by two scale
        // steps; '@' ignores it.
        if ((variation & kSequence) && answer) current = scale_semitones(step_of(current) + 2);
        int pos = 0;
        for (const MotifNote& n : varied(parse_motif(m.motifs.at(which - '0')))) {
            if (pos >= rows_per_bar()) break;
            const int beat_row = bar_row + pos;
            // An answering bar may come in over the bar line, an eighth early.
            const bool early = (variation & kPickup) && answer && pos == 0 && n.move != 'r';
            // Answering bars have odd numbers, so there is always a bar of this section before
            // them to reach into.
            const int row = early ? beat_row - kRowsPerBeat / 2 : beat_row;
            // A note running over the bar line is cut there, though pos still advances by its full
            // length, which ends the bar.
            const int length = std::min(n.rows, rows_per_bar() - pos);
            pos += n.rows;
            if (n.move == 'r') {
                if (sounding) cell(row, channel) = {xm::kKeyOff, 0, 0, 0, 0};
                sounding = false;
                continue;
            }
            // The chord is read at the beat and not at the early row, so a pickup already sings
            // the harmony it leads into.
            const std::vector<int> tones = chord_at(beat_row);
            const int previous = current;
            switch (n.move) {
                case 'c': current = nearest_chord_tone(current, tones, 0); break;
                case 'h': current = nearest_chord_tone(current, tones, 1); break;
                case 'l': current = nearest_chord_tone(current, tones, -1); break;
                case '+': case '-': current = scale_semitones(step_of(current) + n.steps); break;
                case '@': current = anchor + scale_semitones(n.steps); break;
                default: break;
            }
            // Strong beats (the first of the bar, and the third of four) carry chord tones; steps
            // between them pass freely.
            const int in_bar = beat_row % rows_per_bar();
            const bool strong = in_bar == 0 || (plan_.beats_per_bar == 4 && in_bar == 2 * kRowsPerBeat);
            // Notes shorter than a beat are exempt and may fall outside the chord even on a strong
            // beat.
            if (strong && length >= kRowsPerBeat) {
                if (!in_chord(current, tones)) current = nearest_chord_tone(current, tones, 0);
            }
            // The register is kept bar by bar: a bar that would open above or below it opens on the
            // nearest chord tone inside. Within a bar a line may overstep it a little rather than
            // leap an octave.
            if (pos - n.rows == 0) {
                while (current + tonic_base > m.high) current = nearest_chord_tone(current, tones, -1);
                while (current + tonic_base < m.low) current = nearest_chord_tone(current, tones, 1);
            }
            // A line running out of its register turns round rather than jumping an octave.
            if (n.move != '@' && (current + tonic_base > m.high + 2 || current + tonic_base < m.low - 3)) {
                if (n.move == '+' || n.move == '-') {
                    current = scale_semitones(step_of(previous) - n.steps);
                } else {
                    current = nearest_chord_tone(previous, tones, current > previous ? -1 : 1);
                }
            }
            while (current + tonic_base > m.high + 4) current -= 12;
            while (current + tonic_base < m.low - 5) current += 12;

            // The octave is added to the written note and not to current, so the register checks
            // and the next move work as if it were absent.
            const int note = current + tonic_base + ((variation & kOctaveUp) ? 12 : 0);
            xm::Cell& cl = cell(row, channel);
            cl.note = static_cast<std::uint8_t>(std::clamp(note, 1, 96));
            // There must be a sounding note to slide from. The slid note gets no instrument, which
            // would strike it afresh.
            const bool slide = sounding && (n.slide || ((variation & kSlides) && std::abs(current - previous) >= 5));
            if (slide) {
                cl.effect = xm::fx::kTonePorta;
                cl.param = 0x0C;
                // A parameter of 0 continues at the speed just set, so the slide gets up to two
                // more rows to arrive.
                for (int k = 1; k < std::min(length, 3); ++k) effect(row + k, channel, xm::fx::kTonePorta, 0);
            } else {
                cl.instrument = static_cast<std::uint8_t>(instrument);
            }
            // Long notes: vibrato over their last beat, and the artist's slide fading the tail.
            const bool shakes = (variation & kVibrato) && length >= 8;
            // An 8-row note shakes on its last row, one of 16 rows or more on its last two.
            const int shake_from = shakes ? length - (length >= 16 ? 2 : 1) : length;
            // The fade covers at most three rows and stops before the vibrato, since both need the
            // effect column. A tail_slide of 0 turns it off.
            if (tail_slide && length >= 8)
                for (int k = kRowsPerBeat; k < std::min(shake_from, kRowsPerBeat + 3); ++k) effect(row + k, channel, xm::fx::kVolumeSlide, tail_slide);
            for (int k = shake_from; k < length; ++k) effect(row + k, channel, xm::fx::kVibrato, k == shake_from ? vibrato : 0);
            sounding = true;
        }
    }
}

}  // namespace songs
