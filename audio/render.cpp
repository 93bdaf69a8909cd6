// The library's inside view, linked only into the variant of the library that tests and tools
// use: what plays, rendered without a device, and the state of the background work.
#include "audio/render.h"

#include <algorithm>
#include <chrono>

#include "audio/library.h"
#include "audio/probe.h"

using audio::library;

extern "C" {

void fmod_render_frames(float* out, int32_t frames) {
    if (out == nullptr || frames <= 0) {
        return;
    }
    if (library) {
        library->playback.mixer().Render(out, frames);
        return;
    }
    std::fill(out, out + static_cast<std::size_t>(frames) * audio::kOutputChannels, 0.0f);
}

FMOD_BOOL fmod_wait_for_preparations(int32_t timeout_ms) {
    try {
        return library && audio::PlaybackProbe::WaitForPreparations(library->playback, std::chrono::milliseconds(std::max(timeout_ms, 0))) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

FMOD_BOOL fmod_wait_for_packing(int32_t timeout_ms) {
    try {
        return library && audio::PlaybackProbe::WaitForPacking(library->playback, std::chrono::milliseconds(std::max(timeout_ms, 0))) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t fmod_prepared_songs(void) {
    try {
        return library ? audio::PlaybackProbe::PreparedSongs(library->playback) : 0;
    } catch (...) {
        return 0;
    }
}

FMOD_BOOL fmod_device_is_open(void) {
    return library && library->device->IsOpen() ? 1 : 0;
}

}  // extern "C"
