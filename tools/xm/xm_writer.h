// Writes FastTracker 2 Extended Modules (.xm, format version 0x0104).
//
// A Module is plain data; serialize() checks it and turns it into the bytes of an .xm file.
// Names longer than their field are cut; everything else that does not fit the format is
// rejected with std::invalid_argument rather than written as a file no tracker would read.
#ifndef ZOQ_TOOLS_XM_WRITER_H
#define ZOQ_TOOLS_XM_WRITER_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace xm {

// Note numbers of a cell: 1 is C-0, 49 is C-4 (a sample's own pitch at relative note 0),
// 96 is B-7. 97 releases the note (key off).
inline constexpr std::uint8_t kNoNote = 0;
inline constexpr std::uint8_t kKeyOff = 97;

// Standard effect numbers; extended effects are kExtended with param 0xXY (X the sub-command).
namespace fx {
inline constexpr std::uint8_t kArpeggio = 0x0;
inline constexpr std::uint8_t kPortaUp = 0x1;
inline constexpr std::uint8_t kPortaDown = 0x2;
inline constexpr std::uint8_t kTonePorta = 0x3;
inline constexpr std::uint8_t kVibrato = 0x4;
inline constexpr std::uint8_t kTonePortaVolSlide = 0x5;
inline constexpr std::uint8_t kVibratoVolSlide = 0x6;
inline constexpr std::uint8_t kTremolo = 0x7;
inline constexpr std::uint8_t kSetPanning = 0x8;
inline constexpr std::uint8_t kSampleOffset = 0x9;
inline constexpr std::uint8_t kVolumeSlide = 0xA;
inline constexpr std::uint8_t kPositionJump = 0xB;
inline constexpr std::uint8_t kSetVolume = 0xC;
inline constexpr std::uint8_t kPatternBreak = 0xD;
inline constexpr std::uint8_t kExtended = 0xE;
inline constexpr std::uint8_t kSetSpeedOrBpm = 0xF;
inline constexpr std::uint8_t kSetGlobalVolume = 0x10;  // G
inline constexpr std::uint8_t kGlobalVolumeSlide = 0x11;  // H
inline constexpr std::uint8_t kKeyOffAt = 0x14;  // K
inline constexpr std::uint8_t kSetEnvelopePosition = 0x15;  // L
inline constexpr std::uint8_t kPanningSlide = 0x19;  // P
inline constexpr std::uint8_t kRetrigVolSlide = 0x1B;  // R
inline constexpr std::uint8_t kTremor = 0x1D;  // T
inline constexpr std::uint8_t kExtraFinePorta = 0x21;  // X
}  // namespace fx

// Volume column: 0x10 + v sets volume v (0..64); the high nibble selects a command otherwise.
namespace vol {
inline constexpr std::uint8_t kNone = 0x00;
inline constexpr std::uint8_t set(int volume) { return static_cast<std::uint8_t>(0x10 + volume); }
inline constexpr std::uint8_t kSlideDown = 0x60;
inline constexpr std::uint8_t kSlideUp = 0x70;
inline constexpr std::uint8_t kFineDown = 0x80;
inline constexpr std::uint8_t kFineUp = 0x90;
inline constexpr std::uint8_t kVibratoSpeed = 0xA0;
inline constexpr std::uint8_t kVibratoDepth = 0xB0;
inline constexpr std::uint8_t kPanning = 0xC0;
inline constexpr std::uint8_t kPanSlideLeft = 0xD0;
inline constexpr std::uint8_t kPanSlideRight = 0xE0;
inline constexpr std::uint8_t kTonePorta = 0xF0;
}  // namespace vol

// One channel of one row. Zero in a field means "nothing there" (instrument numbers start at 1;
// effect 0 with param 0 is no effect).
struct Cell {
    std::uint8_t note = kNoNote;
    std::uint8_t instrument = 0;
    std::uint8_t volume = vol::kNone;
    std::uint8_t effect = 0;
    std::uint8_t param = 0;

    bool empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0; }
    friend bool operator==(const Cell&, const Cell&) = default;
};

// rows x channels cells, row by row. The channel count must be the module's.
struct Pattern {
    int rows = 64;
    int channels = 0;
    std::vector<Cell> cells;

    Pattern() = default;
    Pattern(int row_count, int channel_count)
        : rows(row_count), channels(channel_count),
          cells(static_cast<std::size_t>(row_count > 0 ? row_count : 0) * (channel_count > 0 ? channel_count : 0)) {}

    Cell& at(int row, int channel) { return cells.at(static_cast<std::size_t>(row) * channels + channel); }
    const Cell& at(int row, int channel) const { return cells.at(static_cast<std::size_t>(row) * channels + channel); }
};

// A point of an envelope: tick from the note's start (increasing), value 0..64.
struct EnvelopePoint {
    std::uint16_t tick = 0;
    std::uint8_t value = 0;
};

// Volume or panning envelope: up to 12 points, an optional sustain point (held until key off)
// and an optional loop between two points. Panning values: 32 is the centre.
struct Envelope {
    bool enabled = false;
    std::vector<EnvelopePoint> points;
    bool sustain = false;
    std::uint8_t sustain_point = 0;
    bool loop = false;
    std::uint8_t loop_start = 0;
    std::uint8_t loop_end = 0;
};

enum class LoopType : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

// A sample: signed PCM frames, stored as 8 or 16 bits. For 8-bit samples only the high byte of
// each frame is written. Loop start and length are in frames.
struct Sample {
    std::string name;
    std::vector<std::int16_t> frames;
    bool sixteen_bit = true;
    LoopType loop = LoopType::None;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0;
    std::uint8_t volume = 64;  // 0..64
    std::int8_t finetune = 0;  // 1/128 of a semitone
    std::uint8_t panning = 128;  // 0 left .. 255 right
    std::int8_t relative_note = 0;  // semitones added to the played note
};

// Vibrato applied by the instrument itself to every note it plays.
struct AutoVibrato {
    std::uint8_t type = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
    std::uint8_t sweep = 0;  // ticks until full depth
    std::uint8_t depth = 0;  // 0..15
    std::uint8_t rate = 0;  // 0..63
};

// An instrument: up to 16 samples, chosen per note by the keymap (index into samples for each
// of the 96 notes), with its envelopes, auto-vibrato and fadeout after key off (0..0xFFF).
struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    std::array<std::uint8_t, 96> keymap{};
    Envelope volume_envelope;
    Envelope panning_envelope;
    AutoVibrato vibrato;
    std::uint16_t fadeout = 0;
};

// A whole song. orders lists pattern numbers in playing order; the song loops back to the order
// at restart_position when it ends. speed is ticks per row, bpm sets the tick length.
struct Module {
    std::string name;  // 20 bytes in the file
    std::string tracker_name = "FastTracker v2.00";
    bool linear_frequencies = true;
    int channels = 8;  // 1..32
    std::uint16_t speed = 6;  // 1..31
    std::uint16_t bpm = 125;  // 32..255
    std::uint16_t restart_position = 0;
    std::vector<std::uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;  // numbered from 1 in cells
};

// The module as the bytes of an .xm file. Throws std::invalid_argument, naming the fault, for a
// module the format cannot hold or whose parts refer to things that do not exist.
std::vector<std::uint8_t> serialize(const Module& module);

// Writes bytes to path, replacing the file. Returns false if the file could not be written.
bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace xm

#endif
