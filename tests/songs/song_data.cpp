// The data measures: what a tracker shows of a song, read straight from its .xm file.
#include "tests/songs/song_measures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace measures {
namespace {

// A little-endian view over the file's bytes, which it does not own, so the bytes must outlive it.
// The accessors index straight into the span without a range check: read_xm asks has() about a
// block first and then reads the fields inside it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Compares count with what is left after at, rather than at + count with the size, because a
    // huge offset from the file could make the sum wrap. The first test keeps the subtraction from
    // going below zero.
    bool has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
    // The low byte comes first: the bytes 0x40 0x01 give 0x0140, which is 320. Building the value
    // by shifts makes the result the same on a machine of either byte order.
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    std::string text(std::size_t at, std::size_t count) const {
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at), count);
        // Fixed-width name fields may be padded with zeros or with spaces. The text is cut at the
        // first zero byte, so anything after it is dropped, and then trailing spaces go; a field
        // of padding alone gives an empty string.
        s.resize(std::strlen(s.c_str()));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

constexpr std::size_t kMaxRows = 256;

// Playable notes are 1 to 96, eight octaves counted from 1, and 49 is C-4. Zero is an empty note
// field and 97 a key-off; neither is a note here, and the code that cares about key-offs tests for
// 97 itself.
bool is_note(std::uint8_t note) { return note >= 1 && note <= 96; }

// One row of the song as it plays.
struct PlayedRow {
    int order = 0;
    int pattern = 0;
    int row = 0;
};

// Follows the order list with its pattern breaks and position jumps, once through: the song
// ends where it would come back to a row it has already played, or after the last order.
std::vector<PlayedRow> play_order(const XmModule& module) {
    std::vector<PlayedRow> played;
    // Keyed by order position and row, not by pattern, so a pattern listed at two positions is
    // played both times. There are finitely many such pairs, and this is what ends the walk for a
    // song that loops for ever.
    std::set<std::pair<int, int>> seen;
    int order = 0, row = 0;
    const int orders = static_cast<int>(module.orders.size());
    while (order < orders) {
        const int pattern = module.orders[static_cast<std::size_t>(order)];
        // An order entry that names no stored pattern is skipped, and the next one starts at its
        // top. Every PlayedRow therefore holds a valid pattern index, which the functions that
        // walk the result use without checking again.
        if (pattern < 0 || pattern >= static_cast<int>(module.patterns.size())) {
            ++order;
            row = 0;
            continue;
        }
        const XmPattern& p = module.patterns[static_cast<std::size_t>(pattern)];
        // A break may aim at a row the next pattern does not have, for example row 40 of a 32-row
        // pattern; play then starts at its first row. This must come before the seen test, so that
        // the row recorded is the row played.
        if (row >= p.rows) row = 0;
        if (!seen.insert({order, row}).second) break;
        played.push_back({order, pattern, row});
        // The whole row is read before moving on, as a jump and a break may stand in different
        // channels and work together; if two channels hold the same effect, the later channel
        // wins. The break row is written in decimal digits: a parameter of 0x16 means row 1 * 10 +
        // 6 = 16, not 22.
        int jump_order = -1, break_row = -1;
        for (int ch = 0; ch < module.channels; ++ch) {
            const XmCell& c = p.cells[static_cast<std::size_t>(row * module.channels + ch)];
            if (c.effect == 0x0B) jump_order = c.param;
            if (c.effect == 0x0D) break_row = (c.param >> 4) * 10 + (c.param & 0x0F);
        }
        if (jump_order >= 0 || break_row >= 0) {
            // A jump alone lands on row 0 of its target, a break alone goes to the given row of
            // the next order, and both together go to that row of the jump's target. A target past
            // the last order ends the loop.
            order = jump_order >= 0 ? jump_order : order + 1;
            row = break_row >= 0 ? break_row : 0;
        } else if (++row >= p.rows) {
            ++order;
            row = 0;
        }
    }
    return played;
}

// Instruments and notes both count from 1, hence the two subtractions. The keymap picks the sample
// for the note. The result is null for no instrument, one the module lacks, a value that is no
// note, or a keymap entry past the instrument's samples; otherwise it points into module and is
// valid as long as module is unchanged.
const XmSample* sample_for(const XmModule& module, int instrument, int note) {
    if (instrument < 1 || instrument > static_cast<int>(module.instruments.size()) || !is_note(static_cast<std::uint8_t>(note)))
        return nullptr;
    const XmInstrument& ins = module.instruments[static_cast<std::size_t>(instrument - 1)];
    const std::size_t s = ins.keymap[static_cast<std::size_t>(note - 1)];
    return s < ins.samples.size() ? &ins.samples[s] : nullptr;
}

// Calls cell(played index, channel, cell, instrument) for every cell of the song as it plays,
// the instrument being the channel's last one (0 before any).
template <typename F>
void each_cell(const XmModule& module, const std::vector<PlayedRow>& played, F cell) {
    std::vector<int> current(static_cast<std::size_t>(module.channels), 0);
    for (std::size_t i = 0; i < played.size(); ++i) {
        const XmPattern& pattern = module.patterns[static_cast<std::size_t>(played[i].pattern)];
        for (int ch = 0; ch < module.channels; ++ch) {
            const XmCell& c = pattern.cells[static_cast<std::size_t>(played[i].row * module.channels + ch)];
            // The channel's instrument is updated before the call, so a cell with both a note and
            // an instrument is reported with its own instrument. A cell that has an instrument
            // number and no note still changes what later bare notes on that channel use.
            if (c.instrument) current[static_cast<std::size_t>(ch)] = c.instrument;
            cell(i, ch, c, current[static_cast<std::size_t>(ch)]);
        }
    }
}

// A note as it sounds on a channel: the instrument carried over from the channel's last one.
struct Struck {
    std::size_t played_row = 0;
    int channel = 0;
    int instrument = 0;
    int pitch = 0;  // the cell note, moved by the semitones its sample sounds off it (sounding_offset)
};

// Declared ahead because struck_notes needs it, while its definition stands further down, after
// the period finder and play_rate that it is built on.
int sounding_offset(const XmSample& s);

std::vector<Struck> struck_notes(const XmModule& module, const std::vector<PlayedRow>& played) {
    std::vector<Struck> notes;
    // The offset is worked out once per sample and kept, because sounding_offset may run an
    // autocorrelation over thousands of frames and a sample can be struck hundreds of times. The
    // sample's address serves as the key, which works while module is not changed.
    std::map<const XmSample*, int> offsets;
    each_cell(module, played, [&](std::size_t i, int ch, const XmCell& c, int instrument) {
        if (!is_note(c.note)) return;
        const XmSample* s = sample_for(module, instrument, c.note);
        int offset = 0;
        if (s) {
            const auto [it, fresh] = offsets.emplace(s, 0);
            if (fresh) it->second = sounding_offset(*s);
            offset = it->second;
        }
        // A note whose sample cannot be found keeps its cell pitch, and a note struck before its
        // channel has any instrument is kept with instrument 0. Adding the offset can move pitch
        // outside 1 to 96, so it must not be handed to sample_for as a note.
        notes.push_back({i, ch, instrument, c.note + offset});
    });
    return notes;
}

// Folds in each frame low byte first, by an xor and then a multiply that wraps at 64 bits: the
// frame 0x1234 feeds 0x34 and then 0x12, whatever the machine's byte order. The frame count is
// mixed in last. Equal samples get equal hashes, which lets measure_set find samples shared
// between songs.
std::uint64_t hash_of(const std::vector<std::int16_t>& frames) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int16_t f : frames) {
        for (int b = 0; b < 2; ++b) {
            h ^= static_cast<std::uint8_t>(static_cast<std::uint16_t>(f) >> (8 * b));
            h *= 1099511628211ull;
        }
    }
    return h ^ frames.size();
}

}  // namespace

// Parses in file order: the fixed header, the patterns, then the instruments, each with its sample
// headers and sample data. The offset at moves by the sizes the file states for its headers, so
// extra header bytes are stepped over. Any block that runs past the end, or a count outside its
// limits, gives nullopt rather than a partly filled module.
std::optional<XmModule> read_xm(std::span<const std::uint8_t> bytes) {
    const Reader r(bytes);
    if (!r.has(0, 80) || std::memcmp(bytes.data(), "Extended Module: ", 17) != 0) return std::nullopt;
    XmModule m;
    m.title = r.text(17, 20);
    const std::size_t header_size = r.u32(60);
    // The order table takes 256 bytes from offset 80 whatever its used length, so the header must
    // reach byte 340 even for a song with a few orders. That also covers the order reads below,
    // since length is held to 256.
    if (!r.has(64, 20 + 256)) return std::nullopt;
    const int length = r.u16(64);
    m.restart = r.u16(66);
    m.channels = r.u16(68);
    const int patterns = r.u16(70);
    const int instruments = r.u16(72);
    m.speed = r.u16(76);
    m.bpm = r.u16(78);
    // These limits bound the allocations further on: a pattern can have at most 256 * 64 cells.
    // Having at least one channel also matters to later code, which steps through cells by the
    // channel count.
    if (length > 256 || m.channels < 1 || m.channels > 64 || patterns > 256 || instruments > 128) return std::nullopt;
    for (int i = 0; i < length; ++i) m.orders.push_back(r.u8(80 + static_cast<std::size_t>(i)));

    // The stored header size is counted from its own field at offset 60, not from the start of the
    // file, and the first pattern follows directly after it.
    std::size_t at = 60 + header_size;
    for (int p = 0; p < patterns; ++p) {
        if (!r.has(at, 9)) return std::nullopt;
        const std::size_t pattern_header = r.u32(at);
        XmPattern pattern;
        pattern.rows = r.u16(at + 5);
        const std::size_t packed = r.u16(at + 7);
        if (pattern.rows < 1 || pattern.rows > static_cast<int>(kMaxRows)) return std::nullopt;
        pattern.cells.resize(static_cast<std::size_t>(pattern.rows * m.channels));
        at += pattern_header;
        if (!r.has(at, packed)) return std::nullopt;
        std::size_t pos = at;
        const std::size_t end = at + packed;
        // A packed size of 0 stands for a blank pattern: the cells stay as resize made them and no
        // data is read. Otherwise the cells are unpacked row by row, channel by channel, which is
        // why later code finds a cell at row * channels + channel.
        for (std::size_t cell = 0; packed > 0 && cell < pattern.cells.size(); ++cell) {
            XmCell& c = pattern.cells[cell];
            if (pos >= end) return std::nullopt;
            std::uint8_t flags = r.u8(pos);
            // With the top bit set, the low five bits say which fields follow. The bytes 0x83 0x31
            // 0x01 set note 49 and instrument 1 and leave the other three fields alone. Without
            // the top bit, this byte is the note itself, so pos stays where it is and all five
            // fields are read.
            if (flags & 0x80) {
                ++pos;
            } else {
                flags = 0x1F;
            }
            std::uint8_t* fields[] = {&c.note, &c.instrument, &c.volume, &c.effect, &c.param};
            for (int f = 0; f < 5; ++f) {
                if (!(flags & (1 << f))) continue;
                if (pos >= end) return std::nullopt;
                *fields[f] = r.u8(pos++);
            }
        }
        // The next pattern starts where the packed size says, even if the cells were filled before
        // the data ran out.
        at = end;
        m.patterns.push_back(std::move(pattern));
    }

    for (int i = 0; i < instruments; ++i) {
        if (!r.has(at, 29)) return std::nullopt;
        const std::size_t instrument_header = r.u32(at);
        XmInstrument ins;
        ins.name = r.text(at + 4, 22);
        const int samples = r.u16(at + 27);
        if (samples > 16) return std::nullopt;
        std::size_t sample_header = 40;
        // The keymap and the sample header size are read only for an instrument with samples. One
        // without may have a shorter header, so asking for 129 bytes there could turn down a good
        // file.
        if (samples > 0) {
            if (!r.has(at, 33 + 96)) return std::nullopt;
            sample_header = r.u32(at + 29);
            for (std::size_t k = 0; k < 96; ++k) ins.keymap[k] = r.u8(at + 33 + k);
        }
        at += instrument_header;
        // All of an instrument's sample headers come first and then all its sample data, in the
        // same order. The byte lengths are kept from the first loop so that the second can find
        // where each sample's data starts.
        std::vector<std::size_t> byte_lengths;
        for (int s = 0; s < samples; ++s) {
            if (!r.has(at, 40)) return std::nullopt;
            XmSample sample;
            const std::size_t length_bytes = r.u32(at);
            sample.loop_start = r.u32(at + 4);
            sample.loop_length = r.u32(at + 8);
            sample.volume = r.u8(at + 12);
            sample.finetune = static_cast<std::int8_t>(r.u8(at + 13));
            const std::uint8_t type = r.u8(at + 14);
            sample.loop_type = type & 3;
            sample.sixteen_bit = (type & 0x10) != 0;
            sample.panning = r.u8(at + 15);
            sample.relative_note = static_cast<std::int8_t>(r.u8(at + 16));
            sample.name = r.text(at + 18, 22);
            // The file gives loop points in bytes, while the rest of the code counts frames. In a
            // 16-bit sample two bytes make a frame, so a loop start of 2000 becomes 1000.
            if (sample.sixteen_bit) {
                sample.loop_start /= 2;
                sample.loop_length /= 2;
            }
            byte_lengths.push_back(length_bytes);
            ins.samples.push_back(std::move(sample));
            at += sample_header;
        }
        for (std::size_t s = 0; s < ins.samples.size(); ++s) {
            XmSample& sample = ins.samples[s];
            const std::size_t length = byte_lengths[s];
            if (!r.has(at, length)) return std::nullopt;
            if (sample.sixteen_bit) {
                std::int16_t value = 0;
                for (std::size_t k = 0; k + 1 < length; k += 2) {
                    // The data holds differences between frames, so each value is added to a
                    // running sum. The sum has to wrap at the sample's width: in the 8-bit branch,
                    // differences of 100 and 100 give 100 and then -56, not 200.
                    value = static_cast<std::int16_t>(value + static_cast<std::int16_t>(r.u16(at + k)));
                    sample.frames.push_back(value);
                }
            } else {
                std::int8_t value = 0;
                for (std::size_t k = 0; k < length; ++k) {
                    value = static_cast<std::int8_t>(value + static_cast<std::int8_t>(r.u8(at + k)));
                    // 8-bit frames are scaled to the 16-bit range, -128 becoming -32768, so that
                    // peaks, dead bands and levels can treat both kinds of sample alike.
                    sample.frames.push_back(static_cast<std::int16_t>(value * 256));
                }
            }
            at += length;
        }
        m.instruments.push_back(std::move(ins));
    }
    return m;
}

// Takes the bar length from the pattern lengths in the order list. If only one of 16 and 12
// divides them all, that one is the answer: 64-row patterns give 16 and 36-row patterns give 12.
// If neither does, it is 16. If both do, as with 48 or 96 rows, the notes decide, and a tie goes
// to 16.
int rows_per_bar(const XmModule& module) {
    bool all_16 = true, all_12 = true;
    for (int p : module.orders) {
        if (p >= static_cast<int>(module.patterns.size())) continue;
        const int rows = module.patterns[static_cast<std::size_t>(p)].rows;
        all_16 = all_16 && rows % 16 == 0;
        all_12 = all_12 && rows % 12 == 0;
    }
    if (all_16 != all_12) return all_12 ? 12 : 16;
    if (!all_16) return 16;
    // Patterns of 48 rows (or multiples) hold four bars of 3/4 or three of 4/4: a bar's beat and
    // riff come back a bar later, so the notes match those 12 rows on more often than 16 in 3/4.
    const auto channels = static_cast<std::size_t>(module.channels);
    // Scores a lag by the matching notes per pair of rows compared. The division is needed because
    // a shorter lag has more pairs: a 48-row pattern gives 36 pairs at lag 12 and 32 at lag 16.
    // Empty cells never match, so silence favours neither lag. A pattern listed several times in
    // the orders counts each time.
    auto matching = [&](int lag) {
        double same = 0, pairs = 0;
        for (int p : module.orders) {
            if (p >= static_cast<int>(module.patterns.size())) continue;
            const XmPattern& pattern = module.patterns[static_cast<std::size_t>(p)];
            for (int row = 0; row + lag < pattern.rows; ++row, ++pairs)
                for (std::size_t k = 0; k < channels; ++k) {
                    const XmCell& a = pattern.cells[static_cast<std::size_t>(row) * channels + k];
                    const XmCell& b = pattern.cells[static_cast<std::size_t>(row + lag) * channels + k];
                    if (is_note(a.note) && a.note == b.note && a.instrument == b.instrument) same += 1;
                }
        }
        return pairs > 0 ? same / pairs : 0;
    };
    return matching(12) > matching(16) ? 12 : 16;
}

// Picks the lead as the instrument with the highest median pitch among those that play enough,
// reduces it to one pitch per row, and measures that line: its range, its steps, and how often its
// bars come back. Pitches here are sounding pitches from struck_notes, so samples recorded in
// different octaves compare fairly.
LeadLine lead_line(const XmModule& module) {
    const std::vector<PlayedRow> played = play_order(module);
    const std::vector<Struck> notes = struck_notes(module, played);
    std::map<int, std::vector<const Struck*>> by_instrument;
    // The lists point into notes, which must not change while they are in use.
    for (const Struck& s : notes) by_instrument[s.instrument].push_back(&s);
    std::size_t busiest = 0;
    std::map<int, std::vector<double>> pitched;
    for (const auto& [instrument, struck] : by_instrument) {
        std::set<int> distinct;
        std::vector<double> pitches;
        for (const Struck* s : struck) {
            distinct.insert(s->pitch);
            pitches.push_back(s->pitch);
        }
        // Parts with fewer than five pitches, such as drums, are dropped before busiest is
        // updated. A hi-hat with thousands of hits would otherwise raise the bar below and shut
        // out a real tune.
        if (distinct.size() < 5) continue;
        busiest = std::max(busiest, struck.size());
        pitched[instrument] = std::move(pitches);
    }
    LeadLine lead;
    double highest = -1;
    for (const auto& [instrument, pitches] : pitched) {
        // A lead needs 64 notes and a tenth of the busiest part's count: against a part of 900
        // notes, 90 are enough and 89 are not. This keeps a short high ornament from being taken
        // for the lead.
        if (pitches.size() < 64 || pitches.size() * 10 < busiest) continue;
        const double m = median(pitches);
        if (m > highest) {
            highest = m;
            lead.instrument = instrument;
        }
    }
    // With no lead found, the result stays at its defaults. Returning here also protects the code
    // below, which takes the largest pitch and the first and last row of the line and so needs at
    // least one note.
    if (lead.instrument == 0) return lead;

    // The line itself: one pitch per played row, the highest where it plays a chord.
    std::map<std::size_t, int> line;
    for (const Struck* s : by_instrument[lead.instrument]) {
        auto [it, fresh] = line.emplace(s->played_row, s->pitch);
        if (!fresh) it->second = std::max(it->second, s->pitch);
    }
    std::vector<double> pitches;
    int repeats = 0, previous = -1;
    for (const auto& [row, pitch] : line) {
        pitches.push_back(pitch);
        if (pitch == previous) ++repeats;
        previous = pitch;
    }
    lead.notes = static_cast<int>(pitches.size());
    // The span leaves out the lowest and highest twentieth, so a few stray notes do not widen it;
    // the range on the next line takes the outermost notes.
    lead.span_semitones = percentile(pitches, 95) - percentile(pitches, 5);
    lead.range_semitones = *std::max_element(pitches.begin(), pitches.end()) - *std::min_element(pitches.begin(), pitches.end());
    int leaps = 0, octaves = 0;
    for (std::size_t k = 1; k < pitches.size(); ++k) {
        const double step = std::fabs(pitches[k] - pitches[k - 1]);
        // A leap is more than four semitones. An octave jump is counted as a leap too: steps of 4,
        // 5 and 12 give no leap, a leap, and a leap with an octave jump. Both become shares of the
        // steps, one fewer than the notes.
        leaps += step > 4;
        octaves += step >= 12;
    }
    if (pitches.size() > 1) {
        lead.leaps = static_cast<double>(leaps) / static_cast<double>(pitches.size() - 1);
        lead.octave_jumps = static_cast<double>(octaves) / static_cast<double>(pitches.size() - 1);
    }
    lead.repeated_notes = pitches.size() > 1 ? static_cast<double>(repeats) / static_cast<double>(pitches.size() - 1) : 0;

    // Bars: rows_per_bar rows of a pattern from its start, each the lead's (row in bar, pitch)
    // pairs, from the lead's first bar to its last.
    const int bar_rows = rows_per_bar(module);
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> bars;  // by (order, bar)
    for (const auto& [row, pitch] : line) {
        const PlayedRow& p = played[row];
        // With 16-row bars, row 37 goes to bar 2 of its pattern at position 5. The key holds the
        // order position rather than the pattern, so a pattern that comes back makes new bars with
        // equal contents, which is what the repeat count looks for.
        bars[{p.order, p.row / bar_rows}].push_back({p.row % bar_rows, pitch});
    }
    std::vector<std::pair<int, int>> bar_order;
    // Walks every played row between the lead's first and last note, not just the rows with notes,
    // so bars in which the lead rests are listed as well. Such a bar has an empty note list, and
    // from the second one on it counts as repeated.
    for (std::size_t i = line.begin()->first; i <= line.rbegin()->first; ++i) {
        const std::pair key{played[i].order, played[i].row / bar_rows};
        if (bar_order.empty() || bar_order.back() != key) bar_order.push_back(key);
    }
    std::set<std::vector<std::pair<int, int>>> heard;
    int repeated = 0;
    for (const auto& key : bar_order) {
        if (!heard.insert(bars[key]).second) ++repeated;
    }
    lead.repeated_bars = bar_order.empty() ? 0 : static_cast<double>(repeated) / static_cast<double>(bar_order.size());
    return lead;
}

namespace {

// The form's letter of each order position as the song reaches it, with the position.
struct Lettered {
    char letter = 0;
    int order = 0;
};
// Works in two passes: first it lists the pattern of each order position in playing order, then it
// gives each pattern a letter when it first appears. form_signature uses the letters for the
// song's form, and harmony uses the positions to find where each section is first played.
std::vector<Lettered> form_letters(const XmModule& module, const std::vector<PlayedRow>& played) {
    std::vector<int> order_patterns, orders;  // one per order position, as the song reaches it
    // Rows played at the same order position follow one another, so the first row of each run
    // marks where the song reaches a new position.
    for (std::size_t i = 0; i < played.size(); ++i)
        if (i == 0 || played[i].order != played[i - 1].order) {
            order_patterns.push_back(played[i].pattern);
            orders.push_back(played[i].order);
        }
    // Two patterns are near-copies when their notes agree in 3/5 of the cells where either has one.
    auto near_copy = [&](int a, int b) {
        const XmPattern& pa = module.patterns[static_cast<std::size_t>(a)];
        const XmPattern& pb = module.patterns[static_cast<std::size_t>(b)];
        // Patterns of different lengths are never near-copies, and the cell by cell comparison
        // below relies on equal sizes.
        if (pa.rows != pb.rows) return false;
        std::size_t either = 0, same = 0;
        for (std::size_t i = 0; i < pa.cells.size(); ++i) {
            const bool na = is_note(pa.cells[i].note), nb = is_note(pb.cells[i].note);
            if (!na && !nb) continue;
            ++either;
            if (na && nb && pa.cells[i].note == pb.cells[i].note) ++same;
        }
        // The 3/5 test is done in whole numbers: with 10 cells where either has a note, 6 equal
        // ones pass (30 >= 30) and 5 do not (25 < 30). Two patterns without any notes are not
        // near-copies, as nothing shows them to be alike.
        return either > 0 && same * 5 >= either * 3;
    };
    // A pattern takes the letter of the first earlier one it is a near-copy of (A' of A, and A''
    // of A or A'), or the next letter.
    std::map<int, char> letter_of;
    std::vector<int> lettered;
    std::vector<Lettered> letters;
    char next = 'A';
    for (std::size_t k = 0; k < order_patterns.size(); ++k) {
        const int pattern = order_patterns[k];
        if (!letter_of.count(pattern)) {
            char letter = 0;
            // The list is in order of first appearance, so the earliest near-copy decides.
            // Likeness can pass along a chain: a third pattern close to the second gets the first
            // one's letter even if it has drifted away from the first.
            for (int earlier : lettered)
                if (!letter && near_copy(earlier, pattern)) letter = letter_of[earlier];
            letter_of[pattern] = letter ? letter : next;
            // The letters stop at Z, so any further new patterns share it.
            if (!letter && next < 'Z') ++next;
            lettered.push_back(pattern);
        }
        letters.push_back({letter_of[pattern], orders[k]});
    }
    return letters;
}

}  // namespace

// Runs of the same letter are written once: sections A A B A give "ABA". The signature therefore
// shows the order of sections, not how long they last. A song that plays no rows gives an empty
// string.
std::string form_signature(const XmModule& module) {
    std::string signature;
    for (const auto& [letter, order] : form_letters(module, play_order(module)))
        if (signature.empty() || signature.back() != letter) signature += letter;
    return signature;
}

namespace {

// Instruments by how many different notes they play, and how many they strike.
struct PartNotes {
    std::set<int> distinct;
    std::vector<double> notes;  // cell notes
};
// Collects cell notes, without the sounding offset that struck_notes adds, so they can be passed
// to sample_for and play_rate. Notes with no instrument yet are left out, so the keys start at 1.
std::map<int, PartNotes> notes_by_part(const XmModule& module, const std::vector<PlayedRow>& played) {
    std::map<int, PartNotes> parts;
    each_cell(module, played, [&](std::size_t, int, const XmCell& c, int instrument) {
        if (!is_note(c.note) || !instrument) return;
        parts[instrument].distinct.insert(c.note);
        parts[instrument].notes.push_back(c.note);
    });
    return parts;
}

// Three different notes are the least that mark a part as pitched. bass_of and chord_parts require
// this, while parts looks for kicks and crashes among the instruments that fail it.
bool harmonic(const PartNotes& part) { return part.distinct.size() >= 3; }

// The bass: the harmonic part of 16 notes or more with the lowest median note, below C-4.
int bass_of(const std::map<int, PartNotes>& parts) {
    // Starting at 49, which is C-4, makes the first candidate pass the same test as the later
    // ones: its median must be below the lowest so far. On a tie the lower instrument number
    // stays. A return of 0 means no bass, and callers test for that.
    double lowest = 49;
    int bass = 0;
    for (const auto& [instrument, part] : parts) {
        if (!harmonic(part) || part.notes.size() < 16 || median(part.notes) >= lowest) continue;
        lowest = median(part.notes);
        bass = instrument;
    }
    return bass;
}

// The parts that carry the chords: the bass, parts that strike two notes or more at once on
// eight rows or more (pads, organs, strummed chords) and parts that hold chords with the
// tracker's arpeggio, each chord (a note and its arpeggio, struck once or stabbed again)
// lasting half a bar or more at the median. A melody,
// its echo and a counter-line are left out: their passing notes are no chord, nor are a chip
// lead's notes with an arpeggio for their colour.
std::set<int> chord_parts(const XmModule& module, const std::vector<PlayedRow>& played, const std::map<int, PartNotes>& parts) {
    std::set<int> chosen;
    if (const int bass = bass_of(parts)) chosen.insert(bass);
    std::map<int, int> together;
    std::map<int, int> struck;  // on the row being read
    std::size_t row = 0;
    // Closes the count for one row. An instrument joins when its eighth row with two or more notes
    // is reached; rows with a single note do not add to the count. It runs whenever the walk moves
    // to a new row, and once more after the walk for the last row.
    auto tally = [&] {
        for (const auto& [instrument, n] : struck)
            if (n >= 2 && ++together[instrument] == 8) chosen.insert(instrument);
        struck.clear();
    };
    // Each channel's note sounding (its instrument, pitch, the row it was struck on, the first
    // arpeggio run on it) and the chord it continues: the same note struck again with the same
    // arpeggio, as chords are stabbed, is one chord held on; a tune moves on to other notes.
    struct Note {
        int instrument = 0, note = 0, arpeggio = 0;
        std::size_t from = 0;
    };
    struct Chord {
        Note first;
        std::size_t to = 0;
    };
    std::vector<Note> sounding(static_cast<std::size_t>(module.channels));
    std::vector<Chord> held(static_cast<std::size_t>(module.channels));
    std::map<int, std::vector<double>> chord_rows;  // per instrument, the rows its arpeggio chords lasted
    // Records how many rows the held chord lasted and empties the slot. Calling it on an empty
    // slot adds nothing, so callers need not check first.
    auto close_chord = [&](Chord& c) {
        if (c.first.instrument) chord_rows[c.first.instrument].push_back(static_cast<double>(c.to - c.first.from));
        c = {};
    };
    // Ends the channel's note at row at and joins it to the held chord, or closes that chord if
    // the note differs or has no arpeggio. An arpeggio struck at row 0, struck again alike at row
    // 4 and ended at row 8 is one chord of 8 rows. A key-off does not close the chord, so a rest
    // between two equal stabs counts as part of it.
    auto end_note = [&](std::size_t ch, std::size_t at) {
        Note& n = sounding[ch];
        Chord& c = held[ch];
        const bool same = c.first.instrument == n.instrument && c.first.note == n.note && c.first.arpeggio == n.arpeggio;
        if (n.instrument && !(n.arpeggio && same)) close_chord(c);
        if (n.instrument && n.arpeggio) {
            if (!c.first.instrument) c.first = n;
            c.to = at;
        }
        n = {};
    };
    each_cell(module, played, [&](std::size_t i, int ch, const XmCell& c, int instrument) {
        if (i != row) {
            tally();
            row = i;
        }
        const auto k = static_cast<std::size_t>(ch);
        // The old note must end before the new one overwrites the slot, or its length would be
        // lost.
        if (is_note(c.note) || c.note == 97) end_note(k, i);
        if (!instrument) return;
        if (is_note(c.note)) {
            ++struck[instrument];
            sounding[k] = {instrument, c.note, 0, i};
        }
        // Comes after the new note is stored, so an arpeggio in the same cell belongs to the note
        // struck there. Later arpeggios on the same note are ignored: the first one names its
        // chord.
        if (c.effect == 0 && c.param != 0 && sounding[k].instrument && !sounding[k].arpeggio) sounding[k].arpeggio = c.param;
    });
    tally();
    for (std::size_t k = 0; k < sounding.size(); ++k) {
        // Notes still sounding at the end are taken to last until the end of the song. The note
        // has to be ended before the chord is closed, since ending it is what extends the chord.
        end_note(k, played.size());
        close_chord(held[k]);
    }
    const double half_bar = rows_per_bar(module) / 2.0;
    for (const auto& [instrument, rows] : chord_rows)
        if (median(rows) >= half_bar) chosen.insert(instrument);
    // An instrument chosen for striking several notes at once may still be a layered drum; one
    // with fewer than three different notes is removed here.
    std::erase_if(chosen, [&](int i) { return !parts.count(i) || !harmonic(parts.at(i)); });
    return chosen;
}

// The row index is the quality used in chord numbers: 0 major, 1 minor, 2 diminished. Each row
// gives semitones above the root.
constexpr int kTriads[3][3] = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}};
// Chords as the parts may voice them, each named by its triad's quality: the triads, and the
// seventh chords (a pad playing third, fifth and seventh over the bass's root is no diminished
// chord).
struct Shape {
    // The same index as a row of kTriads, so a seventh chord gets the number of its triad and
    // moving between C and C7 is no chord change. The root comes first in tones and a seventh sits
    // at index 3, which chord_of depends on.
    int quality;
    std::vector<int> tones;
};
const Shape kShapes[] = {
    {0, {0, 4, 7}}, {1, {0, 3, 7}}, {2, {0, 3, 6}},
    {0, {0, 4, 7, 10}}, {0, {0, 4, 7, 11}}, {1, {0, 3, 7, 10}}, {2, {0, 3, 6, 10}},
};

// The pitch-class weights of one half bar as played.
struct HalfBar {
    int order = 0;
    std::array<double, 12> weight{};
    std::array<double, 12> lowest{};  // rows on which each pitch class is the lowest note
};

// Plays the song row by row, remembering for each channel the note that is still sounding, and
// adds what sounds on each row to the current half bar. Only the instruments chosen by chord_parts
// are heard. A half bar in which none of them sounds is still listed, with no weight, so the list
// covers the whole playing time.
std::vector<HalfBar> half_bars(const XmModule& module, const std::vector<PlayedRow>& played) {
    const std::map<int, PartNotes> parts = notes_by_part(module, played);
    const std::set<int> chordal = chord_parts(module, played, parts);
    const int half = std::max(1, rows_per_bar(module) / 2);
    // A struck note sounds on for two bars at most: a plucked bass or a struck chord has died
    // away by then unless it is struck again.
    const std::size_t longest = static_cast<std::size_t>(4 * half);
    std::vector<HalfBar> halves;
    const auto channels = static_cast<std::size_t>(module.channels);
    std::vector<int> instrument(channels, 0), note(channels, 0), arpeggio(channels, 0);
    std::vector<std::size_t> struck_at(channels, 0);
    std::pair<int, int> key{-1, -1};
    for (std::size_t i = 0; i < played.size(); ++i) {
        const PlayedRow& p = played[i];
        const XmPattern& pattern = module.patterns[static_cast<std::size_t>(p.pattern)];
        for (std::size_t k = 0; k < channels; ++k) {
            const XmCell& c = pattern.cells[static_cast<std::size_t>(p.row) * channels + k];
            if (c.instrument) instrument[k] = c.instrument;
            if (c.note == 97) note[k] = 0;
            if (is_note(c.note)) {
                // A note by an instrument that carries no chords still silences the channel,
                // because it replaces the chord note that was sounding there.
                note[k] = chordal.count(instrument[k]) ? c.note : 0;
                struck_at[k] = i;
            }
            // With 16-row bars longest is 32, so a note struck at row 10 is heard through row 41
            // and dropped at row 42.
            if (note[k] && i - struck_at[k] >= longest) note[k] = 0;
            // The tracker's arpeggio sounds the note and the two above it in turn.
            arpeggio[k] = c.effect == 0 ? c.param : 0;
        }
        // The order position is part of the key, so a new position starts a new half bar even when
        // the half-bar number within its pattern is the same as before.
        if (std::pair{p.order, p.row / half} != key) {
            key = {p.order, p.row / half};
            halves.push_back({p.order, {}, {}});
        }
        HalfBar& h = halves.back();
        int lowest = 0;
        for (std::size_t k = 0; k < channels; ++k) {
            const int n = note[k];
            if (!n) continue;
            const int x = arpeggio[k] >> 4, y = arpeggio[k] & 0x0F;
            // An arpeggio splits one note's weight over three pitches, so it counts no more than a
            // held note. Note 49 with parameter 0x47 adds a third each to pitch classes 0, 4 and
            // 7. Subtracting 1 makes pitch class 0 a C, as notes count from 1.
            const double share = arpeggio[k] ? 1.0 / 3 : 1.0;
            h.weight[static_cast<std::size_t>((n - 1) % 12)] += share;
            if (arpeggio[k]) {
                h.weight[static_cast<std::size_t>((n - 1 + x) % 12)] += share;
                h.weight[static_cast<std::size_t>((n - 1 + y) % 12)] += share;
            }
            if (!lowest || n < lowest) lowest = n;
        }
        // The row's lowest note gets an extra weight of 1, since the bass says much about the
        // chord. It is also counted in lowest, from which chord_of picks the likely root.
        if (lowest) {
            h.weight[static_cast<std::size_t>((lowest - 1) % 12)] += 1;
            h.lowest[static_cast<std::size_t>((lowest - 1) % 12)] += 1;
        }
    }
    return halves;
}

// The chord of a half bar, as root * 4 + quality; -1 for none.
int chord_of(const HalfBar& h) {
    double total = 0;
    for (double w : h.weight) total += w;
    if (total <= 0) return -1;
    const int bass = static_cast<int>(std::max_element(h.lowest.begin(), h.lowest.end()) - h.lowest.begin());
    int best = -1;
    double best_score = -1, best_cover = 0;
    for (int root = 0; root < 12; ++root) {
        for (const Shape& shape : kShapes) {
            double cover = 0;
            int tones = 0;
            for (int t : shape.tones) {
                cover += h.weight[static_cast<std::size_t>((root + t) % 12)];
                tones += h.weight[static_cast<std::size_t>((root + t) % 12)] > 0;
            }
            // A lone note (a bass under a silent band) names no chord; a chord needs its root, and a
            // seventh chord its seventh.
            const auto weight_of = [&](int t) { return h.weight[static_cast<std::size_t>((root + t) % 12)]; };
            if (tones < 2 || weight_of(0) <= 0 || (shape.tones.size() == 4 && weight_of(shape.tones[3]) <= 0)) continue;
            // Major and minor win a tie; the lowest note leans towards the chord it is the root of.
            const double score = cover + (root == bass ? 0.1 * total : 0) + (shape.quality < 2 ? 1e-6 : 0);
            if (score > best_score) {
                best_score = score;
                best_cover = cover;
                best = root * 4 + shape.quality;
            }
        }
    }
    // The chosen chord must explain at least half the weight heard; otherwise the half bar is too
    // mixed to name. The test uses the plain cover, so the bonus for the bass cannot carry a weak
    // chord over the line.
    return best >= 0 && best_cover * 2 >= total ? best : -1;
}

// Undoes the numbering: chord 29 has root 7 and quality 1, G minor, and gives the pitch classes 7,
// 10 and 2. The chord must not be negative, as the quality indexes kTriads.
std::array<int, 3> tones_of(int chord) {
    const int root = chord / 4, q = chord % 4;
    return {root, (root + kTriads[q][1]) % 12, (root + kTriads[q][2]) % 12};
}

}  // namespace

Harmony harmony(const XmModule& module) {
    Harmony result;
    const std::vector<PlayedRow> played = play_order(module);
    const std::vector<HalfBar> halves = half_bars(module, played);
    std::vector<int> chords;
    std::map<int, int> count;
    std::array<double, 12> song{};
    for (const HalfBar& h : halves) {
        // One entry is added per half bar, -1 included, so that chords[k] and halves[k] stay
        // matched for the progression loop below.
        chords.push_back(chord_of(h));
        if (chords.back() >= 0) ++count[chords.back()];
        for (std::size_t pc = 0; pc < 12; ++pc) song[pc] += h.weight[pc];
    }
    for (const auto& [chord, n] : count)
        if (n >= 2) result.chords.push_back(chord);
    int changes = 0, last = -1;
    // Half bars without a chord are passed over, so the same chord on either side of a gap is no
    // change.
    for (int c : chords) {
        if (c < 0) continue;
        if (last >= 0 && c != last) ++changes;
        last = c;
    }
    // Two half bars make a bar: 8 changes over 16 half bars give 1 change per bar.
    result.changes_per_bar = halves.empty() ? 0 : 2.0 * changes / static_cast<double>(halves.size());

    // The diatonic scale (a major scale on one of the twelve tonics) holding most of the notes.
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    int home = 0;
    double most = -1;
    for (int tonic = 0; tonic < 12; ++tonic) {
        double in = 0;
        for (int step : kMajor) in += song[static_cast<std::size_t>((tonic + step) % 12)];
        if (in > most) {
            most = in;
            home = tonic;
        }
    }
    auto in_scale = [&](int pc) {
        for (int step : kMajor)
            if ((home + step) % 12 == pc) return true;
        return false;
    };
    for (int chord : result.chords) {
        const std::array<int, 3> tones = tones_of(chord);
        // A chord lies outside the key when at least one tone of its triad does. A seventh is not
        // tested, as the chord number does not hold it.
        if (!std::all_of(tones.begin(), tones.end(), in_scale)) ++result.chords_outside_key;
    }

    // Each letter's progression, from the first pattern of it the song plays.
    std::set<std::vector<int>> progressions;
    std::set<char> letters_seen;
    for (const auto& [letter, order] : form_letters(module, played)) {
        if (!letters_seen.insert(letter).second) continue;
        std::vector<int> progression;
        int first_root = -1;
        for (std::size_t k = 0; k < halves.size(); ++k) {
            if (halves[k].order != order || chords[k] < 0) continue;
            if (first_root < 0) first_root = chords[k] / 4;
            // Roots are taken relative to the progression's first root, so a section moved to
            // another key gives the same list: C to F and D to G both become 0, 20. Adding 12
            // before the remainder keeps it from going negative, as when the first root is 10 and
            // the next is 3.
            const int relative = ((chords[k] / 4 - first_root + 12) % 12) * 4 + chords[k] % 4;
            if (progression.empty() || progression.back() != relative) progression.push_back(relative);
        }
        if (!progression.empty()) progressions.insert(progression);
    }
    result.progressions = static_cast<int>(progressions.size());
    return result;
}

namespace {

// Swings per second of frames [from_s, to_s) of a sample played at rate: crossings of a dead
// band 5 % of the sample's peak either side of zero, so a tone counts twice its pitch and
// dither near zero counts nothing.
double swings_per_second(const XmSample& s, double rate, double from_s, double to_s) {
    int peak = 0;
    for (std::int16_t f : s.frames) peak = std::max(peak, std::abs(static_cast<int>(f)));
    const double band = 0.05 * peak;
    const auto from = static_cast<std::size_t>(from_s * rate);
    const auto to = std::min(s.frames.size(), static_cast<std::size_t>(to_s * rate));
    // A silent sample, or a window with no more than one frame to look at, has no swings to count;
    // returning here also avoids dividing by zero below.
    if (to <= from + 1 || peak == 0) return 0;
    int side = 0, swings = 0;
    for (std::size_t i = from; i < to; ++i) {
        // A frame inside the dead band keeps the side of the last one outside it, so a swing is
        // counted when the wave reaches the band's far side and not at each zero crossing. The
        // first move out of the band has no earlier side and is not counted.
        const int now = s.frames[i] > band ? 1 : s.frames[i] < -band ? -1 : side;
        if (side && now != side) ++swings;
        side = now;
    }
    return swings * rate / static_cast<double>(to - from);
}

// Note 49 plays at 8363 frames per second when the sample has no relative note or finetune. Twelve
// semitones double the rate, so note 61 gives 16726, and a finetune of 64 adds half a semitone.
double play_rate(const XmSample& s, int note) {
    return 8363.0 * std::pow(2.0, (note - 49 + s.relative_note + s.finetune / 128.0) / 12);
}

}  // namespace

// Judges drums by their sound, not their names: each unpitched instrument's sample is measured at
// the rate of its median note. The struck notes are then walked to see where bass, kicks and
// crashes fall. The kick and crash lists must be finished before that walk.
Parts parts(const XmModule& module) {
    Parts result;
    const std::vector<PlayedRow> played = play_order(module);
    const std::map<int, PartNotes> by_part = notes_by_part(module, played);
    const int bar = rows_per_bar(module);
    std::set<std::pair<int, int>> bars;
    for (const PlayedRow& p : played) bars.insert({p.order, p.row / bar});
    result.bass = bass_of(by_part);
    std::set<int> crashes;
    for (const auto& [instrument, part] : by_part) {
        if (harmonic(part)) continue;
        const int note = static_cast<int>(median(part.notes));
        const XmSample* s = sample_for(module, instrument, note);
        if (!s || s->frames.empty()) continue;
        const double rate = play_rate(*s, note);
        // Fewer than 300 swings a second means a tone under about 150 Hz. The first 10 ms are
        // skipped, because the click at the front of a kick would add fast swings.
        if (swings_per_second(*s, rate, 0.01, 0.1) < 300) result.kicks.push_back(instrument);
        // A crash rings for half a second or is looped, and is bright from its first moment. The
        // next condition allows three hits per bar on average, which keeps out bright samples
        // played as steady hats.
        const bool long_noise = (s->loop_type != 0 || static_cast<double>(s->frames.size()) / rate >= 0.5) &&
                                swings_per_second(*s, rate, 0, 0.1) > 1000;
        if (long_noise && static_cast<double>(part.notes.size()) <= 3.0 * static_cast<double>(bars.size())) crashes.insert(instrument);
    }
    const std::vector<Struck> notes = struck_notes(module, played);
    auto is_kick = [&](int i) { return std::find(result.kicks.begin(), result.kicks.end(), i) != result.kicks.end(); };
    // Both flags start true and are cleared by a note that speaks against them. In a song with no
    // bass part, ends_without_bass therefore stays true.
    result.opens_without_bass_and_kick = true;
    result.ends_without_bass = true;
    std::set<std::pair<int, int>> crashed;
    for (const Struck& n : notes) {
        if (n.played_row < static_cast<std::size_t>(2 * bar) && ((result.bass && n.instrument == result.bass) || is_kick(n.instrument)))
            result.opens_without_bass_and_kick = false;
        // The last four bars, counted in played rows: with 640 rows and 16-row bars, that is row
        // 576 and later. The sum stands on the left because played.size() - 4 * bar would wrap
        // around in a song shorter than four bars.
        if (n.played_row + static_cast<std::size_t>(4 * bar) >= played.size() && result.bass && n.instrument == result.bass)
            result.ends_without_bass = false;
        const PlayedRow& p = played[n.played_row];
        // Only a crash on the first row of a bar counts, and the set makes several crashes on one
        // downbeat count once.
        if (p.row % bar == 0 && crashes.count(n.instrument)) crashed.insert({p.order, p.row / bar});
    }
    result.downbeat_crashes = bars.empty() ? 0 : static_cast<double>(crashed.size()) / static_cast<double>(bars.size());
    return result;
}

namespace {

// An RBJ biquad, enough to cut a band out of a sample.
class Filter {
public:
    static Filter lowpass(double rate, double hz) { return make(rate, hz, false); }
    static Filter highpass(double rate, double hz) { return make(rate, hz, true); }
    // Each output depends on the two inputs and outputs before it, so frames must be fed in order,
    // and each stage of a chain needs its own Filter with its own history.
    double operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    static Filter make(double rate, double hz, bool high) {
        Filter f;
        // The cutoff is held below half the rate, where the formulas stop making sense. Dividing
        // by the square root of 2 gives the flattest passband a filter of this order can have. The
        // coefficients below are divided by a0, which is why it does not appear in operator().
        const double w = 2 * std::numbers::pi * std::min(hz, rate * 0.45) / rate, alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w);
        const double a0 = 1 + alpha;
        f.b0_ = (high ? (1 + c) : (1 - c)) / 2 / a0;
        f.b1_ = (high ? -(1 + c) : (1 - c)) / a0;
        f.b2_ = f.b0_;
        f.a1_ = -2 * c / a0;
        f.a2_ = (1 - alpha) / a0;
        return f;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Seconds the 3-9 kHz band of a sample played at rate takes to fall 20 dB below its peak, or
// nullopt where that band is next to nothing against the whole, or the sample no hard hit.
std::optional<double> band_tail_s(const XmSample& s, double rate) {
    // At 0.45 of the rate the filters stop following the cutoff they are asked for, so a sample
    // played below about 6667 frames per second has no room for a band starting at 3 kHz.
    if (s.frames.empty() || rate <= 0 || 3000 >= rate * 0.45) return std::nullopt;
    // Each edge of the band is filtered twice in a row for a steeper slope. The strong body of a
    // drum would otherwise leak into the band and hide how fast its top dies away.
    Filter h1 = Filter::highpass(rate, 3000), h2 = Filter::highpass(rate, 3000);
    Filter below1 = Filter::lowpass(rate, 3000), below2 = Filter::lowpass(rate, 3000);
    double low = 0;
    Filter l1 = Filter::lowpass(rate, 9000), l2 = Filter::lowpass(rate, 9000);
    // Levels are taken over 5 ms, 80 frames at a rate of 16000, but never over fewer than 8
    // frames.
    const auto window = std::max<std::size_t>(8, static_cast<std::size_t>(rate * 0.005));
    std::vector<double> levels;
    double band = 0, whole = 0, sum = 0;
    std::size_t in = 0;
    const std::size_t looped = s.loop_type ? std::min(s.frames.size(), s.loop_start + s.loop_length) : s.frames.size();
    // A looped drum plays on: twice round its loop, then silence.
    const std::size_t length = s.loop_type ? looped + 2 * s.loop_length : s.frames.size();
    // Runs one window of silence past the end, so that the window holding the last frames is
    // completed and its level stored.
    for (std::size_t i = 0; i < length + window; ++i) {
        double x = 0;
        if (i < s.frames.size() && i < looped) x = s.frames[i] / 32768.0;
        else if (s.loop_type && i < length) x = s.frames[s.loop_start + (i - looped) % std::max<std::size_t>(s.loop_length, 1)] / 32768.0;
        const double y = l2(l1(h2(h1(x))));
        const double under = below2(below1(x));
        low += under * under;
        band += y * y;
        whole += x * x;
        sum += y * y;
        if (++in == window) {
            // The tiny term keeps the logarithm finite for a silent window, which comes out at
            // -200 dB.
            levels.push_back(10 * std::log10(sum / static_cast<double>(window) + 1e-20));
            sum = 0;
            in = 0;
        }
    }
    // A hard hit has its body below 3 kHz as well: hats and cymbals, all top, are no hard hit.
    if (levels.empty() || band < 0.01 * whole || low < 0.25 * whole) return std::nullopt;
    const auto peak = std::max_element(levels.begin(), levels.end());
    // Counts windows from the loudest one to the first that is more than 20 dB below it: 30
    // windows of 80 frames at 16000 are 0.15 s. If the level never falls that far, the time from
    // the peak to the end is returned.
    for (auto it = peak; it != levels.end(); ++it)
        if (*it < *peak - 20) return static_cast<double>(it - peak) * static_cast<double>(window) / rate;
    return static_cast<double>(levels.end() - peak) * static_cast<double>(window) / rate;
}

// The period of a sample's wave in frames, from the normalised autocorrelation of frames
// [from, from + n): the shortest lag that comes within 5 % of the best, refined between its
// neighbours. nullopt for a wave that does not repeat.
std::optional<double> period_of(const std::vector<std::int16_t>& frames, std::size_t from, std::size_t n, std::size_t longest) {
    if (from + n + longest > frames.size() || longest < 8) return std::nullopt;
    std::vector<double> r(longest + 2, 0.0);
    // One lag more than longest, and lags from 2 although the search starts at 4, so that each lag
    // examined below has both neighbours for the peak test.
    for (std::size_t lag = 2; lag <= longest + 1; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            const double a = frames[i], b = frames[i + lag];
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        // Dividing by the energy of both stretches makes 1 a perfect repeat whatever the loudness,
        // and a decaying note can still score high. A silent stretch scores 0.
        r[lag] = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    }
    double best = 0;
    for (std::size_t lag = 4; lag <= longest; ++lag) best = std::max(best, r[lag]);
    if (best < 0.6) return std::nullopt;
    for (std::size_t lag = 4; lag <= longest; ++lag) {
        // A wave also matches itself at two and three times its period, often just as well, so
        // taking the very best lag could report a pitch an octave or more too low. The first local
        // peak close enough to the best is used.
        if (r[lag] < best * 0.95 || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double denominator = a - 2 * b + c;
        // Fits a parabola through the peak and its neighbours to get a fraction of a frame. With
        // 0.90, 1.00 and 0.94 the correction is 0.5 * -0.04 / -0.16 = 0.125, a little towards the
        // higher neighbour. At short periods a whole frame would be many cents.
        return static_cast<double>(lag) + (denominator != 0 ? 0.5 * (a - c) / denominator : 0);
    }
    return std::nullopt;
}

// Where the wave of a sample repeats, and the pitch it sounds at C-4 in cents off middle C.
std::optional<double> cents_at_c4(const XmSample& s) {
    if (s.frames.size() < 2048) return std::nullopt;
    const double rate = play_rate(s, 49);
    const std::size_t n = std::min<std::size_t>(4096, s.frames.size() / 3);
    // Looks inside the loop where it is long enough, since that is the part that sustains, and
    // otherwise a fifth of the way in, past most of the attack, where the pitch is least steady.
    const std::size_t from = s.loop_type && s.loop_length > n ? s.loop_start : s.frames.size() / 5;
    // Down to 30 Hz at C-4.
    const auto longest = std::min(static_cast<std::size_t>(rate / 30), s.frames.size() > from + n ? s.frames.size() - from - n : 0);
    const auto period = period_of(s.frames, from, n, longest);
    if (!period) return std::nullopt;
    // 1200 cents make an octave. A period of 32 frames at a rate of 8363 is 261.34 Hz, about 1.9
    // cents below middle C.
    return 1200 * std::log2(rate / *period / 261.6255653);
}

}  // namespace

namespace {

// Semitones a sample sounds off the cell note it is played at: from the pitch of its wave where
// it repeats; for a wave that does not (a drum, noise), its relative note.
int sounding_offset(const XmSample& s) {
    const auto cents = cents_at_c4(s);
    return cents ? static_cast<int>(std::lround(*cents / 100)) : s.relative_note;
}

}  // namespace

// Finds two kinds of repetition: near is the share of single-channel bars whose notes return
// within eight bars, and far the share of whole bars copied exactly from sixteen or more bars
// back.
BarRepeats bar_repeats(const XmModule& module) {
    BarRepeats result;
    const std::vector<PlayedRow> played = play_order(module);
    const int bar = rows_per_bar(module);
    struct Bar {
        std::vector<XmCell> cells;
        std::vector<std::pair<int, int>> notes;  // per cell: note and instrument
        bool any = false;
    };
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < played.size(); ++i) {
        // Bars are cut every bar rows of playing time from the start of the song, not from the
        // start of each pattern as in lead_line. After a pattern cut short by a break, they may
        // cross pattern borders.
        if (i % static_cast<std::size_t>(bar) == 0) bars.emplace_back();
        const XmPattern& p = module.patterns[static_cast<std::size_t>(played[i].pattern)];
        for (int ch = 0; ch < module.channels; ++ch) {
            const XmCell& c = p.cells[static_cast<std::size_t>(played[i].row * module.channels + ch)];
            bars.back().cells.push_back(c);
            bars.back().notes.emplace_back(c.note, c.instrument);
            if (is_note(c.note)) bars.back().any = true;
        }
    }
    // A channel's bar: its notes and instruments, row by row.
    const auto channel_bar = [&](std::size_t b, int ch) {
        std::vector<std::pair<int, int>> v;
        bool any = false;
        for (std::size_t k = static_cast<std::size_t>(ch); k < bars[b].notes.size(); k += static_cast<std::size_t>(module.channels)) {
            v.push_back(bars[b].notes[k]);
            any = any || is_note(static_cast<std::uint8_t>(bars[b].notes[k].first));
        }
        return any ? v : std::vector<std::pair<int, int>>{};
    };
    int channel_bars = 0, near = 0, counted = 0, far = 0;
    for (int ch = 0; ch < module.channels; ++ch) {
        std::vector<std::vector<std::pair<int, int>>> line;
        for (std::size_t b = 0; b < bars.size(); ++b) line.push_back(channel_bar(b, ch));
        for (std::size_t b = 0; b < line.size(); ++b) {
            if (line[b].empty()) continue;
            ++channel_bars;
            // Looks back at most eight bars and stops at the first match, so a bar counts once
            // however often it was heard. Volume and effects are not compared, so a repeat with
            // new dynamics still counts.
            for (std::size_t back = 1; back <= 8 && back <= b; ++back)
                if (line[b - back] == line[b]) {
                    ++near;
                    break;
                }
        }
    }
    for (std::size_t b = 0; b < bars.size(); ++b) {
        if (!bars[b].any) continue;
        ++counted;
        bool again = false;
        // A bar whose notes were already heard within eight bars is ordinary looping and cannot
        // count as far, though it stays in the total that far is divided by.
        for (std::size_t back = 1; back <= 8 && back <= b && !again; ++back) again = bars[b - back].notes == bars[b].notes;
        if (again) continue;
        // Here whole cells must agree, volume and effects included, at a distance of sixteen bars
        // or more: bar 20 is compared with bars 0 to 4.
        for (std::size_t earlier = 0; earlier + 16 <= b; ++earlier)
            if (bars[earlier].cells == bars[b].cells) {
                ++far;
                break;
            }
    }
    if (channel_bars) result.near = static_cast<double>(near) / channel_bars;
    if (counted) result.far = static_cast<double>(far) / counted;
    return result;
}

// A drum here is a part that plays one or two different notes, at least 16 times. Each is measured
// at the rate of its median note, because pitch changes how long a tail lasts. The result is 0
// when no drum has a measurable tail.
double longest_drum_tail_s(const XmModule& module) {
    const std::vector<PlayedRow> played = play_order(module);
    double longest = 0;
    for (const auto& [instrument, part] : notes_by_part(module, played)) {
        if (part.distinct.size() > 2 || part.notes.size() < 16) continue;
        const int note = static_cast<int>(median(part.notes));
        const XmSample* s = sample_for(module, instrument, note);
        if (!s) continue;
        if (const auto tail = band_tail_s(*s, play_rate(*s, note))) longest = std::max(longest, *tail);
    }
    return longest;
}

std::vector<double> sample_tunings(const XmModule& module) {
    const std::vector<PlayedRow> played = play_order(module);
    std::vector<double> cents;
    for (const auto& [instrument, part] : notes_by_part(module, played)) {
        if (part.distinct.size() < 5) continue;
        const XmInstrument& ins = module.instruments[static_cast<std::size_t>(instrument - 1)];
        for (const XmSample& s : ins.samples)
            if (const auto off = cents_at_c4(s)) cents.push_back(*off - 100 * std::round(*off / 100));
    }
    return cents;
}

// Averages on a circle, one semitone to a full turn, because -49 and 49 cents are nearly the same
// tuning: a plain mean would call them 0, while this puts them at 50 cents one way or the other.
// The length of the mean vector is the concentration, 1 when all agree and near 0 when they are
// spread evenly.
Tuning tuning_of(const std::vector<double>& cents) {
    Tuning t;
    if (cents.empty()) return t;
    double x = 0, y = 0;
    for (double c : cents) {
        x += std::cos(2 * std::numbers::pi * c / 100);
        y += std::sin(2 * std::numbers::pi * c / 100);
    }
    x /= static_cast<double>(cents.size());
    y /= static_cast<double>(cents.size());
    t.concentration = std::hypot(x, y);
    t.centre_cents = std::atan2(y, x) * 100 / (2 * std::numbers::pi);
    return t;
}

// Finds an effect word standing on its own, ignoring case: "train" matches in "Train 2" but not in
// "trainer". Digits and punctuation count as word ends, so "wind2" matches.
bool is_sound_effect_name(const std::string& name) {
    static const char* const kEffects[] = {
        "fire", "crackle", "crackling", "foghorn", "train", "wheels", "rail", "rails", "sleigh", "sleighbells",
        "wind", "surf", "waves", "rain", "thunder", "storm", "bird", "birds", "gull", "gulls", "seagull",
        "steam", "clock", "footsteps", "door", "creak", "splash", "water", "sea", "ocean", "engine", "siren",
        "crossing", "grind", "horn blast",
    };
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* effect : kEffects) {
        const std::string word(effect);
        // The search goes on after a match inside a longer word: in "brain rain" the first "rain"
        // fails and the second one counts.
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
            const std::size_t after = at + word.size();
            const bool ends = after == lower.size() || !std::isalpha(static_cast<unsigned char>(lower[after]));
            if (starts && ends) return true;
        }
    }
    return false;
}

// Gathers the measures that need no rendered sound. It follows the song once through for notes and
// effects, then goes over every stored sample, played or not, and fills in the results of the
// other functions in this namespace.
SongMeasures measure_data(const XmModule& module) {
    SongMeasures m;
    m.title = module.title;
    // Titles are read as "artist - song". Without that separator the whole title is taken as the
    // artist, which matters where measure_set compares artists by exact name.
    const std::size_t dash = module.title.find(" - ");
    m.artist = dash == std::string::npos ? module.title : module.title.substr(0, dash);
    m.channels = module.channels;
    const std::vector<PlayedRow> played = play_order(module);

    // Order reuse, over the order positions the song plays.
    std::set<int> positions, patterns_heard;
    int reused = 0;
    for (const PlayedRow& p : played) {
        // Just the first row of each order position goes further. Positions playing patterns 0, 1,
        // 0, 2 have one reuse in four, 0.25.
        if (!positions.insert(p.order).second) continue;
        if (!patterns_heard.insert(p.pattern).second) ++reused;
    }
    m.order_reuse = positions.empty() ? 0 : static_cast<double>(reused) / static_cast<double>(positions.size());
    m.lead = lead_line(module);
    m.form = form_signature(module);
    m.harmony = harmony(module);
    m.parts = parts(module);
    std::set<int> played_patterns(patterns_heard);
    for (int p : played_patterns)
        if (module.patterns[static_cast<std::size_t>(p)].rows != 64) ++m.odd_length_patterns;

    // Effects and the volume column, cell by cell in playing order.
    int speed = module.speed, bpm = module.bpm;
    int volume_column = 0, panning = 0, vibrato = 0, slides = 0;
    std::set<int> volume_values, vibrato_settings;
    std::set<int> sounding;
    each_cell(module, played, [&](std::size_t, int, const XmCell& c, int instrument) {
        if (is_note(c.note)) {
            ++m.notes;
            if (c.volume) {
                ++volume_column;
                volume_values.insert(c.volume);
            }
            const XmSample* s = sample_for(module, instrument, c.note);
            // An instrument gets in only when sample_for finds a sample with sound in it. Its
            // number is then known to be valid, and the name lookup at the end relies on that.
            if (s && !s->frames.empty()) sounding.insert(instrument);
        }
        // The upper four bits of the volume column choose a command, counted together with the
        // matching effects: 6 to 9 are slides, A and B vibrato, C to E panning and F portamento.
        const int v = c.volume >> 4;
        if (v >= 0x6 && v <= 0x9) ++slides;
        if (v == 0xA || v == 0xB) {
            ++vibrato;
            vibrato_settings.insert(c.volume);
        }
        if (v >= 0xC && v <= 0xE) ++panning;
        if (v == 0xF) ++m.portamentos;
        const int x = c.param >> 4, y = c.param & 0x0F;
        switch (c.effect) {
            case 0x0: if (c.param) ++m.arpeggios; break;
            case 0x1: case 0x2: case 0x3: ++m.portamentos; break;
            // Offsets of 0x400 here and 0x600 below keep settings from the two effects apart from
            // each other and from volume column values, which stay below 0x100.
            case 0x4: ++vibrato; vibrato_settings.insert(0x400 + c.param); break;
            case 0x5: ++m.portamentos; ++slides; break;
            case 0x6: ++vibrato; ++slides; vibrato_settings.insert(0x600 + c.param); break;
            case 0x8: ++panning; break;
            case 0x9: ++m.sample_offsets; break;
            case 0xA: ++slides; break;
            case 0xB: ++m.pattern_breaks; break;
            case 0xD: ++m.pattern_breaks; break;
            case 0xE:
                if (x == 0x1 || x == 0x2) ++m.portamentos;
                if (x == 0xA || x == 0xB) ++slides;
                break;
            case 0xF:
                // Parameters below 0x20 set the speed and higher ones the BPM. A change counts
                // only when the value differs from the one in force, so a song that restates its
                // own speed at the top of a pattern shows no tempo change.
                if (c.param == 0) break;
                if (c.param < 0x20 && c.param != speed) {
                    speed = c.param;
                    ++m.tempo_changes;
                } else if (c.param >= 0x20 && c.param != bpm) {
                    bpm = c.param;
                    ++m.tempo_changes;
                }
                break;
            case 0x19: ++panning; break;
            case 0x21: if (x == 0x1 || x == 0x2) ++m.portamentos; break;
            default: break;
        }
        (void)y;
    });
    const double per_100 = m.notes > 0 ? 100.0 / m.notes : 0;
    m.volume_column_share = m.notes > 0 ? static_cast<double>(volume_column) / m.notes : 0;
    m.volume_values = static_cast<int>(volume_values.size());
    m.panning_per_100 = panning * per_100;
    m.vibrato_per_100 = vibrato * per_100;
    m.vibrato_settings.assign(vibrato_settings.begin(), vibrato_settings.end());
    m.volume_slides_per_100 = slides * per_100;

    // Samples.
    int multiples = 0, at_0977 = 0, sixteen = 0;
    std::vector<double> peaks_db;
    for (const XmInstrument& ins : module.instruments) {
        for (const XmSample& s : ins.samples) {
            if (s.frames.empty()) continue;
            ++m.samples;
            if (s.frames.size() % 1024 == 0) ++multiples;
            if (s.sixteen_bit) ++sixteen;
            int peak = 0;
            // The cast to int comes first because the positive of -32768 does not fit in 16 bits.
            for (std::int16_t f : s.frames) peak = std::max(peak, std::abs(static_cast<int>(f)));
            if (std::lround(peak / 32768.0 * 1000) == 977) ++at_0977;
            // Taking at least 1 keeps the logarithm finite for a sample of zeros, which then
            // counts as about -90 dB.
            peaks_db.push_back(20 * std::log10(std::max(peak, 1) / 32768.0));
            m.sample_hashes.push_back(hash_of(s.frames));
        }
    }
    if (m.samples > 0) {
        m.samples_1024 = static_cast<double>(multiples) / m.samples;
        m.peaks_at_0977 = static_cast<double>(at_0977) / m.samples;
        m.sixteen_bit_share = static_cast<double>(sixteen) / m.samples;
        m.peak_spread_db = percentile(peaks_db, 75) - percentile(peaks_db, 25);
    }
    std::vector<double> shares;  // of the looped samples
    for (const XmInstrument& ins : module.instruments) {
        for (const XmSample& s : ins.samples) {
            if (s.loop_type == 0) continue;
            if (const auto share = sample_loop_static_share(s.frames, s.loop_start, s.loop_length, s.loop_type == 2))
                shares.push_back(*share);
        }
    }
    // Counts the looped samples that gave a share, so one for which no value came back is missing
    // from the count as well as from the median.
    m.looped_samples = static_cast<int>(shares.size());
    m.static_share = median(shares);
    m.sounding_instruments = static_cast<int>(sounding.size());
    std::vector<double> rates;
    for (const XmInstrument& ins : module.instruments)
        for (const XmSample& s : ins.samples)
            if (!s.frames.empty()) rates.push_back(play_rate(s, 49));
    m.median_rate_hz = median(rates);
    m.drum_tail_s = longest_drum_tail_s(module);
    m.tunings = sample_tunings(module);
    m.tuning = tuning_of(m.tunings);
    m.repeats = bar_repeats(module);
    m.speed = module.speed;
    m.bpm = module.bpm;
    // A speed of 6 at 125 BPM gives 120 ms per row. This uses the module's starting values, not
    // later tempo changes.
    m.row_ms = module.bpm > 0 ? 2500.0 * module.speed / module.bpm : 0;
    for (int i : sounding) {
        const std::string& name = module.instruments[static_cast<std::size_t>(i - 1)].name;
        if (is_sound_effect_name(name)) m.sound_effects.push_back(name);
    }
    return m;
}

std::optional<SongMeasures> measure_song(std::span<const std::uint8_t> module_bytes) {
    // Parses first, so that data which is no module is turned down before the costly rendering.
    // The overload called at the end parses it again for its own use.
    if (!read_xm(module_bytes)) return std::nullopt;
    const std::optional<Render> render = render_once(module_bytes);
    if (!render) return std::nullopt;
    return measure_song(module_bytes, *render);
}

std::optional<SongMeasures> measure_song(std::span<const std::uint8_t> module_bytes, const Render& render) {
    const std::optional<XmModule> module = read_xm(module_bytes);
    if (!module) return std::nullopt;
    SongMeasures m = measure_data(*module);
    m.seconds = static_cast<double>(render.frames()) / kRenderRate;
    std::vector<float> mono(render.frames());
    // The render interleaves left and right samples, so frame i is found at 2 * i and 2 * i + 1;
    // their average is the mono signal.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (render.stereo[2 * i] + render.stereo[2 * i + 1]);
    m.high_tonal = high_tonal_line_share(mono, kRenderRate);
    m.balance = balance(render.stereo, kRenderRate);
    m.body_db = body_loudness_db(render.stereo);
    m.audio_repetition = audio_repetition(chroma(render.stereo, kRenderRate));
    m.top_band_spread_db = top_band_spread_db(render.stereo, kRenderRate);
    m.onsets_on_grid = onsets_on_grid(render.stereo, kRenderRate, render.row_frames);
    return m;
}

SetMeasures measure_set(const std::vector<SongMeasures>& songs) {
    SetMeasures set;
    std::map<std::string, int> forms;
    std::map<std::vector<int>, int> vibratos;
    std::set<std::uint64_t> vintu, dorrum;
    for (const SongMeasures& s : songs) {
        // The counter is raised inside the comparison, so the largest group is known without a
        // second pass. The vibrato count below works the same way but leaves out songs without
        // vibrato, which would otherwise form a group of their own.
        set.most_songs_sharing_a_form = std::max(set.most_songs_sharing_a_form, ++forms[s.form]);
        if (s.tempo_changes > 0) ++set.songs_changing_tempo;
        if (s.pattern_breaks > 0 || s.odd_length_patterns > 0) ++set.songs_with_breaks_or_odd_lengths;
        if (s.volume_slides_per_100 > 0) ++set.songs_with_volume_slides;
        if (!s.sound_effects.empty()) ++set.songs_with_sound_effects;
        if (!s.vibrato_settings.empty())
            set.most_songs_sharing_vibrato = std::max(set.most_songs_sharing_vibrato, ++vibratos[s.vibrato_settings]);
        if (s.sample_offsets > 0) ++set.songs_with_sample_offset;
        if (s.portamentos > 0) ++set.songs_with_portamento;
        if (s.arpeggios > 0) ++set.songs_with_arpeggio;
        if (s.channels % 2 != 0) set.even_channels = false;
        if (s.parts.opens_without_bass_and_kick) ++set.songs_opening_without_bass_and_kick;
        if (s.parts.ends_without_bass) ++set.songs_ending_without_bass;
        if (s.harmony.chords_outside_key > 0) ++set.songs_outside_key;
        if (s.harmony.chords.size() >= 6) ++set.songs_with_six_chords;
        if (s.artist == "vintu") vintu.insert(s.sample_hashes.begin(), s.sample_hashes.end());
        if (s.artist == "dorrum") dorrum.insert(s.sample_hashes.begin(), s.sample_hashes.end());
    }
    // Both sides are sets of hashes, so a sample used in several songs by the same artist counts
    // once.
    for (std::uint64_t h : vintu) set.samples_shared_between_artists += static_cast<int>(dorrum.count(h));
    std::set<int> speeds;
    for (const SongMeasures& s : songs) {
        speeds.insert(s.speed);
        // The first song sets both ends of each range, so the starting values in SetMeasures
        // cannot pass for a measurement.
        const bool first = &s == &songs.front();
        set.lowest_speed = first ? s.speed : std::min(set.lowest_speed, s.speed);
        set.highest_speed = first ? s.speed : std::max(set.highest_speed, s.speed);
        set.lowest_bpm = first ? s.bpm : std::min(set.lowest_bpm, s.bpm);
        set.highest_bpm = first ? s.bpm : std::max(set.highest_bpm, s.bpm);
        set.quietest_body_db = first ? s.body_db : std::min(set.quietest_body_db, s.body_db);
        set.loudest_body_db = first ? s.body_db : std::max(set.loudest_body_db, s.body_db);
        // Requires a song with samples, at most half of them 16-bit, and a median rate at C-4 of
        // no more than 17500. The first test matters because a song without samples has a 16-bit
        // share that says nothing.
        if (s.samples > 0 && s.sixteen_bit_share <= 0.5 && s.median_rate_hz <= 17500) ++set.songs_of_8bit_low_rate;
    }
    set.distinct_speeds = static_cast<int>(speeds.size());
    return set;
}

}  // namespace measures
