// Chords played as a tracker plays them on one channel: the root struck and the effect column's
// arpeggio (0xy) cycling the two notes above it, written out chord by chord.
#ifndef ZOQ_TOOLS_XM_COMPOSE_ARPEGGIOS_H
#define ZOQ_TOOLS_XM_COMPOSE_ARPEGGIOS_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace songs::written {

// Tokens as tune() reads them, a note's followed by "+xy": the semitones of the arpeggio's second
// and third notes above it, in hex ("16D4+37" a D minor bar, "8F4!+47" an accented F major).
// A note without "+xy" plays plain; a tie keeps the arpeggio of the note it lengthens.
inline void arpeggios(Arrangement& a, const Section& s, int channel, int instrument, std::string_view notes,
                      const TuneStyle& style = {}) {
    std::string tune;
    struct Span {
        int rows = 0, param = -1;  // -1 no arpeggio
    };
    std::vector<Span> spans;
    auto hex = [&](char c, std::string_view token) {
        const int d = notation::hex_digit(c);
        if (d < 0) throw std::invalid_argument("arpeggio token \"" + std::string(token) + "\": +xy takes two hex digits");
        return d;
    };
    for (std::string_view token : notation::tokens_of(notes)) {
        if (token == "|") {
            tune += " |";
            continue;
        }
        std::size_t i = 0;
        const int rows = notation::leading_number(token, i);
        const std::size_t plus = token.find('+');
        int param = -1;
        if (plus != std::string_view::npos) {
            if (plus + 3 != token.size()) throw std::invalid_argument("arpeggio token \"" + std::string(token) + "\": +xy ends it");
            param = hex(token[plus + 1], token) * 16 + hex(token[plus + 2], token);
            token = token.substr(0, plus);
        } else if (i < token.size() && token[i] == '_' && !spans.empty()) {
            param = spans.back().param;
        }
        tune += " " + std::string(token);
        spans.push_back({rows, param});
    }
    a.tune(s, channel, instrument, tune, style);
    int row = a.row_of(s, style.bar) + style.row;
    for (const Span& span : spans) {
        if (span.param > 0)
            for (int r = 0; r < span.rows; ++r) a.effect(row + r, channel, xm::fx::kArpeggio, span.param, true);
        row += span.rows;
    }
}

}  // namespace songs::written

#endif
