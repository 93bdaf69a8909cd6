#include "ui/toolkit/queue_loop_wait.h"

#include <algorithm>

namespace ui {

namespace {

// Without the thread that watches the descriptors, the loop looks at them this often.
constexpr int kSourcePollMs = 20;

}  // namespace

LoopTurn QueueLoopWait::Wait(LoopSources& sources, const LoopSources::Runner& run, SDL_Event& event) {
    if (sources.Empty()) {
        return SDL_WaitEvent(&event) != 0 ? TurnOf(event) : LoopTurn::Failed;
    }
    if (!watch_) {
        watch_ = std::make_unique<SourceWatch>(sourcesEvent_);
    }
    for (;;) {
        // What SDL has queued first, as on X11: a source that is always due must not starve the
        // window or the wake-ups.
        if (SDL_PollEvent(&event)) {
            if (event.type == sourcesEvent_) {
                continue;
            }
            return TurnOf(event);
        }
        waits_.clear();
        int timeout = sources.Prepare(waits_);
        if (poll(waits_.data(), waits_.size(), 0) > 0 || timeout == 0) {
            if (sources.DispatchDue(waits_.data(), run)) {
                return LoopTurn::Sources;
            }
        }
        int got = 0;
        if (watch_->Begin(waits_, timeout)) {
            got = SDL_WaitEvent(&event);
            watch_->End();
        } else {
            timeout = timeout < 0 ? kSourcePollMs : std::min(timeout, kSourcePollMs);
            got = SDL_WaitEventTimeout(&event, timeout);
            if (got == 0) {
                continue;  // the time has passed (SDL tells no failure apart from it here)
            }
        }
        if (got == 0) {
            return LoopTurn::Failed;
        }
        if (event.type != sourcesEvent_) {
            return TurnOf(event);
        }
    }
}

}  // namespace ui
