// What the program needs to know of the display, asked once when it starts.
#pragma once

#include <functional>
#include <string>

namespace ui {

struct DisplayInfo {
    int pixelsPerInch = 96;
    int bitsPerPixel = 24;
};

// Starts SDL's video subsystem on the display the environment names and returns the driver's
// name. Where DISPLAY names an X server, that server is the display, SDL falls back to no other,
// and beforeX11 runs first (to install Xlib's error handlers); a server that refuses or fails
// the set-up (starting up, or busy) is tried again for up to a second. Throws NoDisplayError,
// naming the display and the reason, where none can be opened or the driver shows nothing.
// SDL's own use of the session bus (input methods, the screen saver) is left out: it could hold
// the set-up for as long as a hung bus hangs.
std::string OpenVideo(const std::function<void()>& beforeX11);

// Needs SDL's video subsystem. Pixels per inch come from the X server's Xft.dpi resource, else
// from the screen's size in millimetres, else from SDL, else 96.
DisplayInfo QueryDisplay();

// The Xft.dpi value of an X resource database text, rounded; 0 where it is missing or not positive.
int XftDpiFromResources(const std::string& resources);

}  // namespace ui
