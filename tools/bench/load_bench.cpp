// load_bench [DIR]: what loading every module in DIR/data (default: the working folder) costs the
// playback library, as the player loads them before its window shows, and what the first Play of
// each song costs after that. The first round runs in a fresh process, as at the player's start,
// where touching new memory costs most; the later rounds reuse memory the earlier ones freed.
// Decoders are made in the background for the songs that may be played next; the figures say how
// long the loads keep the caller, how much of that is its own processor time, how long until the
// background work is done, and how long each Play keeps the caller.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/fmod.h"
#include "audio/render.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

// Times one Play; false if the song did not start.
bool TimedPlay(FMUSIC_MODULE* song, std::vector<double>& ms) {
    const auto start = Clock::now();
    const FMOD_BOOL played = FMUSIC_PlaySong(song);
    ms.push_back(Ms(start, Clock::now()));
    return played != 0;
}

}  // namespace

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
    setenv("ZOQ_SOUND_OUTPUT", "none", 1);
    FSOUND_Init(44100, 32, 0);
    const double residentBefore = ResidentMb();
    constexpr int kRounds = 15;
    constexpr std::int32_t kWaitBound = 60000;
    std::vector<double> totals;
    double firstCpu = 0, firstPrepared = 0, firstPlay = 0, residentIdle = 0;
    int preparedIdle = 0;
    std::vector<double> steps;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<FMUSIC_MODULE*> songs;
        const double cpu = ThreadCpuMs();
        const auto start = Clock::now();
        for (const std::string& path : paths) {
            songs.push_back(FMUSIC_LoadSong(path.c_str()));
        }
        const auto loaded = Clock::now();
        totals.push_back(Ms(start, loaded));
        if (std::count(songs.begin(), songs.end(), nullptr) != 0) {
            std::fprintf(stderr, "load_bench: a module did not load\n");
            return 1;
        }
        if (round == 0) {
            firstCpu = ThreadCpuMs() - cpu;
            // The earliest Play there can be: it may have to wait for its own song's decoder.
            std::vector<double> play;
            if (!TimedPlay(songs.front(), play)) {
                std::fprintf(stderr, "load_bench: the first song does not play\n");
                return 1;
            }
            firstPlay = play.front();
            FMUSIC_StopSong(songs.front());
            fmod_wait_for_preparations(kWaitBound);
            firstPrepared = Ms(start, Clock::now());
            residentIdle = ResidentMb();
            preparedIdle = fmod_prepared_songs();
            // Forward through the songs as the player steps, each Play once the background work
            // the last one started is done, as it is long before a listener clicks again.
            for (std::size_t i = 1; i < songs.size(); ++i) {
                FMUSIC_StopSong(songs[i - 1]);
                if (!TimedPlay(songs[i], steps)) {
                    std::fprintf(stderr, "load_bench: song %zu does not play\n", i + 1);
                    return 1;
                }
                fmod_wait_for_preparations(kWaitBound);
            }
        }
        for (FMUSIC_MODULE* song : songs) {
            FMUSIC_FreeSong(song);
        }
    }
    FSOUND_Close();

    std::printf("loaded %zu modules, %.0f KB in all (%.0f KB each on average)\n", paths.size(), bytes / 1024.0,
                bytes / 1024.0 / static_cast<double>(paths.size()));
    std::printf("all loads together, first round in a fresh process: %.2f ms (%.2f ms of the caller's processor time)\n",
                totals.front(), firstCpu);
    std::printf("first Play right after the loads: %.2f ms\n", firstPlay);
    std::printf("loads until the background work is done: %.2f ms; then %d songs hold a decoder, resident %.1f MB "
                "(%.1f MB before the loads)\n",
                firstPrepared, preparedIdle, residentIdle, residentBefore);
    std::sort(steps.begin(), steps.end());
    std::printf("first Play of each further song, stepping forward: median %.3f ms, slowest %.3f ms\n",
                steps[steps.size() / 2], steps.back());
    std::sort(totals.begin() + 1, totals.end());
    std::printf("all loads together, later rounds: fastest %.2f ms, median %.2f ms over %d rounds\n", totals[1],
                totals[kRounds / 2 + 1], kRounds - 1);
    return 0;
}
