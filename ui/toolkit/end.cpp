#include "ui/toolkit/end.h"
#include "ui/toolkit/end_state.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "ui/toolkit/application.h"
#include "ui/toolkit/form.h"

namespace ui {

namespace {

using end::EndState;
using end::State;
using Clock = EndState::Clock;

// How long the orderly end may take once something other than the window asked for it.
constexpr auto kOrderlyEndBound = std::chrono::milliseconds(1000);
// How long the end taken by the watcher waits for program code running on the main thread (a
// handler, the destruction handler freeing what the program holds) to finish; such code never
// waits on the display.
constexpr auto kProgramCodeBound = std::chrono::milliseconds(5000);

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Records the cause; the first request of an end other than a close starts the bound.
// Returns the watcher's descriptor, -1 without a watcher.
int Record(EndCause cause) {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.firstCause) {
        state.firstCause = cause;
    }
    if (cause != EndCause::Closed && !state.endBy) {
        state.endBy = Clock::now() + kOrderlyEndBound;
    }
    return state.requestFd;
}

// Milliseconds until the bound passes, -1 while no end is under way.
int MillisecondsLeft() {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.endBy) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*state.endBy - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

void Drain(int fd, void* buffer, std::size_t size) {
    while (read(fd, buffer, size) == static_cast<ssize_t>(size)) {
    }
}

// The signal watcher: the one thread of the end. Each signal asks for the end, each request wakes
// the message loop, and once the bound of an end under way has passed the end is taken here.
[[noreturn]] void WatchForTheEnd(int signalFd, int requestFd) {
    for (;;) {
        const int timeout = MillisecondsLeft();
        if (timeout == 0) {
            end::EndNow();
        }
        pollfd waits[2] = {{signalFd, POLLIN, 0}, {requestFd, POLLIN, 0}};
        if (poll(waits, 2, timeout) <= 0) {
            continue;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            Drain(signalFd, &info, sizeof info);
            Record(EndCause::Signal);
        }
        if ((waits[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            Drain(requestFd, &count, sizeof count);
        }
        end::WakeApplication();
    }
}

}  // namespace

namespace end {

EndState& State() {
    static EndState* state = new EndState;
    return *state;
}

void WakeApplication() {
    EndState& state = State();
    std::lock_guard lock(state.applicationMutex);
    if (state.application != nullptr) {
        state.application->Wake();
    }
}

ProgramCodeScope::ProgramCodeScope() : lock_(State().endLock) {
    if (State().programClosed) {
        lock_.unlock();
        return;
    }
    State().runningProgramCode = true;
}

ProgramCodeScope::~ProgramCodeScope() {
    if (lock_.owns_lock()) {
        State().runningProgramCode = false;
    }
}

std::optional<EndCause> FirstCause() {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    return state.firstCause;
}

const char* MessageOf(EndCause cause) {
    switch (cause) {
        case EndCause::DisplayLost:
            return "The connection to the display was lost";
        case EndCause::WindowDestroyed:
            return "The window was destroyed by another program";
        case EndCause::Closed:
        case EndCause::Signal:
            break;
    }
    return nullptr;
}

void RecordCause(EndCause cause) { Record(cause); }

void EndNow() {
    EndState& state = State();
    Form* form = nullptr;
    bool onMainThread = false;
    {
        std::lock_guard lock(state.mutex);
        form = state.mainForm;
        onMainThread = state.mainThread == std::this_thread::get_id();
    }
    // The end's timed lock: the main thread does not wait for itself; another thread waits until a
    // time of the system clock, the timed lock POSIX has (pthread_mutex_timedlock).
    std::unique_lock program(state.endLock, std::defer_lock);
    const bool locked = onMainThread
                            ? !state.runningProgramCode && program.try_lock()
                            : program.try_lock_until(std::chrono::system_clock::now() + kProgramCodeBound);
    if (locked) {
        state.programClosed = true;
        {
            std::lock_guard lock(state.mutex);
            form = state.mainForm;
        }
        if (form != nullptr) {
            try {
                form->DoDestroy();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
            } catch (...) {
            }
        }
    }
    const std::optional<EndCause> cause = FirstCause();
    const char* message = cause ? MessageOf(*cause) : nullptr;
    if (message != nullptr) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(message != nullptr ? 1 : 0);
}

void Attach(Application* application) {
    EndState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.mainThread = application != nullptr ? std::this_thread::get_id() : std::thread::id();
    }
    std::lock_guard lock(state.applicationMutex);
    state.application = application;
}

void SetMainForm(Form* form) {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    state.mainForm = form;
}

void OrderlyEndDone() {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    state.endBy.reset();
}

}  // namespace end

void RequestEnd(EndCause cause) {
    const int requestFd = Record(cause);
    if (requestFd < 0) {
        end::WakeApplication();  // no watcher: the asking thread wakes the loop itself
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(requestFd, &one, sizeof one);
}

void BlockEndSignals() {
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchEndSignals() {
    BlockEndSignals();
    // Inherited as ignored (a launcher, a background job) or with handlers of nobody's: the
    // program relies on these ending it. A hang-up ignored on purpose, as nohup does, stays so.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(SIGTERM, &defaults, nullptr);
    sigaction(SIGINT, &defaults, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &defaults, nullptr);
    }
    const sigset_t set = EndSignals();
    const int signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    const int requestFd = signalFd >= 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    const auto giveUp = [&](const char* why) {
        // Without a watcher the signals keep their default action: they still end the program.
        std::fprintf(stderr, "%s: cannot watch for signals: %s\n", program_invocation_short_name, why);
        if (signalFd >= 0) {
            close(signalFd);
        }
        if (requestFd >= 0) {
            close(requestFd);
        }
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    };
    if (signalFd < 0 || requestFd < 0) {
        giveUp(std::strerror(errno));
        return;
    }
    EndState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.requestFd = requestFd;
    }
    try {
        std::thread(WatchForTheEnd, signalFd, requestFd).detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(state.mutex);
            state.requestFd = -1;
        }
        giveUp(e.what());
    }
}

}  // namespace ui
