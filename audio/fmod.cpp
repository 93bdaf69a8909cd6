// The library's C interface: one mixer, and the sound device that pulls from it.
#include "audio/fmod.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "audio/mixer.h"
#include "audio/render.h"

namespace {

constexpr char kStreamName[] = "ZOQ Sonavell #1";
// A power of two; 512 frames keep stop and song changes prompt (about 12 ms at 44.1 kHz).
constexpr Uint16 kDeviceFrames = 512;
// How long closing waits for a song that was just stopped or freed to fade out.
constexpr std::chrono::milliseconds kCloseFadeWait{100};

struct Library {
    explicit Library(std::int32_t rate) : mixer(rate) {}
    audio::Mixer mixer;
    SDL_AudioDeviceID device = 0;
    bool audioSubsystem = false;
};

// Controlling thread only. The device's callback sees just the mixer, through its userdata.
std::unique_ptr<Library> library;

void SDLCALL FillDeviceBuffer(void* userdata, Uint8* stream, int bytes) {
    auto* mixer = static_cast<audio::Mixer*>(userdata);
    mixer->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * audio::kOutputChannels));
}

bool OpenDevice(Library& lib) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kStreamName);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    lib.audioSubsystem = true;

    SDL_AudioSpec wanted{};
    wanted.freq = lib.mixer.SampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = audio::kOutputChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = FillDeviceBuffer;
    wanted.userdata = &lib.mixer;
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format holds.
    lib.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (lib.device == 0) {
        return false;
    }
    SDL_PauseAudioDevice(lib.device, 0);
    return true;
}

constexpr std::int32_t kMinRate = 8000;
constexpr std::int32_t kMaxRate = 192000;

}  // namespace

extern "C" {

FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t /*maxsoftwarechannels*/, uint32_t /*flags*/) {
    if (library) {
        return library->device != 0;
    }
    if (mixrate < kMinRate || mixrate > kMaxRate) {
        return 0;
    }
    library = std::make_unique<Library>(mixrate);
    // Without a device the library still runs: songs load, play and stop, and nobody hears them.
    return OpenDevice(*library) ? 1 : 0;
}

FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name) {
    return library ? library->mixer.Load(name) : nullptr;
}

FMOD_BOOL F_API FMUSIC_PlaySong(FMUSIC_MODULE* mod) {
    return library && library->mixer.Play(mod) ? 1 : 0;
}

FMOD_BOOL F_API FMUSIC_StopSong(FMUSIC_MODULE* mod) {
    return library && library->mixer.Stop(mod) ? 1 : 0;
}

FMOD_BOOL F_API FMUSIC_FreeSong(FMUSIC_MODULE* mod) {
    return library && library->mixer.Free(mod) ? 1 : 0;
}

void F_API FSOUND_Close(void) {
    if (!library) {
        return;
    }
    if (library->device != 0) {
        // Let a song that was just stopped or freed finish its fade instead of cutting it off,
        // and give the device one buffer's time to play the fade's end.
        if (library->mixer.IsFading() && library->mixer.WaitForFades(kCloseFadeWait)) {
            SDL_Delay(kDeviceFrames * 1000 / static_cast<Uint32>(library->mixer.SampleRate()) + 1);
        }
        // Paused first, so the callback has returned and will not run again before the close.
        SDL_PauseAudioDevice(library->device, 1);
        SDL_CloseAudioDevice(library->device);
    }
    if (library->audioSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    library.reset();
}

void fmod_render_frames(float* out, int32_t frames) {
    if (out == nullptr || frames <= 0) {
        return;
    }
    if (!library) {
        std::fill(out, out + static_cast<std::size_t>(frames) * audio::kOutputChannels, 0.0f);
        return;
    }
    library->mixer.Render(out, frames);
}

FMOD_BOOL fmod_is_playing(FMUSIC_MODULE* mod) {
    return library && library->mixer.IsPlaying(mod) ? 1 : 0;
}

}  // extern "C"
