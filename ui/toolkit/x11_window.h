// The X connection and window beneath an SDL window, for what the window layer does through Xlib
// itself. Main thread, as SDL's window calls are.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

namespace ui {

struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
    explicit operator bool() const { return display != nullptr; }
};

// Empty where SDL does not show `window` through X11 (another video driver, or no window).
X11Window X11WindowOf(SDL_Window* window);

}  // namespace ui
