// The message loop's wait on X11: on the X connection itself, the loop's wake-up descriptor and
// the sources' descriptors in one poll, so that a wake-up never goes through the X server (SDL's
// own would be a message to the window, which may be gone by the time the server reads it).
// Main thread only.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <vector>

#include "ui/toolkit/loop_sources.h"

namespace ui {

class X11LoopWait {
public:
    // `wakeFd` is the loop's eventfd, written by a wake-up from any thread.
    explicit X11LoopWait(int wakeFd) : wakeFd_(wakeFd) {}

    // The next turn: an event of SDL's, a wake-up, or sources dispatched through `run`.
    LoopTurn Wait(Display* display, LoopSources& sources, const LoopSources::Runner& run, SDL_Event& event);

private:
    const int wakeFd_;
    std::vector<pollfd> waits_;
};

}  // namespace ui
