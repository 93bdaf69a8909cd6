// load_bench [DIR]: how long the playback library takes to load every module in DIR/data
// (default: the working folder), as the player does before its window shows. The first round
// runs in a fresh process, as at the player's start, where touching new memory costs most;
// the later rounds reuse memory the earlier ones freed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/fmod.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const fs::path dir = fs::path(argc > 1 ? argv[1] : ".") / "data";
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
    std::error_code error;
    fs::directory_iterator entries(dir, error);
    if (error) {
        std::fprintf(stderr, "load_bench: cannot read %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    for (const auto& entry : entries) {
        if (entry.is_regular_file() && entry.path().extension() == ".xm") {
            paths.push_back(entry.path().string());
            bytes += entry.file_size();
        }
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        std::fprintf(stderr, "load_bench: no .xm files in %s\n", dir.c_str());
        return 1;
    }

    // Loading needs no sound device; keep the benchmark away from one.
    setenv("SDL_AUDIODRIVER", "none", 1);
    FSOUND_Init(44100, 32, 0);
    constexpr int kRounds = 15;
    std::vector<double> totals;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<FMUSIC_MODULE*> songs;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& path : paths) {
            songs.push_back(FMUSIC_LoadSong(path.c_str()));
        }
        const auto end = std::chrono::steady_clock::now();
        totals.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (std::count(songs.begin(), songs.end(), nullptr) != 0) {
            std::fprintf(stderr, "load_bench: a module did not load\n");
            return 1;
        }
        for (FMUSIC_MODULE* song : songs) {
            FMUSIC_FreeSong(song);
        }
    }
    FSOUND_Close();

    std::printf("loaded %zu modules, %.0f KB in all (%.0f KB each on average)\n", paths.size(), bytes / 1024.0,
                bytes / 1024.0 / static_cast<double>(paths.size()));
    std::printf("all loads together, first round in a fresh process: %.2f ms\n", totals.front());
    std::sort(totals.begin() + 1, totals.end());
    std::printf("all loads together, later rounds: fastest %.2f ms, median %.2f ms over %d rounds\n", totals[1],
                totals[kRounds / 2 + 1], kRounds - 1);
    return 0;
}
