// The process-wide state of the end, for end.cpp and for the tests that build several
// applications in one process (they start each afresh); nothing else includes it.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/toolkit/end.h"

namespace ui::end {

// The process-wide state of the end. Never destroyed: the signal watcher outlives main().
struct EndState {
    using Clock = std::chrono::steady_clock;

    // The end's timed lock. The main thread holds it while program code runs (a handler, a posted
    // task, a source, the destruction handler with its frees and FSOUND_Close); the end taken by
    // the signal watcher holds it while it runs FormDestroy on the watcher's own thread, having
    // waited for it a bounded time. So the program's code never runs on two threads at
    // once, and the library is ended by whichever thread holds this lock when the end comes.
    std::timed_mutex endLock;
    bool programClosed = false;       // under endLock: the end was taken, no program code runs again
    bool runningProgramCode = false;  // main thread only: it is inside a ProgramCodeScope

    std::mutex mutex;  // guards what follows
    Form* mainForm = nullptr;
    std::thread::id mainThread;
    std::optional<EndCause> firstCause;
    // Set with the first request of an end other than a close: the watcher takes the end then.
    std::optional<Clock::time_point> endBy;
    int requestFd = -1;  // the watcher's, written by every request; -1 without a watcher

    // Whom a request wakes; taken after `mutex`, never inside it, since waking the loop may find
    // the X connection broken, and that asks for the end again.
    std::mutex applicationMutex;
    Application* application = nullptr;
};

// Any thread.
EndState& State();

}  // namespace ui::end
