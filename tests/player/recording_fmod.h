// A stand-in for the playback library that records every call the player makes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "audio/fmod.h"

namespace recording_fmod {

// Calls in order, e.g. "init 44100 32 0", "load data\vintu-rost.xm", "play 3", "stop null".
extern std::vector<std::string> calls;
// Paths whose load returns null.
extern std::set<std::string> failingPaths;
// What FMUSIC_GetLength and FMUSIC_GetTime answer for a song that plays. Those questions, and
// FMUSIC_IsPlaying (from a play of the song to its stop or free), are not recorded.
extern int lengthMs;
extern int timeMs;

// The handle the fake returns for the n-th load (1-based).
FMUSIC_MODULE* HandleOf(int n);

void Reset();

}  // namespace recording_fmod
