// The message loop's sources beside the window system: what each waits for before a wait of the
// loop, and dispatching those that are due after it. Main thread only, as the loop is.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <vector>

namespace ui {

// A source of the message loop beside the window system: one file descriptor and a deadline, as a
// bus connection needs. Both calls come on the main thread, from the loop.
class DescriptorSource {
public:
    using Clock = std::chrono::steady_clock;
    struct Wait {
        int fd = -1;
        short events = 0;  // as poll() takes them; none waits for the deadline alone
        Clock::time_point deadline = Clock::time_point::max();
    };
    // Before each wait of the loop: what to wait for, and until when.
    virtual Wait Prepare() = 0;
    // Once the descriptor is ready or the deadline has passed: `revents` as poll() gives them, 0
    // when only the deadline came. Program code, as a click handler is: an error it raises is
    // shown and the loop goes on.
    virtual void Dispatch(short revents) = 0;

protected:
    ~DescriptorSource() = default;
};

// What ended one wait of the loop.
enum class LoopTurn {
    Event,    // an event of SDL's
    Woken,    // another thread's wake-up
    Sources,  // sources were dispatched
    Failed,   // the wait failed; SDL_GetError() says why
};

class LoopSources {
public:
    // Runs one source's Dispatch as program code; false once no program code may run any more.
    using Runner = std::function<bool(DescriptorSource& source, short revents)>;

    // A source added waits from the next wait on, until removed; removing one that is not there
    // does nothing. A source may remove itself, or another, while it is dispatched.
    void Add(DescriptorSource& source);
    void Remove(DescriptorSource& source);
    bool Empty() const { return sources_.empty(); }

    // Asks each source what it waits for, appends its descriptor to `waits` and returns the time
    // until the nearest deadline in milliseconds, as poll() takes it.
    int Prepare(std::vector<pollfd>& waits);
    // Dispatches the sources whose descriptor is ready (`ready` as poll() left it, one per source
    // in order) or whose deadline has passed; true if any was.
    bool DispatchDue(const pollfd* ready, const Runner& run);

private:
    std::vector<DescriptorSource*> sources_;
    std::vector<DescriptorSource::Wait> waits_;  // what each source asked for before the current wait
};

}  // namespace ui
