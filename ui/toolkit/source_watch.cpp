/*
 * Runs poll on a helper thread and turns its outcome into an SDL event. Begin stores a request
 * under the lock and wakes the thread, which copies it, polls without the lock and then pushes the
 * event. End withdraws a request not yet taken up, or interrupts the poll through an eventfd and
 * waits for it to finish. One condition variable serves both directions.
 */
#include "ui/toolkit/source_watch.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace ui {

SourceWatch::SourceWatch(Uint32 eventType) : eventType_(eventType) {
    cancelFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SourceWatch::~SourceWatch() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        if (polling_) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(cancelFd_, &one, sizeof one);
        }
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    // Closed only after the join, since the thread polls and reads it.
    if (cancelFd_ >= 0) {
        close(cancelFd_);
    }
}

bool SourceWatch::Begin(const std::vector<pollfd>& waits, int timeoutMs) {
    if (cancelFd_ < 0) {
        return false;
    }
    std::lock_guard guard(lock_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    waits_ = waits;
    // The cancel descriptor goes last, where Run looks for it with back().
    waits_.push_back({cancelFd_, POLLIN, 0});
    timeoutMs_ = timeoutMs;
    begun_ = true;
    changed_.notify_all();
    return true;
}

void SourceWatch::End() {
    std::unique_lock guard(lock_);
    begun_ = false;
    if (polling_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(cancelFd_, &one, sizeof one);
        changed_.wait(guard, [this] { return !polling_; });
    }
}

void SourceWatch::Run() {
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "source-watch");
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return quit_ || begun_; });
        if (quit_) {
            return;
        }
        begun_ = false;
        polling_ = true;
        // A copy, because Begin may replace waits_ while the lock is released.
        std::vector<pollfd> waits = waits_;
        const int timeoutMs = timeoutMs_;
        guard.unlock();

        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int left = timeoutMs;
        int ready = 0;
        while ((ready = poll(waits.data(), waits.size(), left)) < 0 && errno == EINTR) {
            if (timeoutMs >= 0) {
                // Rounded up, so an interrupted wait does not end a fraction of a millisecond
                // early.
                left = static_cast<int>(std::max<long long>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
            }
        }
        // After a failed poll revents is still the 0 set in Begin, so the event is pushed.
        const bool cancelled = waits.back().revents != 0;
        if (!cancelled) {
            // Ready, timed out or failed: in each case the loop has to look at its sources.
            SDL_Event event{};
            event.type = eventType_;
            SDL_PushEvent(&event);
        }

        guard.lock();
        // Under the lock, so that a cancel written by End is always for the poll just ended.
        std::uint64_t count = 0;
        // Resets the eventfd, which would otherwise end the next poll at once; it is non-blocking,
        // so this returns even when nothing was written.
        [[maybe_unused]] const ssize_t n = read(cancelFd_, &count, sizeof count);
        polling_ = false;
        changed_.notify_all();
    }
}

}  // namespace ui
