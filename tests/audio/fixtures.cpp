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

    std::mt19937 random(static_cast<unsigned>(seed));
    for (int p = 0; p < 2; ++p) {
        xm::Pattern pattern(kRows, module.channels);
        for (int row = 0; row < kRows; row += 4) {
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

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zoq-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<float> ReadFloats(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

std::size_t FirstSound(const std::vector<float>& samples) {
    std::size_t i = 0;
    while (i < samples.size() && samples[i] == 0.0f) {
        ++i;
    }
    return i - i % 2;
}

Reference::Reference(const std::vector<std::uint8_t>& bytes) : module_(bytes, log_) {
    module_.set_repeat_count(-1);
}

std::vector<float> Reference::Render(int frames) {
    constexpr int kBlockFrames = 512;
    const std::size_t samples = static_cast<std::size_t>(frames) * 2;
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
