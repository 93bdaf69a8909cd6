// SDL's audio output: the fallback where no PulseAudio-compatible sound server answers, and the
// output whenever the user names a driver in SDL_AUDIODRIVER (SDL's disk driver in tests).
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "audio/out/output.h"

namespace audio::out {

namespace {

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

// The backend that started SDL's audio driver, while it runs; null while it does not. A library
// closed while its sound thread was held up leaves that thread behind, and its end must not stop
// the driver a newer library started.
std::atomic<const void*> driverOwner{nullptr};

// SDL's drivers for the sound servers keep only a connection and a sleeping thread while no
// device is open, and starting them again at every opening races a server that dies at that
// moment; they are kept running until the device is lost or the backend rests. Others (ALSA's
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
    SdlOutput(Mixer& mixer, Notify notify, const void* owner)
        : mixer_(mixer), notify_(std::move(notify)), owner_(owner), silence_(mixer_, notify_) {}
    ~SdlOutput() override {
        const SDL_AudioDeviceID device = device_.load();
        if (device == 0) {
            return;
        }
        const bool lost = Lost();
        // Paused first, so the callback has returned and will not run again before the close.
        SDL_PauseAudioDevice(device, 1);
        SDL_CloseAudioDevice(device);
        // After a lost device only a fresh start of the driver finds it again.
        if ((lost || !KeptRunning(SDL_GetCurrentAudioDriver())) && driverOwner == owner_) {
            StopDriver();
        }
    }

    // Opens the current driver's default device, paused. False if it does not open.
    bool OpenDevice() {
        SDL_AudioSpec wanted{};
        wanted.freq = mixer_.SampleRate();
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kOutputChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = Fill;
        wanted.userdata = this;
        // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format holds.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        return device_ != 0;
    }

    void Hold(bool held) override { SDL_PauseAudioDevice(device_, held ? 1 : 0); }
    // SDL's small buffers are played within a few milliseconds anyway.
    void Changed() override {}
    bool Lost() const override { return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }
    std::chrono::milliseconds QueuedAfterChange() const override { return BufferedTime(mixer_.SampleRate()); }

private:
    // SDL's audio thread. SDL goes on calling it at the device's pace after the device is lost,
    // so that is where the loss is seen; the song then waits where it was for the next device.
    static void SDLCALL Fill(void* self, Uint8* stream, int bytes) {
        auto* out = static_cast<SdlOutput*>(self);
        if (out->Lost()) {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            if (!out->lostTold_) {
                out->lostTold_ = true;
                out->notify_();
            }
            return;
        }
        out->mixer_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kOutputChannels));
        out->silence_.Rendered();
    }

    // Immutable after construction.
    Mixer& mixer_;
    const Notify notify_;
    const void* const owner_;
    // Set once by OpenDevice, before the callback runs.
    std::atomic<SDL_AudioDeviceID> device_{0};
    // SDL's audio thread only.
    SilenceWatch silence_;
    bool lostTold_ = false;
};

class SdlBackend final : public Backend {
public:
    ~SdlBackend() override {
        Rest();
        // SDL keeps its error text per thread and frees it on its own threads only.
        SDL_TLSCleanup();
    }

    std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) override {
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppName);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kStreamName);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kStreamRole);
        QuietAlsa();
        auto output = std::make_unique<SdlOutput>(request.mixer, request.notify, this);
        bool opened = false;
        reason_.clear();
        if (const char* named = std::getenv("SDL_AUDIODRIVER"); named != nullptr) {
            opened = OpenWith(nullptr, *output).second;
            if (!opened) {
                return Refused(named, failure);
            }
        } else {
            // As SDL itself does: the first driver that starts is the system's, and only its
            // device is tried (the drivers after it print their failures).
            bool started = false;
            for (int i = 0; i < SDL_GetNumAudioDrivers() && !started; ++i) {
                if (const char* driver = SDL_GetAudioDriver(i); !LeftOut(driver)) {
                    std::tie(started, opened) = OpenWith(driver, *output);
                }
            }
        }
        if (!opened) {
            failure = Failure::NoServer;
            return nullptr;
        }
        output->Hold(false);
        failure = Failure::None;
        return output;
    }

    std::string Reason() const override { return reason_; }

    // Left running after a failed opening: stopping SDL's ALSA driver waits up to 100 ms for its
    // device watch to wake, which the supervisor does after it has told the library's user.
    void Rest() override {
        if (driverOwner == this) {
            StopDriver();
        }
    }

private:
    // The driver named in SDL_AUDIODRIVER did not open: one SDL does not have cannot work; one it
    // has may start later (a sound server late at log-in).
    std::unique_ptr<Output> Refused(const std::string& named, Failure& failure) {
        std::string drivers;
        bool known = false;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const std::string driver = SDL_GetAudioDriver(i);
            drivers += (drivers.empty() ? "" : ", ") + driver;
            // SDL takes a list, separated by commas.
            for (std::size_t at = 0; at <= named.size();) {
                const std::size_t end = std::min(named.find(',', at), named.size());
                known = known || named.compare(at, end - at, driver) == 0;
                at = end + 1;
            }
        }
        if (known) {
            reason_ = "SDL's audio driver " + named + " (named in SDL_AUDIODRIVER) does not play: " + SDL_GetError() +
                      "; nothing is heard until it does";
            failure = Failure::NoServer;
        } else {
            reason_ = "SDL_AUDIODRIVER names no audio driver SDL has (" + named + "; SDL has " + drivers +
                      "); nothing is heard";
            failure = Failure::Unusable;
        }
        return nullptr;
    }

    // Starts `driver` (null: SDL's choice) unless it runs already, and opens its default device.
    // Whether the driver started, and whether the device opened.
    std::pair<bool, bool> OpenWith(const char* driver, SdlOutput& output) {
        if (driverOwner == this) {
            if (output.OpenDevice()) {
                return {true, true};
            }
            // The server it spoke to may have gone and come back since: a fresh start finds it.
            StopDriver();
        }
        if (SDL_AudioInit(driver) != 0) {
            return {false, false};
        }
        driverOwner = this;
        return {true, output.OpenDevice()};
    }

    std::string reason_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdl(const std::string& /*argument*/) {
    return std::make_unique<SdlBackend>();
}

}  // namespace audio::out
