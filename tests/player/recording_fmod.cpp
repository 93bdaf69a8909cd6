/*
 * Answers the FMOD calls without sound: most append a line of text to `calls`, and the handles
 * that loads return are numbered pointers to nothing. PlaySong puts a handle in one shared set,
 * StopSong and FreeSong take it out, and the playing and time questions are answered from that
 * set. All of this is global, so without a Reset the calls, load numbers and playing songs of one
 * test carry over into the next.
 */
#include "tests/player/recording_fmod.h"

#include <cstdint>

namespace recording_fmod {

std::vector<std::string> calls;
std::set<std::string> failingPaths;
int lengthMs = 0;
int timeMs = 0;
namespace {
int loads = 0;
std::set<FMUSIC_MODULE*> playing;

std::string Name(FMUSIC_MODULE* mod) {
    if (mod == nullptr) {
        return "null";
    }
    // Undoes HandleOf: load 3 has the address 48, and 48 / 16 prints "3".
    return std::to_string(reinterpret_cast<std::uintptr_t>(mod) / 16);
}
}  // namespace

FMUSIC_MODULE* HandleOf(int n) {
    return reinterpret_cast<FMUSIC_MODULE*>(static_cast<std::uintptr_t>(n) * 16);
}

void Reset() {
    calls.clear();
    failingPaths.clear();
    lengthMs = 0;
    timeMs = 0;
    loads = 0;
    playing.clear();
}

}  // namespace recording_fmod

using namespace recording_fmod;

extern "C" {

FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t channels, uint32_t flags) {
    calls.push_back("init " + std::to_string(mixrate) + " " + std::to_string(channels) + " " + std::to_string(flags));
    return 0;
}

FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name) {
    calls.push_back(std::string("load ") + name);
    // Counted before the failure check, so a failed load uses up a number too: after one failure
    // the next load returns HandleOf(2).
    ++loads;
    return failingPaths.count(name) != 0 ? nullptr : HandleOf(loads);
}

FMOD_BOOL F_API FMUSIC_PlaySong(FMUSIC_MODULE* mod) {
    calls.push_back("play " + Name(mod));
    if (mod != nullptr) {
        playing.insert(mod);
    }
    return 1;
}

FMOD_BOOL F_API FMUSIC_StopSong(FMUSIC_MODULE* mod) {
    calls.push_back("stop " + Name(mod));
    playing.erase(mod);
    return 1;
}

FMOD_BOOL F_API FMUSIC_FreeSong(FMUSIC_MODULE* mod) {
    calls.push_back("free " + Name(mod));
    playing.erase(mod);
    return 1;
}

FMOD_BOOL F_API FMUSIC_IsPlaying(FMUSIC_MODULE* mod) { return playing.count(mod) != 0 ? 1 : 0; }

int F_API FMUSIC_GetStopDescriptor(void) { return -1; }

int32_t F_API FMUSIC_GetLength(FMUSIC_MODULE* mod) { return mod != nullptr ? lengthMs : 0; }

int32_t F_API FMUSIC_GetTime(FMUSIC_MODULE* mod) { return playing.count(mod) != 0 ? timeMs : 0; }

void F_API FSOUND_Close(void) {
    calls.push_back("close");
}

}  // extern "C"
