#include "audio/device.h"

#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;

// Between attempts to open a device that was lost or not found.
constexpr std::chrono::milliseconds kReopenInterval{250};

enum class Probe { Pending, Opened, Failed };

// Whether this system runs a PulseAudio-compatible sound server, answering or not: one is named,
// or its socket is where the client library looks. Then SDL's output is never tried in its
// place, so that a server that is late or restarting does not leave the song on another device.
bool ServerExpected() {
    if (const char* named = std::getenv("PULSE_SERVER"); named != nullptr && *named != '\0') {
        return true;
    }
    std::string socket;
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime != nullptr && *runtime != '\0') {
        socket = std::string(runtime) + "/native";
    } else if (const char* user = std::getenv("XDG_RUNTIME_DIR"); user != nullptr && *user != '\0') {
        socket = std::string(user) + "/pulse/native";
    } else {
        return false;
    }
    return ::access(socket.c_str(), F_OK) == 0;
}

}  // namespace

// Shared by the controlling thread and the supervisor, which owns a reference of its own so that
// it can be left behind.
struct Device::State {
    explicit State(std::shared_ptr<Mixer> m) : mixer(std::move(m)) {}

    // Immutable after construction.
    const std::shared_ptr<Mixer> mixer;

    std::mutex lock;
    std::condition_variable wake;
    // Protected by lock. The output is created and destroyed by the supervisor, outside the lock;
    // others only call its non-blocking members, under the lock.
    std::unique_ptr<out::Output> output;
    bool quit = false;
    bool openWanted = false;
    // Grows with each notice of an output (lost, fallen silent).
    std::uint64_t notices = 0;
    Probe probe = Probe::Pending;
    bool finished = false;

    // Set with quit; read by an opening in progress.
    std::atomic<bool> calledOff{false};

    // Supervisor thread only: once our own output has found a server, a lost one is sought on
    // the server only, never through another output.
    bool serverAnswered = false;

    void Notice() {
        {
            std::lock_guard guard(lock);
            ++notices;
        }
        wake.notify_all();
    }
    std::unique_ptr<out::Output> OpenAny();
    void Publish(std::unique_ptr<out::Output> opened);
    void Drop();
    // Opens a device, and while something is to be heard tries again for kDeviceReopenTime.
    void OpenWhileWanted();
    void Supervise();
};

std::unique_ptr<out::Output> Device::State::OpenAny() {
    const out::Notify notify = [this] { Notice(); };
    out::Failure failure = out::Failure::None;
    // A driver named by the user is SDL's to find.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        if (auto pulse = out::OpenPulse(*mixer, notify, kDeviceOpenBound, calledOff, failure)) {
            serverAnswered = true;
            return pulse;
        }
        if (failure != out::Failure::NoServer || serverAnswered || ServerExpected()) {
            return nullptr;
        }
    }
    return out::OpenSdl(*mixer, notify, failure);
}

void Device::State::Publish(std::unique_ptr<out::Output> opened) {
    {
        std::lock_guard guard(lock);
        output = std::move(opened);
        if (probe == Probe::Pending) {
            probe = output ? Probe::Opened : Probe::Failed;
        }
    }
    wake.notify_all();
}

void Device::State::Drop() {
    std::unique_ptr<out::Output> closing;
    {
        std::lock_guard guard(lock);
        closing = std::move(output);
    }
    closing.reset();
}

void Device::State::OpenWhileWanted() {
    const Clock::time_point giveUp = Clock::now() + kDeviceReopenTime;
    for (;;) {
        std::unique_ptr<out::Output> opened = OpenAny();
        if (opened || calledOff.load() || !mixer->IsAudible() || Clock::now() >= giveUp) {
            const bool failed = !opened;
            Publish(std::move(opened));
            if (failed) {
                out::CloseSdl(*mixer);
            }
            return;
        }
        // The next try starts SDL's driver afresh, and nothing of it runs meanwhile.
        out::CloseSdl(*mixer);
        std::unique_lock guard(lock);
        wake.wait_for(guard, kReopenInterval, [this] { return quit; });
    }
}

void Device::State::Supervise() {
    pthread_setname_np(pthread_self(), kSupervisorName);
    {
        std::unique_ptr<out::Output> opened = OpenAny();
        const bool failed = !opened;
        // Told first: what is left of a failed opening is put away after.
        Publish(std::move(opened));
        if (failed) {
            out::CloseSdl(*mixer);
        }
    }
    // Since when the mix has been silent; max() while it is not.
    Clock::time_point silentSince = Clock::now();
    std::uint64_t seen = 0;
    std::unique_lock guard(lock);
    while (!quit) {
        if (!output) {
            wake.wait(guard, [this] { return quit || openWanted; });
            if (quit) {
                break;
            }
            openWanted = false;
            guard.unlock();
            OpenWhileWanted();
            silentSince = Clock::time_point::max();
            guard.lock();
            continue;
        }
        openWanted = false;
        seen = notices;
        out::Output& current = *output;
        guard.unlock();

        const Clock::time_point now = Clock::now();
        if (current.Lost()) {
            // The sound server went away or the device was unplugged. What plays goes on where
            // it was once a device is back, since nothing was mixed in between.
            Drop();
            if (mixer->IsAudible()) {
                OpenWhileWanted();
            }
            silentSince = Clock::time_point::max();
            guard.lock();
            continue;
        }
        if (mixer->IsAudible()) {
            silentSince = Clock::time_point::max();
        } else if (silentSince == Clock::time_point::max()) {
            silentSince = now;
        } else if (now - silentSince >= kDeviceGraceTime) {
            // With the output held, a song started from now on waits for the next opening, and
            // so starts from its beginning.
            current.Hold(true);
            if (mixer->IsAudible()) {
                current.Hold(false);
                silentSince = Clock::time_point::max();
            } else {
                Drop();
                silentSince = Clock::time_point::max();
                guard.lock();
                continue;
            }
        }

        // Nothing to do until a notice, a command, the end of the grace time, or the output's
        // own check.
        Clock::time_point until = silentSince == Clock::time_point::max() ? Clock::time_point::max() : silentSince + kDeviceGraceTime;
        if (const auto interval = current.LostCheckInterval(); interval.count() > 0) {
            until = std::min(until, now + interval);
        }
        guard.lock();
        const auto woken = [&] { return quit || openWanted || notices != seen; };
        if (until == Clock::time_point::max()) {
            wake.wait(guard, woken);
        } else {
            wake.wait_until(guard, until, woken);
        }
    }
    guard.unlock();
    Drop();
    out::CloseSdl(*mixer);
    // SDL keeps its error text per thread and frees it on its own threads only.
    SDL_TLSCleanup();
    {
        std::lock_guard done(lock);
        finished = true;
    }
    wake.notify_all();
}

Device::Device(std::shared_ptr<Mixer> mixer) : state_(std::make_shared<State>(std::move(mixer))) {
    // SDL passes the role on to PipeWire only; PulseAudio's client library takes it from the
    // environment when SDL's own driver for it is named. Set before any thread of ours reads the
    // environment, and only if unset.
    ::setenv("PULSE_PROP_media.role", kDeviceStreamRole, 0);
    supervisor_ = std::thread([state = state_] { state->Supervise(); });
    std::unique_lock guard(state_->lock);
    state_->wake.wait_for(guard, kDeviceStartWait, [this] { return state_->probe != Probe::Pending; });
    openedAtStart_ = state_->probe == Probe::Opened;
}

Device::~Device() {
    std::unique_lock guard(state_->lock);
    state_->quit = true;
    state_->calledOff.store(true);
    state_->wake.notify_all();
    const bool finished = state_->wake.wait_for(guard, kDeviceCloseWait, [this] { return state_->finished; });
    guard.unlock();
    if (finished) {
        supervisor_.join();
    } else {
        supervisor_.detach();
    }
}

bool Device::IsOpen() const {
    std::lock_guard guard(state_->lock);
    return state_->output != nullptr;
}

std::string Device::OutputName() const {
    std::lock_guard guard(state_->lock);
    return state_->output ? state_->output->Name() : "";
}

std::chrono::milliseconds Device::QueuedAfterChange() const {
    std::lock_guard guard(state_->lock);
    return state_->output ? state_->output->QueuedAfterChange() : std::chrono::milliseconds(0);
}

void Device::Wake() {
    {
        std::lock_guard guard(state_->lock);
        state_->openWanted = true;
        if (state_->output) {
            state_->output->Changed();
        }
    }
    state_->wake.notify_all();
}

void Device::Changed() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->output) {
            state_->output->Changed();
        }
        // The supervisor looks at the mix again, to close the device once it stays silent.
        ++state_->notices;
    }
    state_->wake.notify_all();
}

}  // namespace audio
