#include "ui/toolkit/x11_loop_wait.h"

#include <errno.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace ui {

LoopTurn X11LoopWait::Wait(Display* display, LoopSources& sources, const LoopSources::Runner& run,
                           SDL_Event& event) {
    for (;;) {
        std::uint64_t count = 0;
        if (read(wakeFd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            return LoopTurn::Woken;
        }
        if (SDL_PollEvent(&event)) {
            return LoopTurn::Event;
        }
        // SDL's poll ends at the mark of one pumping round, and events queued behind that mark
        // wait for the next call; events that a reply brought along wait in Xlib's queue, not on
        // the connection.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || XPending(display) > 0) {
            continue;
        }
        waits_.assign({{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}});
        const int timeout = sources.Prepare(waits_);
        if (poll(waits_.data(), waits_.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            SDL_SetError("poll: %s", std::strerror(errno));
            return LoopTurn::Failed;
        }
        if (sources.DispatchDue(waits_.data() + 2, run)) {
            return LoopTurn::Sources;
        }
    }
}

}  // namespace ui
