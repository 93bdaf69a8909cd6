// The one playback and its sound device behind the library's C interface. Shared by that
// interface and the inside view that tests and tools link (render.h); neither is seen outside
// the library that holds them.
#pragma once

#include <memory>

#include "audio/device.h"
#include "audio/playback.h"

namespace audio {

struct Library {
    explicit Library(std::int32_t rate) : playback(rate) {}
    Playback playback;
    // Declared after the playback, so it is closed before the songs go. Its supervisor shares
    // the mixer, and may outlive the library when a device does not answer.
    std::unique_ptr<Device> device;
};

// From FSOUND_Init to FSOUND_Close; null outside. For the controlling thread only, the one that
// makes the library's calls: the program's main thread, or its signal watcher thread once the
// orderly end overruns its deadline (fmod.h), the two never at once, handed over by the end's
// timed lock. The device's threads see just the mixer, the decoder cache's thread just the cache
// and the songs.
extern std::unique_ptr<Library> library;

}  // namespace audio
