/*
 * Builds small XM and MOD songs in memory, puts them in temporary folders and renders them with
 * libopenmpt as the yardstick for the playback tests. The song builders return plain bytes, which
 * a test writes through TempDir for the library to load and also hands to Reference for the
 * expected samples. ReadFloats and FirstSound then help to line up a captured output with that
 * rendering. The songs are deterministic, so a comparison can be exact.
 */
#include "tests/audio/fixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "tools/xm/xm_writer.h"

namespace fixtures {

namespace {

constexpr int kRows = 32;
constexpr int kSpeed = 3;
constexpr int kBpm = 150;

xm::Instrument LoopedWave(const char* name, bool square) {
    xm::Sample sample;
    sample.name = name;
    // Eight whole periods of 64 make 512 frames, so the loop over the entire sample joins without
    // a jump in phase.
    constexpr int kPeriod = 64;
    for (int i = 0; i < kPeriod * 8; ++i) {
        const double phase = static_cast<double>(i % kPeriod) / kPeriod;
        const double value = square ? (phase < 0.5 ? 0.6 : -0.6) : 0.8 * std::sin(2.0 * M_PI * phase);
        sample.frames.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
    }
    sample.loop = xm::LoopType::Forward;
    sample.loop_start = 0;
    sample.loop_length = static_cast<std::uint32_t>(sample.frames.size());

    xm::Instrument instrument;
    instrument.name = name;
    instrument.samples.push_back(sample);
    instrument.volume_envelope.enabled = true;
    // Points are tick and level. Sustain holds the last one, so a note left alone settles at 32 of
    // 64 and goes on sounding instead of dying away.
    instrument.volume_envelope.points = {{0, 64}, {8, 48}, {40, 32}};
    instrument.volume_envelope.sustain = true;
    instrument.volume_envelope.sustain_point = 2;
    instrument.fadeout = 0x200;
    return instrument;
}

}  // namespace

std::vector<std::uint8_t> TinyModule(int seed) {
    xm::Module module;
    module.name = "fixture " + std::to_string(seed);
    module.channels = 4;
    module.speed = kSpeed;
    module.bpm = kBpm;
    module.restart_position = 1;
    module.orders = {0, 1};
    module.instruments = {LoopedWave("sine", false), LoopedWave("square", true)};

    // The standard fixes the output of mt19937, and the plain remainder below avoids the
    // distributions, whose results vary between standard libraries. One generator serves both
    // patterns, so their notes differ.
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int p = 0; p < 2; ++p) {
        xm::Pattern pattern(kRows, module.channels);
        for (int row = 0; row < kRows; row += 4) {
            // A new note comes every fourth row, on the next channel: rows 0, 4, 8 and 12 use
            // channels 0 to 3, and row 16 is back at 0. The instruments alternate between 1 and 2,
            // starting with 2 in the second pattern.
            const int channel = (row / 4) % module.channels;
            xm::Cell& cell = pattern.at(row, channel);
            cell.note = static_cast<std::uint8_t>(37 + random() % 24);
            cell.instrument = static_cast<std::uint8_t>(1 + (row / 4 + p) % 2);
            cell.volume = xm::vol::set(48);
        }
        // Something keeps sounding on every row, so no stretch of the song is silent.
        pattern.at(0, 3).note = static_cast<std::uint8_t>(25 + p * 5 + seed % 7);
        pattern.at(0, 3).instrument = 1;
        module.patterns.push_back(pattern);
    }
    return xm::serialize(module);
}

double TinyModuleSeconds() {
    // Two patterns of kRows rows, kSpeed ticks a row, 2.5 / bpm seconds a tick.
    return 2.0 * kRows * kSpeed * 2.5 / kBpm;
}

std::vector<std::uint8_t> TinyMod() {
    std::vector<std::uint8_t> bytes(kTinyModHeaderBytes, 0);
    // MOD stores its 16-bit numbers high byte first, unlike XM.
    auto put16be = [&](std::size_t at, unsigned value) {
        bytes[at] = static_cast<std::uint8_t>(value >> 8);
        bytes[at + 1] = static_cast<std::uint8_t>(value);
    };
    std::memcpy(bytes.data(), "tiny mod", 8);
    constexpr unsigned kSampleBytes = 1000;
    for (int s = 0; s < 31; ++s) {
        const std::size_t entry = 20 + 30 * static_cast<std::size_t>(s);
        bytes[entry] = static_cast<std::uint8_t>('a' + s % 26);
        // Lengths count 16-bit words, so 1000 bytes are written as 500. The 29 unused slots get
        // length 0 and a loop length of one word, the format's mark for no loop.
        put16be(entry + 22, s < 2 ? kSampleBytes / 2 : 0);
        bytes[entry + 25] = 64;
        put16be(entry + 28, s < 2 ? kSampleBytes / 2 : 1);  // looped whole
    }
    // Two orders are played, and the table starting at 952 names patterns 0 and 1.
    bytes[950] = 2;
    bytes[951] = 127;
    bytes[952] = 0;
    bytes[953] = 1;
    std::memcpy(bytes.data() + 1080, "M.K.", 4);

    std::vector<std::uint8_t> patterns(kTinyModPatternBytes, 0);
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; row += 8) {
            // Sample 1 or 2 at period 214 (C-3 in Protracker's table), on channel row % 4.
            std::uint8_t* cell = patterns.data() + p * 1024 + row * 16 + (row / 8 % 4) * 4;
            cell[0] = 0x00;
            cell[1] = 0xD6;
            // The high half of this byte is the low half of the sample number. In pattern 0, row 8
            // lands at byte 8 * 16 + 4 = 132 with sample 2, stored as 0x20.
            cell[2] = static_cast<std::uint8_t>((1 + (row / 8 + p) % 2) << 4);
        }
    }
    bytes.insert(bytes.end(), patterns.begin(), patterns.end());
    for (int s = 0; s < 2; ++s) {
        for (unsigned i = 0; i < kSampleBytes; ++i) {
            const double phase = static_cast<double>(i % 50) / 50.0;
            const double value = s == 0 ? 0.7 * std::sin(2.0 * M_PI * phase) : (phase < 0.5 ? 0.5 : -0.5);
            // MOD samples are signed 8-bit. The low half of the square is -63.5, which lround
            // takes away from zero to -64, stored as 0xC0.
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(value * 127.0))));
        }
    }
    return bytes;
}

std::vector<std::uint8_t> EndlessInstrumentsModule() {
    std::vector<std::uint8_t> bytes(385, 0);
    auto put16 = [&](std::size_t at, unsigned value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    std::memcpy(bytes.data(), "Extended Module: endless", 24);
    bytes[37] = 0x1A;
    std::memcpy(bytes.data() + 38, "FastTracker v2.00", 17);
    put16(58, 0x0104);
    put16(60, 276);  // the header proper, up to the first instrument at 336
    put16(64, 1);  // song length
    put16(68, 4);  // channels
    put16(70, 0);  // patterns
    put16(72, 65535);  // instruments
    put16(76, 6);
    put16(78, 125);
    // The first instrument: header size 0 at 336, 65535 samples at 363, sample header size 0 at 365.
    put16(336 + 27, 65535);
    return bytes;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zoq-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing, since an
    // exception leaving a destructor would end the process.
    std::filesystem::remove_all(path_, ignored);
}

// The name may contain a subfolder, such as data/inner.xm, which must exist already because
// opening a file creates no folders.
std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = (path_ / name).string();
    WriteBytes(file, bytes);
    return file;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Opening truncates an existing file in place, so a shorter content leaves no old tail behind.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<float> ReadFloats(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The division drops an incomplete last float, as when the file is read while still being
    // written: 10 bytes give 2 floats.
    std::vector<float> floats(bytes.size() / sizeof(float));
    // A file the driver has only just started holds nothing yet, and memcpy takes no null pointer.
    if (!floats.empty()) {
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    }
    return floats;
}

std::size_t FirstSound(const std::vector<float>& samples) {
    std::size_t i = 0;
    while (i < samples.size() && samples[i] == 0.0f) {
        ++i;
    }
    // Samples alternate left and right, so a first sound at index 7 gives 6, the left sample of
    // that frame. Pure silence gives the size, rounded down to even, which callers can tell from a
    // hit by comparing with the size.
    return i - i % 2;
}

Reference::Reference(const std::vector<std::uint8_t>& bytes) : module_(bytes, log_) {
    // Repeats without end. Otherwise the decoder would return a short block at the end of the song
    // and Render would throw.
    module_.set_repeat_count(-1);
}

std::vector<float> Reference::Render(int frames) {
    constexpr int kBlockFrames = 512;
    const std::size_t samples = static_cast<std::size_t>(frames) * 2;
    // Reads whole blocks until the request is covered and keeps the surplus for the next call. A
    // first Render(5000) reads 10 blocks, 5120 frames, and leaves 120 frames, 240 samples, in the
    // buffer, so consecutive calls join up without a gap.
    while (buffered_.size() < samples) {
        float block[kBlockFrames * 2];
        if (module_.read_interleaved_stereo(44100, kBlockFrames, block) != kBlockFrames) {
            throw std::runtime_error("the reference decoder stopped");
        }
        buffered_.insert(buffered_.end(), std::begin(block), std::end(block));
    }
    std::vector<float> out(buffered_.begin(), buffered_.begin() + static_cast<std::ptrdiff_t>(samples));
    buffered_.erase(buffered_.begin(), buffered_.begin() + static_cast<std::ptrdiff_t>(samples));
    return out;
}

}  // namespace fixtures
