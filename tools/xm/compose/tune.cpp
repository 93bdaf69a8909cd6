// Written-out tunes: a part's notes exactly as the song file spells them.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <stdexcept>

namespace songs {

using namespace notation;

namespace {

// Ties and bar lines stay entries of their own; a bar line keeps rows at 0, so it adds nothing
// when lengths are summed across it.
struct TuneNote {
    int rows = 0;
    enum Kind { Note, Rest, Tie, BarLine } kind = Note;
    int note = 0;  // cell note
    bool slide = false, shake = false;
    int volume = -1;  // 0..64, -1 the instrument's own
    char weight = 0;  // '!' accent, '?' soft
};

[[noreturn]] void bad(std::string_view token, const char* why) {
    throw std::invalid_argument("tune token \"" + std::string(token) + "\": " + why);
}

int read_number(std::string_view token, std::size_t& i) {
    const std::size_t from = i;
    const int n = leading_number(token, i);
    if (i == from) bad(token, "a number is missing");
    return n;
}

}  // namespace

int Arrangement::note_named(std::string_view name) const {
    std::size_t i = 0;
    const int note = pitch_of(name, i, 4);
    if (i != name.size()) bad(name, "not a note name");
    return note;
}

// Reads one pitch at i and leaves i just after it. Accidentals come before a scale step (":#4")
// but after a letter ("F#4"); octave serves scale steps only, as a letter carries its own. C-0 is
// 1, so "Bb3" gives 1 + 11 - 1 + 36 = 47.
int Arrangement::pitch_of(std::string_view token, std::size_t& i, int octave) const {
    auto accidental = [&] {
        int shift = 0;
        while (i < token.size() && (token[i] == '#' || token[i] == 'b')) shift += token[i++] == '#' ? 1 : -1;
        return shift;
    };
    int note = 0;
    if (i < token.size() && token[i] == ':') {
        ++i;
        const int shift = accidental();
        const int step = read_number(token, i);
        if (step < 1 || step > 7) bad(token, "scale steps run from 1 to 7");
        int marks = 0;
        while (i < token.size() && (token[i] == '\'' || token[i] == ',')) marks += token[i++] == '\'' ? 1 : -1;
        note = 1 + plan_.tonic + scale_semitones(step - 1) + shift + 12 * (octave + marks);
    } else {
        static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        if (i >= token.size() || token[i] < 'A' || token[i] > 'G') bad(token, "a pitch is a note name or a scale step");
        const int pc = kLetters[token[i++] - 'A'];
        const int shift = accidental();
        const int oct = read_number(token, i);
        note = 1 + pc + shift + 12 * oct;
    }
    if (note < 1 || note > 96) bad(token, "outside the tracker's eight octaves");
    return note;
}

// Works in two passes: all tokens are parsed and ties checked before the first cell is written, so
// a misspelt token leaves the pattern untouched. Bar lines and the section's end are checked while
// writing, when the row is known.
void Arrangement::tune(const Section& s, int channel, int instrument, std::string_view notes, const TuneStyle& style) {
    std::vector<TuneNote> parsed;
    for (std::string_view token : tokens_of(notes)) {
        TuneNote n;
        if (token == "|") {
            n.kind = TuneNote::BarLine;
            parsed.push_back(n);
            continue;
        }
        std::size_t i = 0;
        n.rows = read_number(token, i);
        if (n.rows <= 0) bad(token, "a note lasts a row or more");
        if (i < token.size() && token[i] == 'r') {
            n.kind = TuneNote::Rest;
            ++i;
        } else if (i < token.size() && token[i] == '_') {
            n.kind = TuneNote::Tie;
            ++i;
        } else {
            if (i < token.size() && token[i] == '~') {
                n.slide = true;
                ++i;
            }
            n.note = pitch_of(token, i, style.octave);
            while (i < token.size()) {
                const char c = token[i++];
                if (c == '!' || c == '?') n.weight = c;
                else if (c == '*') n.shake = true;
                else if (c == 'v') n.volume = std::min(read_number(token, i), 64);
                else bad(token, "marks after a pitch are ! ? * and vNN");
            }
        }
        if (i != token.size()) bad(token, "unexpected characters");
        parsed.push_back(n);
    }
    // Ties lengthen the note before them.
    for (std::size_t k = 0; k < parsed.size(); ++k) {
        if (parsed[k].kind != TuneNote::Tie) continue;
        // Walks back over ties and bar lines, so in "4C4 | 4_" the tie finds C4. This only checks
        // that a note is there; the rows are added in the writing pass.
        std::size_t owner = k;
        while (owner > 0 && (parsed[owner].kind == TuneNote::Tie || parsed[owner].kind == TuneNote::BarLine)) --owner;
        if (parsed[owner].kind != TuneNote::Note) throw std::invalid_argument("a tie follows no note");
    }

    const int first = row_of(s, style.bar) + style.row;
    const int end = row_of(s, s.bars);
    if (first < 0 || style.bar < 0 || style.bar >= s.bars) throw std::invalid_argument("a tune starts outside its section");
    const int tail = style.tail_slide < 0 ? tail_slide : style.tail_slide;
    const int vibrato = vibrato_param(channel);
    bool sounding = false;
    int row = first;
    for (std::size_t k = 0; k < parsed.size(); ++k) {
        const TuneNote& n = parsed[k];
        if (n.kind == TuneNote::BarLine) {
            // A bar line writes nothing, it proves the count: from the start of a 16-row bar,
            // "12C4 4_ |" passes and "12C4 |" throws.
            if (row % rows_per_bar() != 0) throw std::invalid_argument("a bar line falls inside a bar");
            continue;
        }
        if (row + n.rows > end) throw std::invalid_argument("a tune runs past the end of its section");
        if (n.kind == TuneNote::Tie) {
            row += n.rows;
            continue;
        }
        if (n.kind == TuneNote::Rest) {
            // Only the first rest after a note writes a key-off; a leading or repeated rest just
            // moves on.
            if (sounding) cell(row, channel) = {xm::kKeyOff, 0, 0, 0, 0};
            sounding = false;
            row += n.rows;
            continue;
        }
        // The full length takes in the ties that follow: "4C4 | 4_ 2_" gives 4 + 0 + 4 + 2 = 10.
        int length = n.rows;
        for (std::size_t t = k + 1; t < parsed.size() && parsed[t].kind != TuneNote::Note && parsed[t].kind != TuneNote::Rest; ++t)
            length += parsed[t].rows;
        xm::Cell& cl = cell(row, channel);
        cl = {static_cast<std::uint8_t>(n.note), 0, 0, 0, 0};
        // A slide needs a note to start from; at the opening or after a rest the note is struck as
        // usual. The cell names no instrument, so the running sample bends instead of restarting.
        // Parameter 0 repeats the last speed, so the first one is at least 1 and up to two more
        // rows carry 0.
        if (n.slide && sounding) {
            cl.effect = xm::fx::kTonePorta;
            cl.param = static_cast<std::uint8_t>(std::clamp(style.slide, 1, 255));
            for (int r = 1; r < std::min(length, 3); ++r) effect(row + r, channel, xm::fx::kTonePorta, 0);
        } else {
            cl.instrument = static_cast<std::uint8_t>(instrument);
        }
        const int own = volume_of(instrument);
        // A written volume beats a weight mark. Weights scale the instrument's own volume: 40 at
        // 125 percent gives 50, and results over 64 are held at 64.
        if (n.volume >= 0) cl.volume = volume_byte(n.volume);
        else if (n.weight == '!') cl.volume = volume_byte(own * style.accent_percent / 100);
        else if (n.weight == '?') cl.volume = volume_byte(own * style.soft_percent / 100);
        // The shake takes the last row, or the last two from 16 rows up: 8 rows start it at 7, 16
        // at 14. Without one, shake_from equals length and the vibrato loop does nothing.
        const int shake_from = n.shake && length >= 2 ? length - (length >= 16 ? 2 : 1) : length;
        // The slide waits a beat, lasts three rows at most and stops short of the shake, whose
        // rows need the effect column.
        if (tail && length >= 8)
            for (int r = kRowsPerBeat; r < std::min(shake_from, kRowsPerBeat + 3); ++r) effect(row + r, channel, xm::fx::kVolumeSlide, tail);
        for (int r = shake_from; r < length; ++r) effect(row + r, channel, xm::fx::kVibrato, r == shake_from ? vibrato : 0);
        sounding = true;
        row += n.rows;
    }
}

}  // namespace songs
