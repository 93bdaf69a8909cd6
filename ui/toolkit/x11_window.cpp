/*
 * Reads the X11 handles beneath an SDL window through SDL's window-manager query.
 */
#include "ui/toolkit/x11_window.h"

#include <SDL_syswm.h>

namespace ui {

X11Window X11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before filling the structure, so it must be set first.
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        return {info.info.x11.display, info.info.x11.window};
    }
#else
    (void)window;
#endif
    return {};
}

}  // namespace ui
