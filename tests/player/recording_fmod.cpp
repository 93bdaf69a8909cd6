/*
 * Replaces the playback library's C functions with ones that append a line of text to a shared log
 * and return fixed results. Handles are just numbers dressed as pointers, so a log line can name
 * the song a call was for.
 */
#include "tests/player/recording_fmod.h"

#include <cstdint>

namespace recording_fmod {

std::vector<std::string> calls;
std::set<std::string> failingPaths;
namespace {
// Counts failed loads as well, so a handle's number is the song's place in the load order.
int loads = 0;

std::string Name(FMUSIC_MODULE* mod) {
    if (mod == nullptr) {
        return "null";
    }
    // Undoes HandleOf: address 48 is song 3.
    return std::to_string(reinterpret_cast<std::uintptr_t>(mod) / 16);
}
}  // namespace

FMUSIC_MODULE* HandleOf(int n) {
    // These addresses point at nothing and must not be dereferenced. Numbers from 1 up give
    // distinct, non-null values.
    return reinterpret_cast<FMUSIC_MODULE*>(static_cast<std::uintptr_t>(n) * 16);
}

void Reset() {
    calls.clear();
    failingPaths.clear();
    loads = 0;
}

}  // namespace recording_fmod

using namespace recording_fmod;

extern "C" {

FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t channels, uint32_t flags) {
    calls.push_back("init " + std::to_string(mixrate) + " " + std::to_string(channels) + " " + std::to_string(flags));
    // Reports 0 here, and the start-up test still expects every song to be loaded after it.
    return 0;
}

FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name) {
    calls.push_back(std::string("load ") + name);
    ++loads;
    return failingPaths.count(name) != 0 ? nullptr : HandleOf(loads);
}

FMOD_BOOL F_API FMUSIC_PlaySong(FMUSIC_MODULE* mod) {
    calls.push_back("play " + Name(mod));
    return 1;
}

FMOD_BOOL F_API FMUSIC_StopSong(FMUSIC_MODULE* mod) {
    calls.push_back("stop " + Name(mod));
    return 1;
}

FMOD_BOOL F_API FMUSIC_FreeSong(FMUSIC_MODULE* mod) {
    calls.push_back("free " + Name(mod));
    return 1;
}

void F_API FSOUND_Close(void) {
    calls.push_back("close");
}

}  // extern "C"
