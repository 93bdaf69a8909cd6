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

int StopDescriptor() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Shared by the controlling thread and the supervisor, which owns a reference of its own so that
// it can be left behind. The supervisor is a small state machine: each state below is one method,
// run on the supervisor thread alone, that returns the state to go to.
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

    enum class Phase {
        Probing,    // the first opening, which tells start-up whether there is a device
        Closed,     // no output, until something is to be heard
        Seeking,    // something is to be heard: opening, and trying again for kDeviceReopenTime
        Audible,    // open, and the mix has something to hear
        Lingering,  // open, the mix silent since `silentSince`: closed after the grace time
        Quitting,
    };

    // The supervisor thread only.
    Clock::time_point silentSince;
    // What was last said on stderr of an output that cannot work; cleared when one has played
    // and closed after the grace time.
    std::string told;

    void Notice() {
        {
            std::lock_guard guard(lock);
            ++notices;
        }
        wake.notify_all();
    }
    // The first output of the table that answers. Where one backend is there but does not
    // answer, the ones after it are not tried. On failure, why, for the user (may be empty).
    std::unique_ptr<out::Output> OpenAny(out::Failure& failure, std::string& reason);
    // After a failed opening: the backends let go of what they started, and a shortage of
    // descriptors is told.
    void Rest();
    void Publish(std::unique_ptr<out::Output> opened);
    void Drop();
    // Says on stderr why nothing is heard: once, until the reason changes or an output has played.
    void Tell(const std::string& reason);
    // No output can play what is to be heard: the songs leave the mix, and the library's user is
    // told that they stopped.
    void GiveUp();
    // The output was lost: the state to go to.
    Phase AfterLoss(out::Output& lost);
    // With an output open: takes up any command, and gives the notices seen so far (a wait ends
    // when their count moves on) and the output.
    struct Look {
        std::uint64_t seen;
        out::Output& output;
    };
    Look TakeLook();
    // What ends a wait with an output open (the lock held): the end, a command, or a notice since
    // `seen`.
    bool Woken(std::uint64_t seen) const { return quit || openWanted || notices != seen; }

    Phase Probing();
    Phase Closed();
    Phase Seeking();
    Phase Audible();
    Phase Lingering();
    void Supervise();
};

std::unique_ptr<out::Output> Device::State::OpenAny(out::Failure& failure, std::string& reason) {
    const out::OpenRequest request{*mixer, [this] { Notice(); }, kDeviceOpenBound, calledOff};
    reason.clear();
    for (const auto& backend : backends) {
        failure = out::Failure::NoAnswer;
        try {
            if (auto opened = backend->Open(request, failure)) {
                return opened;
            }
        } catch (const std::exception&) {
            failure = out::Failure::NoAnswer;
        }
        reason = backend->Reason();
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

void Device::State::Tell(const std::string& reason) {
    if (!reason.empty() && reason != told) {
        told = reason;
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
    }
}

void Device::State::GiveUp() {
    if (!mixer->IsAudible()) {
        return;
    }
    mixer->EndAll();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(StopDescriptor(), &one, sizeof one);
}

Device::State::Phase Device::State::AfterLoss(out::Output& lost) {
    const std::string reason = lost.Reason();
    Drop();
    if (!reason.empty()) {
        Tell(reason);
        GiveUp();
        return Phase::Closed;
    }
    // The sound server went away or the device was unplugged. What plays goes on where it was
    // once a device is back, since nothing was mixed in between.
    return mixer->IsAudible() ? Phase::Seeking : Phase::Closed;
}

Device::State::Phase Device::State::Probing() {
    out::Failure failure = out::Failure::None;
    std::string reason;
    std::unique_ptr<out::Output> opened = OpenAny(failure, reason);
    if (!opened) {
        Tell(reason);
        Publish(nullptr);
        Rest();
        return Phase::Closed;
    }
    Publish(std::move(opened));
    silentSince = Clock::now();
    return Phase::Lingering;
}

Device::State::Phase Device::State::Closed() {
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return quit || openWanted; });
    if (quit) {
        return Phase::Quitting;
    }
    openWanted = false;
    return Phase::Seeking;
}

Device::State::Phase Device::State::Seeking() {
    if (backends.empty()) {
        return Phase::Closed;  // no output at all was asked for: nothing to seek, nothing to give up
    }
    const Clock::time_point giveUp = Clock::now() + kDeviceReopenTime;
    for (;;) {
        out::Failure failure = out::Failure::None;
        std::string reason;
        if (std::unique_ptr<out::Output> opened = OpenAny(failure, reason)) {
            Publish(std::move(opened));
            return Phase::Audible;
        }
        Tell(reason);
        const bool hopeless = failure == out::Failure::Unusable || Clock::now() >= giveUp;
        if (calledOff.load() || !mixer->IsAudible() || hopeless) {
            // Told first: what is left of a failed opening is put away after.
            Publish(nullptr);
            Rest();
            if (hopeless && !calledOff.load()) {
                GiveUp();
            }
            return Phase::Closed;
        }
        // The next try starts afresh, and nothing of the backends runs meanwhile.
        Rest();
        std::unique_lock guard(lock);
        wake.wait_for(guard, kReopenInterval, [this] { return quit; });
    }
}

Device::State::Look Device::State::TakeLook() {
    std::lock_guard guard(lock);
    openWanted = false;
    return {notices, *output};
}

Device::State::Phase Device::State::Audible() {
    const Look look = TakeLook();
    if (look.output.Lost()) {
        return AfterLoss(look.output);
    }
    if (!mixer->IsAudible()) {
        silentSince = Clock::now();
        return Phase::Lingering;
    }
    // Nothing to do until a notice (the output was lost or fell silent) or a command.
    std::unique_lock guard(lock);
    wake.wait(guard, [&] { return Woken(look.seen); });
    return quit ? Phase::Quitting : Phase::Audible;
}

Device::State::Phase Device::State::Lingering() {
    const Look look = TakeLook();
    out::Output& current = look.output;
    if (current.Lost()) {
        return AfterLoss(current);
    }
    if (mixer->IsAudible()) {
        return Phase::Audible;
    }
    if (Clock::now() - silentSince >= kDeviceGraceTime) {
        // With the output held, a song started from now on waits for the next opening, and so
        // starts from its beginning.
        current.Hold(true);
        if (mixer->IsAudible()) {
            current.Hold(false);
            return Phase::Audible;
        }
        Drop();
        // It worked: should it fail again, that is said again.
        told.clear();
        return Phase::Closed;
    }
    std::unique_lock guard(lock);
    wake.wait_until(guard, silentSince + kDeviceGraceTime, [&] { return Woken(look.seen); });
    return quit ? Phase::Quitting : Phase::Lingering;
}

void Device::State::Supervise() {
    pthread_setname_np(pthread_self(), kSupervisorName);
    Phase phase = Phase::Probing;
    while (phase != Phase::Quitting) {
        switch (phase) {
            case Phase::Probing: phase = Probing(); break;
            case Phase::Closed: phase = Closed(); break;
            case Phase::Seeking: phase = Seeking(); break;
            case Phase::Audible: phase = Audible(); break;
            case Phase::Lingering: phase = Lingering(); break;
            case Phase::Quitting: break;
        }
        std::lock_guard guard(lock);
        if (quit) {
            phase = Phase::Quitting;
        }
    }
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
