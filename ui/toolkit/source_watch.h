// Waiting on descriptors for a message loop that can wait on nothing but SDL's queue: where the
// window system's connection is not one the loop can poll, a thread of its own polls the loop's
// descriptors and puts an event on SDL's queue when one is ready or its deadline has passed.
#pragma once

#include <SDL.h>
#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

class SourceWatch {
public:
    // `eventType` is the SDL event it pushes.
    explicit SourceWatch(Uint32 eventType);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    // Main thread. Begins watching `waits` (copied) for at most `timeoutMs` (-1: no limit); when
    // one is ready or the time has passed, one event is pushed. False if the watch cannot run
    // (no descriptor or no thread left); the caller then has to look at the descriptors itself.
    bool Begin(const std::vector<pollfd>& waits, int timeoutMs);
    // Main thread. Ends the watch begun, and returns once nothing polls the descriptors any more.
    // An event pushed before may still be on SDL's queue.
    void End();

private:
    void Run();

    const Uint32 eventType_;
    // Written by End to cut a poll short. Immutable after construction; -1 if it could not be made.
    int cancelFd_ = -1;

    // Protected by lock_.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<pollfd> waits_;
    int timeoutMs_ = -1;
    bool begun_ = false;    // a watch asked for and not yet taken up by the thread
    bool polling_ = false;  // the thread polls the descriptors
    bool quit_ = false;

    std::thread thread_;  // started at the first watch
};

}  // namespace ui
