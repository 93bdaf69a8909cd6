// Parts written out as a tracker shows them, for the channels a tune() line does not cover: a
// drum channel row by row, chords voice by voice, and an effect column.
#ifndef ZOQ_TOOLS_XM_COMPOSE_WRITTEN_H
#define ZOQ_TOOLS_XM_COMPOSE_WRITTEN_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace songs::written {

// What a mark of a drum row plays.
struct Hit {
    char mark = 'x';
    int instrument = 0;
    int volume = -1;  // 0..64; -1 the instrument's own
    int effect = 0, param = 0;  // e.g. E9x retrigger, EDx delay, 9xx offset
    int note = 49;
};

// A drum channel written row by row from bar of the section on: one character a row, '.' nothing,
// '^' a key-off, any other a mark of kit; '|' a bar line (checked), spaces ignored. A groove
// that comes back is a string written once and joined again, as a tracker copies a pattern.
inline void beat(Arrangement& a, const Section& s, int channel, const std::vector<Hit>& kit, std::string_view rows,
                 int bar = 0) {
    int row = a.row_of(s, bar);
    const int end = a.row_of(s, s.bars);
    for (char c : rows) {
        if (c == ' ') continue;
        if (c == '|') {
            if ((row - a.row_of(s)) % a.rows_per_bar() != 0) throw std::invalid_argument("a drum bar line falls inside a bar");
            continue;
        }
        if (row >= end) throw std::invalid_argument("drums run past the end of their section");
        if (c == '^') {
            a.cell(row, channel) = {xm::kKeyOff, 0, 0, 0, 0};
        } else if (c != '.') {
            auto hit = std::find_if(kit.begin(), kit.end(), [&](const Hit& h) { return h.mark == c; });
            if (hit == kit.end()) throw std::invalid_argument(std::string("drum mark '") + c + "' is not in the kit");
            xm::Cell& cell = a.cell(row, channel);
            cell = {static_cast<std::uint8_t>(hit->note), static_cast<std::uint8_t>(hit->instrument), 0,
                    static_cast<std::uint8_t>(hit->effect), static_cast<std::uint8_t>(hit->param)};
            if (hit->volume >= 0 && hit->volume != a.volume_of(hit->instrument)) cell.volume = notation::volume_byte(hit->volume);
        }
        ++row;
    }
}

// Chords written voice by voice, one channel a voice: tokens "<rows><pitch>/<pitch>/..." (pitches
// as tune() spells them, the lowest first; marks after the last pitch are every voice's),
// "<rows>r" a rest and "<rows>_" a tie for all of them, "|" a bar line. A token with fewer pitches
// than channels rests the voices above.
inline void chords(Arrangement& a, const Section& s, const std::vector<int>& channels, int instrument,
                   std::string_view notes, const TuneStyle& style = {}) {
    std::vector<std::string> voices(channels.size());
    for (std::string_view token : notation::tokens_of(notes)) {
        if (token == "|") {
            for (auto& v : voices) v += " |";
            continue;
        }
        std::size_t i = 0;
        while (i < token.size() && notation::is_digit(token[i])) ++i;
        const std::string rows(token.substr(0, i));
        std::string_view body = token.substr(i);
        if (rows.empty() || body.empty()) throw std::invalid_argument("chord token \"" + std::string(token) + "\" unreadable");
        if (body == "r" || body == "_") {
            for (auto& v : voices) v += " " + rows + std::string(body);
            continue;
        }
        std::string slide;
        if (body.front() == '~') {
            slide = "~";
            body.remove_prefix(1);
        }
        std::vector<std::string_view> pitches;
        for (std::size_t from = 0; from <= body.size();) {
            const std::size_t to = std::min(body.find('/', from), body.size());
            pitches.push_back(body.substr(from, to - from));
            from = to + 1;
        }
        // The marks are what follows the last pitch's octave (or scale step and its octave marks).
        std::string_view& last = pitches.back();
        std::size_t k = 0;
        if (k < last.size() && last[k] == ':') {
            ++k;
            while (k < last.size() && (last[k] == '#' || last[k] == 'b')) ++k;
            while (k < last.size() && notation::is_digit(last[k])) ++k;
            while (k < last.size() && (last[k] == '\'' || last[k] == ',')) ++k;
        } else {
            ++k;
            while (k < last.size() && (last[k] == '#' || last[k] == 'b')) ++k;
            while (k < last.size() && notation::is_digit(last[k])) ++k;
        }
        const std::string marks(last.substr(std::min(k, last.size())));
        last = last.substr(0, std::min(k, last.size()));
        if (pitches.size() > voices.size()) throw std::invalid_argument("chord token \"" + std::string(token) + "\" has more voices than channels");
        for (std::size_t v = 0; v < voices.size(); ++v)
            voices[v] += v < pitches.size() ? " " + rows + slide + std::string(pitches[v]) + marks : " " + rows + "r";
    }
    for (std::size_t v = 0; v < voices.size(); ++v) a.tune(s, channels[v], instrument, voices[v], style);
}

// An effect column written out from bar of the section on: tokens "<rows>-" (leave rows as they
// are), "<rows>:<E><PP>" the effect E (0-9, A-Z as the tracker names them) with parameter PP (two
// hex digits) on each of rows rows, as an arpeggio (16:037) or a vibrato (8:446) keeps going; "|"
// a bar line (checked).
inline void effects(Arrangement& a, const Section& s, int channel, std::string_view column, int bar = 0) {
    int row = a.row_of(s, bar);
    const int end = a.row_of(s, s.bars);
    // The effect is named by a digit or a letter up to Z, its parameter by two hex digits.
    // Both in capitals, as the tracker shows them.
    auto digit = [](char c, bool named) {
        const int d = c >= 'a' ? -1 : named && c >= 'G' && c <= 'Z' ? c - 'A' + 10 : notation::hex_digit(c);
        if (d < 0) throw std::invalid_argument(std::string("effect digit '") + c + "'");
        return d;
    };
    for (std::string_view token : notation::tokens_of(column)) {
        if (token == "|") {
            if ((row - a.row_of(s)) % a.rows_per_bar() != 0) throw std::invalid_argument("an effect bar line falls inside a bar");
            continue;
        }
        std::size_t i = 0;
        const int rows = notation::leading_number(token, i);
        if (rows <= 0 || row + rows > end) throw std::invalid_argument("effect token \"" + std::string(token) + "\" out of place");
        std::string_view what = token.substr(i);
        if (what != "-") {
            if (what.size() != 4 || what[0] != ':') throw std::invalid_argument("effect token \"" + std::string(token) + "\" unreadable");
            what.remove_prefix(1);
            const int effect = digit(what[0], true), param = digit(what[1], false) * 16 + digit(what[2], false);
            for (int r = 0; r < rows; ++r) a.effect(row + r, channel, effect, param, true);
        }
        row += rows;
    }
}

}  // namespace songs::written

#endif
