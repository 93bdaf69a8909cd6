// Small modules and bad files the playback tests write for themselves, and the decoder's own
// rendering that the library's output is compared with.
#pragma once

#include <libopenmpt/libopenmpt.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

// A short, always audible Extended Module: four channels, two instruments with looped samples,
// patterns 0 and 1 played in order, restarting at order 1 when it ends.
// `seed` varies the notes, so two fixtures with different seeds sound different.
std::vector<std::uint8_t> TinyModule(int seed = 0);

// Seconds TinyModule plays before it loops.
double TinyModuleSeconds();

// A short four-channel Protracker MOD ("M.K."): two samples of 1000 bytes, two patterns.
std::vector<std::uint8_t> TinyMod();
inline constexpr std::size_t kTinyModHeaderBytes = 1084;
inline constexpr std::size_t kTinyModPatternBytes = 2 * 1024;

// 385 bytes that claim an Extended Module of 65535 instruments with 65535 samples each, with
// header sizes of zero, so that a walk trusting them never advances.
std::vector<std::uint8_t> EndlessInstrumentsModule();

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file; empty for one that cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::string& path);
// Writes bytes as the whole content of a file.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A file of native floats, such as SDL's disk audio driver writes.
std::vector<float> ReadFloats(const std::string& path);
// The index of the first non-zero sample, rounded down to a whole stereo frame.
std::size_t FirstSound(const std::vector<float>& samples);

// The decoder's own rendering of a module at default settings, looping forever, as 44.1 kHz
// interleaved stereo. It is read in whole blocks of 512 frames: the decoder's last bits depend on
// the size of each read, and the library reads in those blocks whatever its callers ask for.
class Reference {
public:
    explicit Reference(const std::vector<std::uint8_t>& bytes);
    // The next `frames` frames; throws if the decoder stops, which a looping song never should.
    std::vector<float> Render(int frames);

private:
    std::ostringstream log_;
    openmpt::module module_;
    std::vector<float> buffered_;
};

}  // namespace fixtures
