// Small modules and bad files the playback tests write for themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

// A short, always audible Extended Module: four channels, two instruments with looped samples,
// patterns 0 and 1 played in order, restarting at order `restart` when it ends.
// `seed` varies the notes, so two fixtures with different seeds sound different.
std::vector<std::uint8_t> TinyModule(int seed = 0, int restart = 1);

// Seconds TinyModule plays before it loops.
double TinyModuleSeconds();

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

}  // namespace fixtures
