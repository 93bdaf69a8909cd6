// How a program on the window layer ends: the causes, the request from any thread, and the one
// thread that watches the termination signals and keeps the bound on the orderly end.
#pragma once

#include <mutex>
#include <optional>

namespace ui {

class Application;
class Form;

// Why the program is ending.
enum class EndCause {
    Closed,           // the main window was closed (or the loop told to quit): exit code 0
    Signal,           // SIGTERM, SIGINT or SIGHUP: an orderly end, exit code 0
    DisplayLost,      // the connection to the X server broke: exit code 1
    WindowDestroyed,  // another program destroyed the window: exit code 1
};

// Any thread, at any moment of the process's life, also before an Application exists: asks the
// program to end. The running message loop ends as after a close. Should the orderly end not be
// over within a second (the main thread may be waiting on an X server or a window manager that
// no longer answers), the signal watcher takes the end from the main thread: the main form's
// destruction handler runs there unless program code is still running on the main thread after
// a further 5 s, and the process ends with the first cause's exit code. The first cause decides
// the exit code. Without a signal watcher the orderly end is waited for without a bound.
void RequestEnd(EndCause cause);

// At the very start of main, before any thread exists: blocks SIGTERM, SIGINT and SIGHUP in this
// thread and so in every thread started later, resets the first two to their default action
// (SIGHUP too, unless it was ignored, as nohup does) and starts the signal watcher, the one
// thread of the end: it turns each signal into RequestEnd(EndCause::Signal) and keeps the bound
// on every orderly end asked for. A signal that comes before is held until then. A watcher that
// cannot be started leaves the signals their default action, which still ends the program.
void WatchEndSignals();
// Blocks the three signals only; WatchEndSignals() does it again. For the earliest moment.
void BlockEndSignals();

// What the application object tells the end and asks of it.
namespace end {

// Main thread: program code (creation, destruction and click handlers, posted tasks, watched
// descriptors) runs inside one of these, holding the end's timed lock. Once the end was taken from
// the signal watcher nothing is entered, and the two never overlap: the watcher runs the
// destruction handler under the same lock.
class ProgramCodeScope {
public:
    ProgramCodeScope();
    ~ProgramCodeScope();
    ProgramCodeScope(const ProgramCodeScope&) = delete;
    ProgramCodeScope& operator=(const ProgramCodeScope&) = delete;
    bool Entered() const { return lock_.owns_lock(); }

private:
    std::unique_lock<std::timed_mutex> lock_;
};

// Any thread: the first cause asked for since the last orderly end, if any.
std::optional<EndCause> FirstCause();
// What is said on stderr for a cause; null for the ends that are no failure.
const char* MessageOf(EndCause cause);
// Records the cause without waking anyone: for a thread that takes the end at once.
void RecordCause(EndCause cause);
// Any thread that finds the orderly end out of reach: runs the main form's destruction handler
// (see RequestEnd) and ends the process with the first cause's exit code.
[[noreturn]] void EndNow();

// Main thread: the application that a request wakes, and the thread it runs on; null to detach.
void Attach(Application* application);
// Main thread: the main form, whose destruction handler the end taken from the watcher runs.
void SetMainForm(Form* form);
// Main thread: the orderly end is over; the bound is no longer kept.
void OrderlyEndDone();

}  // namespace end

}  // namespace ui
