// What the program does with Xlib's errors, on whatever thread they are read: a broken connection
// ends the program at once; an error on the main window once another client has destroyed it asks
// for the end, which says so once; any other error is reported and ignored. A trap instead holds
// the errors of the requests made while it lives, for the caller to judge.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace ui {

// Before the first connection to the X server: from then on the handlers are the program's own.
void InstallXErrorHandlers();

// Main thread: the main window, whose loss ends the program; 0 while there is none.
void WatchMainXWindow(::Window window);

// Main thread. While one lives, errors are held here instead of being reported.
class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has answered every request sent on `display` so far; the text of the
    // first error caught, empty if none.
    std::string FirstError(Display* display);
    // Reports the errors caught as any other error is, and lets them go.
    void ReportIgnored();
};

}  // namespace ui
