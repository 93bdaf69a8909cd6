// SDL's audio output: the fallback where no PulseAudio-compatible sound server answers, and the
// output whenever the user names a driver in SDL_AUDIODRIVER (SDL's disk driver in tests).
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio/out/output.h"

namespace audio::out {

namespace {

// A power of two; 512 frames keep stop and song changes prompt (about 12 ms at 44.1 kHz).
constexpr Uint16 kFrames = 512;

void SDLCALL FillBuffer(void* userdata, Uint8* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(userdata);
    mixer->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kOutputChannels));
}

extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints every failed opening on standard error ("ALSA lib ..."), several lines
// each time a device is sought and none answers. SDL loads it by name; the handler set here
// stays with the library, which is kept loaded for that.
void QuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) {
            return;
        }
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
            set(IgnoreAlsaError);
        }
    });
}

// SDL's drivers that speak to the sound servers our own output speaks to, and those that are
// no sound card; SDL only takes the last ones when named.
bool LeftOut(const char* driver) {
    for (const char* name : {"pulseaudio", "pipewire", "disk", "dummy"}) {
        if (std::strcmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

// The mixer whose output started SDL's audio driver, while it runs; null while it does not. A
// library closed while its sound thread was held up leaves that thread behind, and its end must
// not stop the driver a newer library started.
std::atomic<const Mixer*> driverOwner{nullptr};

// SDL's drivers for the sound servers keep only a connection and a sleeping thread while no
// device is open, and starting them again at every opening races a server that dies at that
// moment; they are kept running until the device is lost or the library closes. Others (ALSA's
// polls for new devices ten times a second) are stopped with each closing.
bool KeptRunning(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0);
}

void StopDriver() {
    SDL_AudioQuit();
    driverOwner = nullptr;
}

class SdlOutput final : public Output {
public:
    SdlOutput(SDL_AudioDeviceID device, const Mixer& owner) : device_(device), owner_(owner) {}
    ~SdlOutput() override {
        const bool lost = Lost();
        // Paused first, so the callback has returned and will not run again before the close.
        SDL_PauseAudioDevice(device_, 1);
        SDL_CloseAudioDevice(device_);
        // After a lost device only a fresh start of the driver finds it again.
        if ((lost || !KeptRunning(SDL_GetCurrentAudioDriver())) && driverOwner == &owner_) {
            StopDriver();
        }
    }

    const char* Name() const override { return "sdl"; }
    void Hold(bool held) override { SDL_PauseAudioDevice(device_, held ? 1 : 0); }
    // SDL's small buffers are played within a few milliseconds anyway.
    void Changed() override {}
    bool Lost() const override { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }
    std::chrono::milliseconds LostCheckInterval() const override { return std::chrono::milliseconds(100); }
    std::chrono::milliseconds QueuedAfterChange() const override {
        return std::chrono::milliseconds(2 * kFrames * 1000 / 44100 + 1);
    }

private:
    const SDL_AudioDeviceID device_;
    const Mixer& owner_;
};

SDL_AudioDeviceID OpenDefaultDevice(Mixer& mixer) {
    SDL_AudioSpec wanted{};
    wanted.freq = mixer.SampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kFrames;
    wanted.callback = FillBuffer;
    wanted.userdata = &mixer;
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format holds.
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// Starts `driver` (null: SDL's choice) unless it runs already, and opens its default device;
// `started` tells whether the driver started.
SDL_AudioDeviceID OpenWith(const char* driver, Mixer& mixer, bool& started) {
    if (driverOwner == &mixer) {
        started = true;
        if (const SDL_AudioDeviceID device = OpenDefaultDevice(mixer)) {
            return device;
        }
        // The server it spoke to may have gone and come back since: a fresh start finds it.
        StopDriver();
    }
    started = SDL_AudioInit(driver) == 0;
    if (!started) {
        return 0;
    }
    driverOwner = &mixer;
    // Left running when no device opens: stopping SDL's ALSA driver waits up to 100 ms for its
    // device watch to wake, which the caller does after it has told the library's user.
    return OpenDefaultDevice(mixer);
}

}  // namespace

std::unique_ptr<Output> OpenSdl(Mixer& mixer, Notify /*notify*/, Failure& failure) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kStreamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kStreamRole);
    QuietAlsa();
    SDL_AudioDeviceID device = 0;
    bool started = false;
    if (std::getenv("SDL_AUDIODRIVER") != nullptr) {
        device = OpenWith(nullptr, mixer, started);
    } else {
        // As SDL itself does: the first driver that starts is the system's, and only its device
        // is tried (the drivers after it print their failures).
        for (int i = 0; i < SDL_GetNumAudioDrivers() && !started; ++i) {
            const char* driver = SDL_GetAudioDriver(i);
            if (!LeftOut(driver)) {
                device = OpenWith(driver, mixer, started);
            }
        }
    }
    if (device == 0) {
        failure = Failure::NoServer;
        return nullptr;
    }
    try {
        auto output = std::make_unique<SdlOutput>(device, mixer);
        SDL_PauseAudioDevice(device, 0);
        failure = Failure::None;
        return output;
    } catch (...) {
        SDL_CloseAudioDevice(device);
        StopDriver();
        failure = Failure::NoAnswer;
        return nullptr;
    }
}

void CloseSdl(const Mixer& mixer) {
    if (driverOwner == &mixer) {
        StopDriver();
    }
}

}  // namespace audio::out
