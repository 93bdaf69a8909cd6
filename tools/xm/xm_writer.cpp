/*
 * Turns a Module into the bytes of an XM (Extended Module) file and saves them. serialize first
 * runs check_module, which throws on values that do not fit the format; the writing functions rely
 * on this and narrow numbers without testing them again. Header, patterns and instruments then go
 * in file order through ByteWriter, which puts the low byte first on any host. Bad modules are
 * reported by exception, but write_file reports disk trouble by returning false.
 */
#include "tools/xm/xm_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace xm {
namespace {

// Counted from the size field itself: 4 bytes for it, 16 for eight two-byte fields and 256 for the
// order table.
constexpr std::size_t kHeaderSizeFromOffset60 = 276;
// Must equal what write_instrument puts out before the first sample header, since readers use it
// to find that header. Adding a field there means changing this number.
constexpr std::uint32_t kInstrumentHeaderSize = 263;
// The part written for every instrument: 4 + 22 + 1 + 2 + 4 bytes.
constexpr std::uint32_t kEmptyInstrumentHeaderSize = 33;
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr std::size_t kMaxEnvelopePoints = 12;

// Does not return, so a check may rely on the ones before it having passed.
void fail(const std::string& what) { throw std::invalid_argument("xm: " + what); }

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v & 0xFF));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // Cut to width and padded with spaces, as FastTracker 2 stores its names.
    void text(const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            u8(static_cast<std::uint8_t>(i < s.size() ? s[i] : ' '));
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    std::size_t size() const { return bytes_.size(); }
    // Moves the buffer out, so this is the last call to make on a writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Throws on the first broken rule. Limits here guard the narrowing casts and fixed-size tables of
// the writing functions, so loosening one means checking the code that writes that field.
void check_module(const Module& m) {
    if (m.channels < 1 || m.channels > 32) fail("channel count must be 1..32");
    if (m.speed < 1 || m.speed > 31) fail("speed must be 1..31");
    // The ranges for speed and bpm do not overlap, as in the XM speed effect, where values below
    // 32 set the speed and the others the tempo.
    if (m.bpm < 32 || m.bpm > 255) fail("bpm must be 32..255");
    if (m.orders.empty() || m.orders.size() > 256) fail("order list must hold 1..256 entries");
    if (m.restart_position >= m.orders.size()) fail("restart position lies past the order list");
    if (m.patterns.empty() || m.patterns.size() > 256) fail("module must hold 1..256 patterns");
    if (m.instruments.size() > 128) fail("module may hold at most 128 instruments");
    for (std::uint8_t order : m.orders)
        if (order >= m.patterns.size()) fail("order list names a missing pattern");

    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        const Pattern& pattern = m.patterns[p];
        const std::string where = "pattern " + std::to_string(p) + ": ";
        if (pattern.rows < 1 || pattern.rows > 256) fail(where + "row count must be 1..256");
        if (pattern.channels != m.channels) fail(where + "channel count differs from the module's");
        // Packed cells carry no row or channel marks. A reader counts rows x channels cells, so
        // one too many or too few would misplace the rest.
        if (pattern.cells.size() != static_cast<std::size_t>(pattern.rows) * pattern.channels)
            fail(where + "cell count is not rows x channels");
        for (const Cell& c : pattern.cells) {
            if (c.note > kKeyOff) fail(where + "note out of range");
            // Instrument numbers in cells start at 1 and 0 means none, so a number equal to the
            // instrument count is valid.
            if (c.instrument > m.instruments.size()) fail(where + "cell names a missing instrument");
            // 0 leaves the column empty, 0x10..0x50 set volume 0..64, and 0x60 upwards are volume
            // column effects; the gaps between are refused.
            if (c.volume != 0 && c.volume < 0x10) fail(where + "volume column byte out of range");
            if (c.volume > 0x50 && c.volume < 0x60) fail(where + "volume column byte out of range");
            if (c.effect > 0x23) fail(where + "effect number out of range");
        }
    }

    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        const Instrument& ins = m.instruments[i];
        const std::string where = "instrument " + std::to_string(i + 1) + ": ";
        if (ins.samples.size() > 16) fail(where + "at most 16 samples");
        // An instrument without samples is written without its keymap, so the keymap is not
        // checked then.
        for (std::uint8_t s : ins.keymap)
            if (!ins.samples.empty() && s >= ins.samples.size()) fail(where + "keymap names a missing sample");
        // Point counts, values and ticks are checked even for a disabled envelope, because its
        // points are written all the same.
        for (const Envelope* env : {&ins.volume_envelope, &ins.panning_envelope}) {
            if (env->points.size() > kMaxEnvelopePoints) fail(where + "envelope has more than 12 points");
            if (env->enabled && env->points.empty()) fail(where + "enabled envelope has no points");
            for (std::size_t k = 0; k < env->points.size(); ++k) {
                if (env->points[k].value > 64) fail(where + "envelope value above 64");
                // Equal ticks are refused too, as two points at one tick leave no time to move
                // between them.
                if (k > 0 && env->points[k].tick <= env->points[k - 1].tick)
                    fail(where + "envelope ticks must increase");
            }
            if (env->sustain && env->sustain_point >= env->points.size())
                fail(where + "envelope sustain point missing");
            // A loop may start and end on the same point.
            if (env->loop && (env->loop_start > env->loop_end || env->loop_end >= env->points.size()))
                fail(where + "envelope loop points missing");
        }
        if (ins.vibrato.type > 3 || ins.vibrato.depth > 15 || ins.vibrato.rate > 63)
            fail(where + "auto-vibrato out of range");
        if (ins.fadeout > 0xFFF) fail(where + "fadeout above 0xFFF");
        for (const Sample& s : ins.samples) {
            if (s.volume > 64) fail(where + "sample volume above 64");
            const std::size_t bytes_per_frame = s.sixteen_bit ? 2 : 1;
            // The limit is in bytes, as is the length field in the file: a sixteen-bit sample may
            // hold half as many frames as an eight-bit one.
            if (s.frames.size() * bytes_per_frame > 0xFFFFFFFFu / 2) fail(where + "sample too long");
            if (s.loop != LoopType::None) {
                if (s.loop_length == 0) fail(where + "looped sample needs a loop length");
                // Added in 64 bits, since two large 32-bit values could wrap round and pass the
                // test.
                if (static_cast<std::uint64_t>(s.loop_start) + s.loop_length > s.frames.size())
                    fail(where + "sample loop runs past its end");
            }
        }
    }
}

std::vector<std::uint8_t> pack_pattern(const Pattern& pattern) {
    constexpr int kRowsOfAnEmptyPattern = 64;
    ByteWriter out;
    bool any = false;
    for (const Cell& c : pattern.cells) {
        if (!c.empty()) any = true;
        // Five non-zero fields would take six bytes with a flag byte, so such a cell is stored
        // bare in five.
        const bool all = c.note && c.instrument && c.volume && c.effect && c.param;
        if (all) {
            // A full cell is stored unpacked: its note byte (< 0x80) tells the reader so.
            for (std::uint8_t b : {c.note, c.instrument, c.volume, c.effect, c.param}) out.u8(b);
            continue;
        }
        // The high bit marks a flag byte and each low bit announces one field that follows. Note
        // 49 with instrument 1 and nothing else becomes 0x83, 49, 1; an empty cell is the single
        // byte 0x80. Fields must follow in bit order, and one left out reads back as zero, so
        // effect 0 with a parameter stores the parameter alone.
        std::uint8_t flags = 0x80;
        if (c.note) flags |= 0x01;
        if (c.instrument) flags |= 0x02;
        if (c.volume) flags |= 0x04;
        if (c.effect) flags |= 0x08;
        if (c.param) flags |= 0x10;
        out.u8(flags);
        if (c.note) out.u8(c.note);
        if (c.instrument) out.u8(c.instrument);
        if (c.volume) out.u8(c.volume);
        if (c.effect) out.u8(c.effect);
        if (c.param) out.u8(c.param);
    }
    // FastTracker 2 stores an all-empty pattern as no data at all, and reads no data as 64 empty
    // rows; an empty pattern of another length keeps its cells.
    if (!any && pattern.rows == kRowsOfAnEmptyPattern) return {};
    return out.take();
}

// Takes 48 bytes whatever the envelope holds, with unused points as zeros, because the fields
// after it sit at fixed places.
void write_envelope_points(ByteWriter& out, const Envelope& env) {
    for (std::size_t k = 0; k < kMaxEnvelopePoints; ++k) {
        if (k < env.points.size()) {
            out.u16(env.points[k].tick);
            out.u16(env.points[k].value);
        } else {
            out.u32(0);
        }
    }
}

std::uint8_t envelope_type(const Envelope& env) {
    return static_cast<std::uint8_t>((env.enabled ? 1 : 0) | (env.sustain ? 2 : 0) | (env.loop ? 4 : 0));
}

// Stores each frame as its difference from the one before, wrapping at the word size. From 32000
// to -32000 the difference is -64000, stored as 1536; the reader adds it with the same wrap and
// lands on -32000 again.
void write_sample_data(ByteWriter& out, const Sample& s) {
    if (s.sixteen_bit) {
        std::int16_t previous = 0;
        for (std::int16_t frame : s.frames) {
            out.u16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(frame) - static_cast<std::uint16_t>(previous)));
            previous = frame;
        }
    } else {
        std::uint8_t previous = 0;
        for (std::int16_t frame : s.frames) {
            // Keeps the high byte, so 32000 (0x7D00) becomes 125. The difference is taken between
            // these reduced values, so the lost low bits do not build up into a drift.
            const auto high = static_cast<std::uint8_t>(static_cast<std::uint16_t>(frame) >> 8);
            out.u8(static_cast<std::uint8_t>(high - previous));
            previous = high;
        }
    }
}

void write_instrument(ByteWriter& out, const Instrument& ins) {
    const auto sample_count = static_cast<std::uint16_t>(ins.samples.size());
    // The size has to match the early return below: without samples the header ends after 33
    // bytes.
    out.u32(sample_count ? kInstrumentHeaderSize : kEmptyInstrumentHeaderSize);
    out.text(ins.name, 22);
    out.u8(0);  // instrument type
    out.u16(sample_count);
    out.u32(kSampleHeaderSize);
    if (sample_count == 0) return;

    for (std::uint8_t s : ins.keymap) out.u8(s);
    write_envelope_points(out, ins.volume_envelope);
    write_envelope_points(out, ins.panning_envelope);
    out.u8(static_cast<std::uint8_t>(ins.volume_envelope.points.size()));
    out.u8(static_cast<std::uint8_t>(ins.panning_envelope.points.size()));
    out.u8(ins.volume_envelope.sustain_point);
    out.u8(ins.volume_envelope.loop_start);
    out.u8(ins.volume_envelope.loop_end);
    out.u8(ins.panning_envelope.sustain_point);
    out.u8(ins.panning_envelope.loop_start);
    out.u8(ins.panning_envelope.loop_end);
    out.u8(envelope_type(ins.volume_envelope));
    out.u8(envelope_type(ins.panning_envelope));
    out.u8(ins.vibrato.type);
    out.u8(ins.vibrato.sweep);
    out.u8(ins.vibrato.depth);
    out.u8(ins.vibrato.rate);
    out.u16(ins.fadeout);
    out.zeros(22);  // MIDI settings and reserved bytes, unused

    for (const Sample& s : ins.samples) {
        const std::uint32_t bytes_per_frame = s.sixteen_bit ? 2 : 1;
        const bool looped = s.loop != LoopType::None;
        // The file counts length and loop in bytes while Sample counts frames: 1000 sixteen-bit
        // frames are written as 2000.
        out.u32(static_cast<std::uint32_t>(s.frames.size()) * bytes_per_frame);
        out.u32(looped ? s.loop_start * bytes_per_frame : 0);
        out.u32(looped ? s.loop_length * bytes_per_frame : 0);
        out.u8(s.volume);
        out.u8(static_cast<std::uint8_t>(s.finetune));
        // The low bits hold the kind of loop and 0x10 marks sixteen-bit data, telling the reader
        // which form of difference to undo.
        out.u8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(s.loop) | (s.sixteen_bit ? 0x10 : 0)));
        out.u8(s.panning);
        out.u8(static_cast<std::uint8_t>(s.relative_note));
        // FastTracker 2 keeps the length of the name in the otherwise unused byte before it.
        out.u8(static_cast<std::uint8_t>(std::min<std::size_t>(s.name.size(), 22)));
        out.text(s.name, 22);
    }
    // Data follows only after all the sample headers, in the same order, as a reader finds each
    // block by adding up the lengths.
    for (const Sample& s : ins.samples) write_sample_data(out, s);
}

}  // namespace

// Throws std::invalid_argument before writing any byte if the module breaks a rule. The text,
// marker byte and version fill exactly 60 bytes (17 + 20 + 1 + 20 + 2), where the header size
// field must stand.
std::vector<std::uint8_t> serialize(const Module& m) {
    check_module(m);
    ByteWriter out;
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text(m.tracker_name, 20);
    out.u16(0x0104);
    out.u32(kHeaderSizeFromOffset60);
    out.u16(static_cast<std::uint16_t>(m.orders.size()));
    out.u16(m.restart_position);
    out.u16(static_cast<std::uint16_t>(m.channels));
    out.u16(static_cast<std::uint16_t>(m.patterns.size()));
    out.u16(static_cast<std::uint16_t>(m.instruments.size()));
    out.u16(m.linear_frequencies ? 1 : 0);
    out.u16(m.speed);
    out.u16(m.bpm);
    // The table has 256 bytes whatever the song length; the count written above tells how many are
    // in use.
    for (std::size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (const Pattern& pattern : m.patterns) {
        const std::vector<std::uint8_t> packed = pack_pattern(pattern);
        // Covers this field and the three after it: 4 + 1 + 2 + 2 bytes.
        out.u32(9);  // pattern header length
        out.u8(0);  // packing type
        out.u16(static_cast<std::uint16_t>(pattern.rows));
        // Fits 16 bits: a cell takes at most five bytes, so the largest pattern, 256 rows of 32
        // channels, needs 40960. A size of 0 stands for the empty 64-row pattern.
        out.u16(static_cast<std::uint16_t>(packed.size()));
        out.append(packed);
    }
    for (const Instrument& ins : m.instruments) write_instrument(out, ins);
    return out.take();
}

bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // Opening empties an existing file, so a write that fails later leaves the old content lost.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the result is read, because buffered bytes may reach the disk only now and a
    // failure would otherwise go unreported.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace xm
