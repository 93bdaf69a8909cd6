#include "tools/xm/compose/arrange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace songs {
namespace {

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }

std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// Patterns repeat over their section, so an empty one has nothing to repeat.
void require_pattern(std::string_view pattern) {
    if (pattern.empty()) throw std::invalid_argument("empty pattern");
}

std::uint8_t volume_byte(int volume) { return xm::vol::set(std::clamp(volume, 0, 64)); }

struct MotifNote {
    int rows = 0;
    char move = 'c';
    int steps = 0;
    bool slide = false;
};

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
        if (n.rows == 0 || i >= token.size()) throw std::invalid_argument("motif token: " + std::string(token));
        n.move = token[i++];
        if (n.move == '+' || n.move == '-') {
            int steps = 0;
            while (i < token.size()) steps = steps * 10 + (token[i++] - '0');
            n.steps = n.move == '+' ? steps : -steps;
        }
        notes.push_back(n);
    }
    return notes;
}

}  // namespace

Arrangement::Arrangement(SongPlan plan, int channels)
    : plan_(std::move(plan)), channels_(channels), default_pan_(static_cast<std::size_t>(std::max(channels, 0)), -1),
      wander_(static_cast<std::size_t>(std::max(channels, 0))) {}

int Arrangement::add(xm::Instrument instrument, int volume, bool pitched) {
    volume = std::clamp(static_cast<int>(std::lround(volume * gain)), 0, 64);
    for (xm::Sample& s : instrument.samples) s.volume = static_cast<std::uint8_t>(volume);
    instruments_.push_back(std::move(instrument));
    volumes_.push_back(volume);
    const int number = static_cast<int>(instruments_.size());
    if (pitched) plan_.pitched_instruments.push_back(number);
    return number;
}

int Arrangement::volume_of(int instrument) const { return volumes_.at(instrument - 1); }

namespace {

// One chord of a token: [b]digit[M|m|s][7].
Chord parse_chord(std::string_view& text) {
    Chord c;
    std::size_t i = 0;
    if (i < text.size() && text[i] == 'b') {
        c.flat = true;
        c.quality = 'M';
        ++i;
    }
    if (i >= text.size() || text[i] < '1' || text[i] > '7') throw std::invalid_argument("chord degree");
    c.degree = text[i++] - '1';
    while (i < text.size() && (text[i] == 'M' || text[i] == 'm' || text[i] == 's' || text[i] == '7')) {
        if (text[i] == '7') c.seventh = true;
        else c.quality = text[i];
        ++i;
    }
    text.remove_prefix(i);
    return c;
}

}  // namespace

Section Arrangement::section(int bars, std::string_view chords) {
    const std::vector<std::string_view> tokens = tokens_of(chords);
    if (tokens.empty() || bars <= 0) throw std::invalid_argument("section needs bars and chords");
    Section s{this->bars(), bars};
    for (int b = 0; b < bars; ++b) {
        std::string_view t = tokens[b % tokens.size()];
        const Chord first = parse_chord(t);
        const Chord second = t.empty() ? first : parse_chord(t);
        if (!t.empty()) throw std::invalid_argument("chord token holds more than two chords");
        chords_.push_back(first);
        chords_.push_back(second);
        bar_pan_.emplace_back(static_cast<std::size_t>(channels_), -1);
        bar_shift_.push_back(0);
    }
    cells_.resize(static_cast<std::size_t>(this->bars()) * rows_per_bar() * channels_);
    level_.resize(cells_.size(), 1.0f);
    return s;
}

void Arrangement::restart_at(const Section& s) { restart_bar_ = s.first_bar; }

Chord Arrangement::chord_of(int row) const { return chords_.at(row / (rows_per_bar() / 2)); }

int Arrangement::degree_at(int row) const { return chord_of(row).degree; }

int Arrangement::scale_semitones(int step) const {
    const std::array<int, 7> scale = scale_of(plan_.mode);
    return scale[floor_mod(step, 7)] + 12 * floor_div(step, 7);
}

std::vector<int> Arrangement::chord_semitones(int degree) const {
    std::vector<int> tones = {scale_semitones(degree), scale_semitones(degree + 2), scale_semitones(degree + 4)};
    if (sevenths) tones.push_back(scale_semitones(degree + 6));
    return tones;
}

std::vector<int> Arrangement::tones_of(const Chord& c) const {
    const int root = scale_semitones(c.degree) - (c.flat ? 1 : 0);
    std::vector<int> tones = chord_semitones(c.degree);
    tones.resize(3);
    tones[0] = root;
    switch (c.quality) {
        case 'M': tones[1] = root + 4; tones[2] = root + 7; break;
        case 'm': tones[1] = root + 3; tones[2] = root + 7; break;
        case 's': tones[1] = root + 5; tones[2] = root + 7; break;
        default: break;
    }
    if (c.seventh || sevenths) {
        // A major chord made so leads on as a dominant; a diatonic one keeps the scale's seventh.
        tones.push_back(c.quality == 'M' ? root + 10 : scale_semitones(c.degree + 6) - (c.flat ? 1 : 0));
    }
    return tones;
}

std::vector<int> Arrangement::chord_at(int row) const { return tones_of(chord_of(row)); }

int Arrangement::note_for(int semitones, int octave) const {
    int note = 1 + 12 * octave + plan_.tonic + semitones;
    while (note > 96) note -= 12;
    while (note < 1) note += 12;
    return note;
}

xm::Cell& Arrangement::cell(int row, int channel) {
    return cells_.at(static_cast<std::size_t>(row) * channels_ + channel);
}

void Arrangement::hit(int row, int channel, int instrument, int note) {
    cell(row, channel) = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(instrument), 0, 0, 0};
}

void Arrangement::effect(int row, int channel, int effect, int param, bool force) {
    xm::Cell& c = cell(row, channel);
    if (!force && (c.effect || c.param)) return;
    c.effect = static_cast<std::uint8_t>(effect);
    c.param = static_cast<std::uint8_t>(param);
}

void Arrangement::write_drums(int first_row, int rows, int channel, int instrument, std::string_view pattern,
                              int second, int note) {
    require_pattern(pattern);
    const int speed = plan_.speed;
    for (int r = 0; r < rows; ++r) {
        const char c = pattern[r % pattern.size()];
        if (c == '.') continue;
        xm::Cell& cell = this->cell(first_row + r, channel);
        const int ins = (c == 'o' || c == 'O') ? second : instrument;
        const int v = volume_of(ins);
        cell = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(ins), 0, 0, 0};
        switch (c) {
            case 'X': case 'O': cell.volume = volume_byte(v * 5 / 4); break;
            case 'h': cell.volume = volume_byte(v * 2 / 3); break;
            case 'g': cell.volume = volume_byte(v * 2 / 5); break;
            case 'f': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0xD0 + std::max(1, speed / 3)); break;
            case 's': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0xD0 + std::max(1, speed / 2)); break;
            case 'r': cell.effect = xm::fx::kExtended; cell.param = static_cast<std::uint8_t>(0x90 + std::max(1, speed / 2)); break;
            case 'c': cell.effect = xm::fx::kExtended; cell.param = 0xC2; break;
            default: break;
        }
    }
}

void Arrangement::drums(const Section& s, int channel, int instrument, std::string_view pattern, int second, int note) {
    write_drums(row_of(s), s.bars * rows_per_bar(), channel, instrument, pattern, second, note);
    // A one-bar groove would repeat unchanged; every fourth bar leads into the next phrase with a
    // ghost note on its last sixteenth.
    if (static_cast<int>(pattern.size()) != rows_per_bar() || pattern.back() != '.') return;
    for (int b = 3; b < s.bars - 1; b += 4)
        write_drums(row_of(s, b) + rows_per_bar() - 1, 1, channel, instrument, "g", second, note);
}

void Arrangement::fill(const Section& s, int channel, int instrument, std::string_view pattern, int second, int note) {
    const int first = row_of(s, s.bars - 1);
    for (int r = 0; r < rows_per_bar(); ++r) cell(first + r, channel) = {};
    write_drums(first, rows_per_bar(), channel, instrument, pattern, second, note);
}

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
            case 'F': semis = root + tones[2] - tones[0]; break;
            case 'T': semis = root + tones[1] - tones[0]; break;
            case 'V': semis = root + (tones.size() > 3 ? tones[3] : scale_semitones(degree_at(row) + 6)) - tones[0] - 12; break;
            case 'A': {
                // A scale step beside the next root, on the side the line comes from.
                const int side = next > root ? -1 : 1;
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
        if (r == 0 && c == '.') c = 'x';
        if (c == '-') {
            for (int ch : channels) cell(row, ch) = {xm::kKeyOff, 0, 0, 0, 0};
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
            if (!strike && sounding.size() > k && sounding[k] == voicing[k]) continue;
            xm::Cell& cl = cell(row, channels[k]);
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
        if (c == 'x' || !sounding || !(chord == sounding_chord)) {
            cl.note = static_cast<std::uint8_t>(note_for(tones[0] % 12, octave));
            cl.instrument = static_cast<std::uint8_t>(instrument);
            sounding = true;
            sounding_chord = chord;
        }
        cl.effect = xm::fx::kArpeggio;
        cl.param = static_cast<std::uint8_t>(third << 4 | fifth);
    }
}

void Arrangement::melody(const Section& s, int channel, int instrument, const Melody& m, std::string_view plan,
                         unsigned variation) {
    require_pattern(plan);
    const int tonic_base = 1 + plan_.tonic;  // cell note of the tonic at octave 0
    int current = (m.low + m.high) / 2 - tonic_base;  // semitones from that tonic
    bool sounding = false;
    const std::array<int, 7> scale = scale_of(plan_.mode);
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
        if ((variation & kSequence) && answer) current = scale_semitones(step_of(current) + 2);
        int pos = 0;
        for (const MotifNote& n : varied(parse_motif(m.motifs.at(which - '0')))) {
            if (pos >= rows_per_bar()) break;
            const int beat_row = bar_row + pos;
            // An answering bar may come in over the bar line, an eighth early.
            const bool early = (variation & kPickup) && answer && pos == 0 && n.move != 'r';
            const int row = early ? beat_row - kRowsPerBeat / 2 : beat_row;
            const int length = std::min(n.rows, rows_per_bar() - pos);
            pos += n.rows;
            if (n.move == 'r') {
                if (sounding) cell(row, channel) = {xm::kKeyOff, 0, 0, 0, 0};
                sounding = false;
                continue;
            }
            const std::vector<int> tones = chord_at(beat_row);
            const int previous = current;
            switch (n.move) {
                case 'c': current = nearest_chord_tone(current, tones, 0); break;
                case 'h': current = nearest_chord_tone(current, tones, 1); break;
                case 'l': current = nearest_chord_tone(current, tones, -1); break;
                case '+': case '-': current = scale_semitones(step_of(current) + n.steps); break;
                default: break;
            }
            // Strong beats (the first of the bar, and the third of four) carry chord tones; steps
            // between them pass freely.
            const int in_bar = beat_row % rows_per_bar();
            const bool strong = in_bar == 0 || (plan_.beats_per_bar == 4 && in_bar == 2 * kRowsPerBeat);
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
            if (current + tonic_base > m.high + 4 || current + tonic_base < m.low - 4) {
                if (n.move == '+' || n.move == '-') {
                    current = scale_semitones(step_of(previous) - n.steps);
                } else {
                    current = nearest_chord_tone(previous, tones, current > previous ? -1 : 1);
                }
            }
            while (current + tonic_base > m.high + 4) current -= 12;
            while (current + tonic_base < m.low - 4) current += 12;

            const int note = current + tonic_base + ((variation & kOctaveUp) ? 12 : 0);
            xm::Cell& cl = cell(row, channel);
            cl.note = static_cast<std::uint8_t>(std::clamp(note, 1, 96));
            const bool slide = sounding && (n.slide || ((variation & kSlides) && std::abs(current - previous) >= 5));
            if (slide) {
                cl.effect = xm::fx::kTonePorta;
                cl.param = 0x0C;
                for (int k = 1; k < std::min(length, 3); ++k) effect(row + k, channel, xm::fx::kTonePorta, 0);
            } else {
                cl.instrument = static_cast<std::uint8_t>(instrument);
                // The line leans into its high notes and long notes and lets low ones fall back.
                const double height = std::clamp(static_cast<double>(note - m.low) / std::max(1, m.high - m.low), 0.0, 1.0);
                const double weight = 0.78 + 0.2 * height + (length >= 8 ? 0.06 : 0);
                cl.volume = volume_byte(static_cast<int>(std::lround(volume_of(instrument) * weight)));
            }
            if ((variation & kVibrato) && length >= 6)
                for (int k = 3; k < length; ++k) effect(row + k, channel, xm::fx::kVibrato, k == 3 ? 0x43 : 0);
            sounding = true;
        }
    }
}

void Arrangement::echo(const Section& s, int from, int to, int delay, int volume_percent, int panning) {
    const int first = row_of(s), end = first + s.bars * rows_per_bar();
    place(s, to, panning);
    for (int row = first; row + delay < end; ++row) {
        const xm::Cell& src = cell(row, from);
        xm::Cell& dst = cell(row + delay, to);
        if (src.note) {
            dst.note = src.note;
            dst.instrument = src.instrument;
            if (src.instrument) {
                const int base = (src.volume >= 0x10 && src.volume <= 0x50) ? src.volume - 0x10 : volume_of(src.instrument);
                dst.volume = volume_byte(base * volume_percent / 100);
            }
        }
        if (src.effect == xm::fx::kTonePorta || src.effect == xm::fx::kVibrato || src.effect == xm::fx::kPortaUp ||
            src.effect == xm::fx::kPortaDown) {
            dst.effect = src.effect;
            dst.param = src.param;
        }
    }
}

void Arrangement::doubled(const Section& s, int from, int to, int instrument, int semitones, int volume_percent,
                          int panning) {
    const int first = row_of(s), end = first + s.bars * rows_per_bar();
    place(s, to, panning);
    for (int row = first; row < end; ++row) {
        const xm::Cell& src = cell(row, from);
        xm::Cell& dst = cell(row, to);
        dst = {};
        if (src.note == xm::kKeyOff) dst.note = xm::kKeyOff;
        if (src.note >= 1 && src.note <= 96) {
            dst.note = static_cast<std::uint8_t>(std::clamp(src.note + semitones, 1, 96));
            if (src.instrument) {
                dst.instrument = static_cast<std::uint8_t>(instrument);
                const int base = (src.volume >= 0x10 && src.volume <= 0x50) ? src.volume - 0x10 : volume_of(src.instrument);
                dst.volume = volume_byte(base * volume_of(instrument) / std::max(1, volume_of(src.instrument)) * volume_percent / 100);
            }
        }
        if (src.effect == xm::fx::kTonePorta || src.effect == xm::fx::kVibrato) {
            dst.effect = src.effect;
            dst.param = src.param;
        }
    }
}

void Arrangement::fade_out(const Section& s, const std::vector<int>& channels, int bars) {
    const int end = row_of(s, s.bars);
    for (int row = end - bars * rows_per_bar(); row < end; row += 2)
        for (int ch : channels)
            if (!cell(row, ch).volume) cell(row, ch).volume = xm::vol::kFineDown + 1;
}

void Arrangement::fade_in(int row, int channel, int rows, int target) {
    cell(row, channel).volume = volume_byte(0);
    if (target <= 0) return;
    const int every = std::max(1, rows / target);
    for (int k = 1, level = 0; k < rows && level < target; ++k) {
        if (k % every) continue;
        xm::Cell& c = cell(row + k, channel);
        if (!c.volume) {
            c.volume = xm::vol::kFineUp + 1;
            ++level;
        }
    }
}

void Arrangement::release(const Section& s, const std::vector<int>& channels) {
    for (int ch : channels) {
        xm::Cell& c = cell(row_of(s), ch);
        if (!c.note) c.note = xm::kKeyOff;
    }
}

void Arrangement::place(int channel, int panning) { default_pan_.at(channel) = std::clamp(panning, 0, 255); }

void Arrangement::place(const Section& s, int channel, int panning) {
    for (int b = s.first_bar; b < s.first_bar + s.bars; ++b) bar_pan_.at(b).at(channel) = std::clamp(panning, 0, 255);
}

void Arrangement::wander(int channel, int from, int to, int period) {
    wander_.at(channel) = {std::clamp(from, 0, 255), std::clamp(to, 0, 255), std::max(period, 2)};
}

void Arrangement::shape(const Section& s, const std::vector<int>& channels, int from_percent, int to_percent) {
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    for (int r = 0; r < rows; ++r) {
        const double percent = from_percent + (to_percent - from_percent) * static_cast<double>(r) / rows;
        for (int ch : channels) level_.at(static_cast<std::size_t>(first + r) * channels_ + ch) *= static_cast<float>(percent / 100);
    }
}

void Arrangement::swing(int ticks, int every) {
    swing_ticks_ = std::clamp(ticks, 0, plan_.speed - 1);
    swing_every_ = std::max(every, 1);
}

void Arrangement::modulate(const Section& s, int semitones) {
    for (int b = s.first_bar; b < s.first_bar + s.bars; ++b) bar_shift_.at(b) = semitones;
}

std::vector<int> Arrangement::home_panning() const {
    constexpr int kUnseen = -2;
    std::vector<int> home(instruments_.size(), kUnseen);
    const int per_bar = rows_per_bar();
    for (int row = 0; row < bars() * per_bar; ++row) {
        for (int ch = 0; ch < channels_; ++ch) {
            const xm::Cell& c = cells_[static_cast<std::size_t>(row) * channels_ + ch];
            if (c.note < 1 || c.note > 96 || !c.instrument) continue;
            const int bar = row / per_bar;
            const int pan = wander_[ch].period ? -1 : bar_pan_[bar][ch] >= 0 ? bar_pan_[bar][ch] : default_pan_[ch];
            int& h = home[c.instrument - 1];
            h = (h == kUnseen || h == pan) ? pan : -1;
        }
    }
    for (int& h : home) h = std::max(h, -1);
    return home;
}

std::vector<xm::Cell> Arrangement::performed(const std::vector<int>& home) const {
    std::vector<xm::Cell> out = cells_;
    const int per_bar = rows_per_bar();
    const int rows = bars() * per_bar;
    const auto& pitched = plan_.pitched_instruments;
    // Downbeats lead, the other beats follow, offbeats and sixteenths lighter; over four bars the
    // third carries the most weight.
    auto accent = [&](int row) {
        const int in_bar = row % per_bar, beat = in_bar / kRowsPerBeat, sub = in_bar % kRowsPerBeat;
        static constexpr double kPhrase[] = {0.97, 0.93, 1.0, 0.95};
        double a = sub == 0 ? (beat == 0 ? 1.0 : (per_bar == 16 && beat == 2) ? 0.95 : 0.9) : sub == 2 ? 0.85 : 0.79;
        return a * kPhrase[(row / per_bar) % 4];
    };
    for (int ch = 0; ch < channels_; ++ch) {
        int instrument = 0, struck = 0;
        for (int row = 0; row < rows; ++row) {
            xm::Cell& c = out[static_cast<std::size_t>(row) * channels_ + ch];
            if (c.instrument) instrument = c.instrument;
            if (c.note < 1 || c.note > 96) continue;
            const int bar = row / per_bar;
            if (bar_shift_[bar] && std::find(pitched.begin(), pitched.end(), instrument) != pitched.end())
                c.note = static_cast<std::uint8_t>(std::clamp(c.note + bar_shift_[bar], 1, 96));
            if (!c.instrument) continue;  // slid into, not struck
            if (c.volume == 0 || (c.volume >= 0x10 && c.volume <= 0x50)) {
                const int base = c.volume ? c.volume - 0x10 : volume_of(c.instrument);
                const double level = level_[static_cast<std::size_t>(row) * channels_ + ch];
                c.volume = volume_byte(static_cast<int>(std::lround(base * accent(row) * level)));
            }
            int pan = bar_pan_[bar][ch] >= 0 ? bar_pan_[bar][ch] : default_pan_[ch];
            if (const Wander& w = wander_[ch]; w.period) {
                const int step = struck++ % w.period, half = w.period / 2;
                const int along = step <= half ? step : w.period - step;
                pan = w.from + (w.to - w.from) * along / std::max(half, 1);
            }
            const bool free = !c.effect && !c.param;
            if (pan >= 0 && pan != home[c.instrument - 1] && free) {
                c.effect = xm::fx::kSetPanning;
                c.param = static_cast<std::uint8_t>(pan);
            } else if (swing_ticks_ && free && row % (2 * swing_every_) == swing_every_) {
                c.effect = xm::fx::kExtended;
                c.param = static_cast<std::uint8_t>(0xD0 + swing_ticks_);
            }
        }
    }
    return out;
}

xm::Module Arrangement::build() const {
    if (bars() % kBarsPerPattern != 0 || restart_bar_ % kBarsPerPattern != 0)
        throw std::logic_error("song and restart must fall on whole patterns");
    xm::Module m;
    m.name = module_name(plan_.title);
    m.channels = channels_;
    m.speed = static_cast<std::uint16_t>(plan_.speed);
    m.bpm = static_cast<std::uint16_t>(plan_.bpm);
    m.restart_position = static_cast<std::uint16_t>(restart_bar_ / kBarsPerPattern);
    m.instruments = instruments_;
    const std::vector<int> home = home_panning();
    for (std::size_t i = 0; i < home.size(); ++i)
        if (home[i] >= 0)
            for (xm::Sample& s : m.instruments[i].samples) s.panning = static_cast<std::uint8_t>(home[i]);
    const int rows = kBarsPerPattern * rows_per_bar();
    const std::size_t chunk = static_cast<std::size_t>(rows) * channels_;
    const std::vector<xm::Cell> cells = performed(home);
    for (std::size_t start = 0; start < cells.size(); start += chunk) {
        xm::Pattern p(rows, channels_);
        std::copy(cells.begin() + start, cells.begin() + start + chunk, p.cells.begin());
        auto same = std::find_if(m.patterns.begin(), m.patterns.end(), [&](const xm::Pattern& q) { return q.cells == p.cells; });
        if (same == m.patterns.end()) {
            m.orders.push_back(static_cast<std::uint8_t>(m.patterns.size()));
            m.patterns.push_back(std::move(p));
        } else {
            m.orders.push_back(static_cast<std::uint8_t>(same - m.patterns.begin()));
        }
    }
    return m;
}

ComposedSong finish(const Arrangement& a) { return {a.plan(), a.build()}; }

void spread(Arrangement& a, const std::vector<int>& channels, int width) {
    for (std::size_t k = 0; k < channels.size(); ++k) a.place(channels[k], 128 + width * (static_cast<int>(k) - 1));
}

}  // namespace songs
