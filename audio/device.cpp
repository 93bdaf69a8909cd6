#include "audio/device.h"

#include <errno.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/out/output.h"

namespace audio {

namespace {

using Clock = std::chrono::steady_clock;

// Between attempts to open a device that was lost or not found.
constexpr std::chrono::milliseconds kReopenInterval{250};

// About as many descriptors as an opening takes (a sound server's socket, its client library's
// pipes and event descriptors, or a driver's).
constexpr int kOpeningDescriptors = 8;

enum class Probe { Pending, Opened, Failed };

// Whether an opening would run out of descriptors: fewer than kOpeningDescriptors are free.
bool TooFewDescriptors() {
    std::array<int, kOpeningDescriptors> taken{};
    int count = 0;
    bool few = false;
    for (; count < kOpeningDescriptors; ++count) {
        taken[count] = ::eventfd(0, EFD_CLOEXEC);
        if (taken[count] < 0) {
            few = errno == EMFILE || errno == ENFILE;
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        ::close(taken[i]);
    }
    return few;
}

// Said once a process: nothing is heard, and why.
std::atomic<bool> toldTooFewDescriptors{false};
std::atomic<bool> toldNoThread{false};

void TellOnce(std::atomic<bool>& told, const std::string& what) {
    if (!told.exchange(true)) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    }
}

}  // namespace

// Shared by the controlling thread and the supervisor, which owns a reference of its own so that
// it can be left behind.
struct Device::State {
    State(std::shared_ptr<Mixer> m, std::vector<std::unique_ptr<out::Backend>> b)
        : mixer(std::move(m)), backends(std::move(b)) {}

    // Immutable after construction.
    const std::shared_ptr<Mixer> mixer;

    // The supervisor thread only; the backends in the order they are tried.
    std::vector<std::unique_ptr<out::Backend>> backends;

    std::mutex lock;
    std::condition_variable wake;
    // Protected by lock. The output is created and destroyed by the supervisor, outside the lock;
    // others only call its non-blocking members, under the lock.
    std::unique_ptr<out::Output> output;
    // While an output taken out of `output` is being closed: the device still counts as open.
    bool closing = false;
    bool quit = false;
    bool openWanted = false;
    // Grows with each notice of an output (lost, fallen silent).
    std::uint64_t notices = 0;
    Probe probe = Probe::Pending;
    bool finished = false;

    // Set with quit; read by an opening in progress.
    std::atomic<bool> calledOff{false};

    void Notice() {
        {
            std::lock_guard guard(lock);
            ++notices;
        }
        wake.notify_all();
    }
    // The first output of the table that answers. Where one backend is there but does not
    // answer, the ones after it are not tried.
    std::unique_ptr<out::Output> OpenAny();
    // After a failed opening: the backends let go of what they started, and a shortage of
    // descriptors is told.
    void Rest();
    void Publish(std::unique_ptr<out::Output> opened);
    void Drop();
    // Opens a device, and while something is to be heard tries again for kDeviceReopenTime.
    void OpenWhileWanted();
    void Supervise();
};

std::unique_ptr<out::Output> Device::State::OpenAny() {
    const out::OpenRequest request{*mixer, [this] { Notice(); }, kDeviceOpenBound, calledOff};
    for (const auto& backend : backends) {
        out::Failure failure = out::Failure::NoAnswer;
        try {
            if (auto opened = backend->Open(request, failure)) {
                return opened;
            }
        } catch (const std::exception&) {
            failure = out::Failure::NoAnswer;
        }
        if (failure != out::Failure::NoServer) {
            break;
        }
    }
    return nullptr;
}

void Device::State::Rest() {
    for (const auto& backend : backends) {
        backend->Rest();
    }
    if (TooFewDescriptors()) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        TellOnce(toldTooFewDescriptors, "too few file descriptors for sound (the limit is " +
                                            std::to_string(limit.rlim_cur) + "); nothing is heard");
    }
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
    std::unique_ptr<out::Output> dropped;
    {
        std::lock_guard guard(lock);
        dropped = std::move(output);
        closing = dropped != nullptr;
    }
    dropped.reset();
    std::lock_guard guard(lock);
    closing = false;
}

void Device::State::OpenWhileWanted() {
    const Clock::time_point giveUp = Clock::now() + kDeviceReopenTime;
    for (;;) {
        std::unique_ptr<out::Output> opened = OpenAny();
        if (opened || calledOff.load() || !mixer->IsAudible() || Clock::now() >= giveUp) {
            const bool failed = !opened;
            // Told first: what is left of a failed opening is put away after.
            Publish(std::move(opened));
            if (failed) {
                Rest();
            }
            return;
        }
        // The next try starts afresh, and nothing of the backends runs meanwhile.
        Rest();
        std::unique_lock guard(lock);
        wake.wait_for(guard, kReopenInterval, [this] { return quit; });
    }
}

void Device::State::Supervise() {
    pthread_setname_np(pthread_self(), kSupervisorName);
    {
        std::unique_ptr<out::Output> opened = OpenAny();
        const bool failed = !opened;
        Publish(std::move(opened));
        if (failed) {
            Rest();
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

        // Nothing to do until a notice (the output was lost or fell silent), a command, or the
        // end of the grace time.
        guard.lock();
        const auto woken = [&] { return quit || openWanted || notices != seen; };
        if (silentSince == Clock::time_point::max()) {
            wake.wait(guard, woken);
        } else {
            wake.wait_until(guard, silentSince + kDeviceGraceTime, woken);
        }
    }
    guard.unlock();
    Drop();
    // Each backend stops what it started, on the thread that started it.
    backends.clear();
    {
        std::lock_guard done(lock);
        finished = true;
    }
    wake.notify_all();
}

Device::Device(std::shared_ptr<Mixer> mixer)
    : state_(std::make_shared<State>(std::move(mixer), out::ChooseBackends())) {
    // SDL passes the role on to PipeWire only; PulseAudio's client library takes it from the
    // environment when SDL's own driver for it is named. Set before any thread of ours reads the
    // environment, and only if unset.
    ::setenv("PULSE_PROP_media.role", out::kStreamRole, 0);
    if (!StartSupervisor()) {
        return;
    }
    std::unique_lock guard(state_->lock);
    state_->wake.wait_for(guard, kDeviceStartWait, [this] { return state_->probe != Probe::Pending; });
    openedAtStart_ = state_->probe == Probe::Opened;
}

bool Device::StartSupervisor() {
    if (supervisor_.joinable()) {
        return true;
    }
    try {
        supervisor_ = std::thread([state = state_] { state->Supervise(); });
        return true;
    } catch (const std::system_error& e) {
        TellOnce(toldNoThread, std::string("cannot start the sound thread (") + e.what() +
                                   "); nothing is heard until a Play can start it");
        return false;
    }
}

Device::~Device() {
    if (!supervisor_.joinable()) {
        return;
    }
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
    return state_->output != nullptr || state_->closing;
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
    // A supervisor that could not be started before is started now; it opens the device first.
    StartSupervisor();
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
