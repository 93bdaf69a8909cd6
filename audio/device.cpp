#include "audio/device.h"

#include <pthread.h>

#include <cstdlib>

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;

// While the device is open, how often the supervisor looks at it and at the mix. While it is
// closed the supervisor sleeps until woken.
constexpr std::chrono::milliseconds kCheckInterval{100};
// Between attempts to reopen a lost device.
constexpr std::chrono::milliseconds kReopenInterval{250};

void SDLCALL FillDeviceBuffer(void* userdata, Uint8* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(userdata);
    mixer->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kOutputChannels));
}

}  // namespace

Device::Device(Mixer& mixer) : mixer_(mixer) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kDeviceAppName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kDeviceStreamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kDeviceStreamRole);
    // SDL passes the role on to PipeWire only; PulseAudio's client library takes it from the
    // environment. Set before any thread of ours reads the environment, and only if unset.
    ::setenv("PULSE_PROP_media.role", kDeviceStreamRole, 0);
    openedAtStart_ = Open();
    try {
        supervisor_ = std::thread(&Device::Supervise, this);
    } catch (...) {
        Close();
        throw;
    }
}

Device::~Device() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    supervisor_.join();
}

void Device::Wake() {
    {
        std::lock_guard guard(lock_);
        openWanted_ = true;
    }
    wake_.notify_all();
}

bool Device::Open() {
    // The driver is started with each opening and stopped with each closing: a driver left
    // running keeps threads and a connection to the sound server, and after a server restart
    // only a fresh start connects again.
    if (!driver_) {
        if (SDL_AudioInit(nullptr) != 0) {
            return false;
        }
        driver_ = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = mixer_.SampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = FillDeviceBuffer;
    wanted.userdata = &mixer_;
    // No changes allowed: SDL converts to whatever the hardware takes, so the mixer's format holds.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        Close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    open_.store(true, std::memory_order_release);
    return true;
}

void Device::Close() {
    if (device_ != 0) {
        // Paused first, so the callback has returned and will not run again before the close.
        SDL_PauseAudioDevice(device_, 1);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (driver_) {
        SDL_AudioQuit();
        driver_ = false;
    }
    open_.store(false, std::memory_order_release);
}

bool Device::CloseIfSilent() {
    // With the callback held, a song started from now on waits for the next opening, and so
    // starts from its beginning.
    SDL_PauseAudioDevice(device_, 1);
    if (mixer_.IsAudible()) {
        SDL_PauseAudioDevice(device_, 0);
        return false;
    }
    Close();
    return true;
}

void Device::Supervise() {
    pthread_setname_np(pthread_self(), kSupervisorName);
    std::unique_lock guard(lock_);
    // Since when the supervisor has found the mix silent; max() while it is not.
    Clock::time_point silentSince = Clock::now();
    while (!quit_) {
        if (device_ == 0) {
            wake_.wait(guard, [this] { return quit_ || openWanted_; });
            if (quit_) {
                break;
            }
            openWanted_ = false;
            guard.unlock();
            Open();
            silentSince = Clock::time_point::max();
            guard.lock();
            continue;
        }

        wake_.wait_for(guard, kCheckInterval, [this] { return quit_; });
        if (quit_) {
            break;
        }
        // The device is open, so a song started since is heard without our help.
        openWanted_ = false;
        guard.unlock();
        const Clock::time_point now = Clock::now();
        if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
            // Lost: the sound server went away or the device was unplugged. What plays goes on
            // where it was once a device is back, since nothing was mixed in between.
            Close();
            const Clock::time_point giveUp = now + kDeviceReopenTime;
            guard.lock();
            while (!quit_ && mixer_.IsAudible()) {
                guard.unlock();
                const bool opened = Open();
                guard.lock();
                if (opened || Clock::now() >= giveUp) {
                    break;
                }
                wake_.wait_for(guard, kReopenInterval, [this] { return quit_; });
            }
            silentSince = Clock::time_point::max();
            continue;
        }
        if (mixer_.IsAudible()) {
            silentSince = Clock::time_point::max();
        } else if (silentSince == Clock::time_point::max()) {
            silentSince = now;
        } else if (now - silentSince >= kDeviceGraceTime && CloseIfSilent()) {
            silentSince = Clock::time_point::max();
        }
        guard.lock();
    }
    guard.unlock();
    Close();
    // SDL keeps its error text per thread and frees it on its own threads only.
    SDL_TLSCleanup();
}

}  // namespace audio
