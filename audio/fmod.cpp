// The library's C interface: one playback, and the sound device that pulls from its mixer. This
// is the one edge for exceptions: none leaves a call, as the caller is C and reads no result but
// the song handle; whatever the playback throws (no memory, no thread) makes the call fail.
#include "audio/fmod.h"

#include <chrono>
#include <memory>
#include <thread>

#include "audio/library.h"

std::unique_ptr<audio::Library> audio::library;

namespace {

using audio::library;

// How long closing waits for a song that was just stopped or freed to fade out.
constexpr std::chrono::milliseconds kCloseFadeWait{100};

constexpr std::int32_t kMinRate = 8000;
constexpr std::int32_t kMaxRate = 192000;

}  // namespace

extern "C" {

FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t /*maxsoftwarechannels*/, uint32_t /*flags*/) {
    try {
        if (library) {
            return library->device->OpenedAtStart() ? 1 : 0;
        }
        if (mixrate < kMinRate || mixrate > kMaxRate) {
            return 0;
        }
        auto started = std::make_unique<audio::Library>(mixrate);
        // Without a device the library still runs: songs load, play and stop, and nobody hears
        // them until a Play finds a device.
        started->device = std::make_unique<audio::Device>(started->playback.SharedMixer());
        library = std::move(started);
        return library->device->OpenedAtStart() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name) {
    try {
        return library ? library->playback.Load(name) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

FMOD_BOOL F_API FMUSIC_PlaySong(FMUSIC_MODULE* mod) {
    try {
        if (!library || !library->playback.Play(mod)) {
            return 0;
        }
        library->device->Wake();
        return 1;
    } catch (...) {
        return 0;
    }
}

FMOD_BOOL F_API FMUSIC_StopSong(FMUSIC_MODULE* mod) {
    try {
        if (!library || !library->playback.Stop(mod)) {
            return 0;
        }
        library->device->Changed();
        return 1;
    } catch (...) {
        return 0;
    }
}

FMOD_BOOL F_API FMUSIC_FreeSong(FMUSIC_MODULE* mod) {
    try {
        if (!library || !library->playback.Free(mod)) {
            return 0;
        }
        library->device->Changed();
        return 1;
    } catch (...) {
        return 0;
    }
}

void F_API FSOUND_Close(void) {
    if (!library) {
        return;
    }
    try {
        // Let a song that was just stopped or freed finish its fade instead of cutting it off,
        // and give the device the time to play the fade's end.
        if (library->device->IsOpen() && library->playback.mixer().IsFading() &&
            library->playback.mixer().WaitForFades(kCloseFadeWait)) {
            std::this_thread::sleep_for(library->device->QueuedAfterChange());
        }
    } catch (...) {
        // The fade is cut off; closing goes on.
    }
    library.reset();
}

FMOD_BOOL F_API FMUSIC_IsPlaying(FMUSIC_MODULE* mod) {
    try {
        return library && library->playback.IsPlaying(mod) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int F_API FMUSIC_GetStopDescriptor(void) {
    return audio::StopDescriptor();
}

int32_t F_API FMUSIC_GetLength(FMUSIC_MODULE* mod) {
    try {
        return library ? library->playback.LengthMs(mod) : 0;
    } catch (...) {
        return 0;
    }
}

int32_t F_API FMUSIC_GetTime(FMUSIC_MODULE* mod) {
    try {
        return library ? library->playback.PositionMs(mod) : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
