#include "ui/toolkit/x_errors.h"

#include <errno.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "ui/toolkit/end.h"

namespace ui {

namespace {

// Any connection to the X server found broken, on whatever thread: nothing waits on it any more.
int OnXConnectionBroken(Display* /*display*/) {
    end::RecordCause(EndCause::DisplayLost);
    end::EndNow();
}

// Written on the main thread, read wherever an error is read.
std::atomic<unsigned long> mainXWindow{0};
// The main window once it was found gone: what else fails on it says no more than the end does.
std::atomic<unsigned long> lostXWindow{0};

// Guards the trap. Errors are read on the thread whose request caused them: the main thread.
std::mutex trapMutex;
bool trapping = false;
std::vector<std::string> trapped;

std::string TextOf(Display* display, const XErrorEvent& error) {
    char text[256] = {};
    XGetErrorText(display, error.error_code, text, sizeof text);
    char line[384];
    std::snprintf(line, sizeof line, "%s (request %d, resource 0x%lx)", text, error.request_code, error.resourceid);
    return line;
}

void ReportIgnored(const std::string& text) {
    std::fprintf(stderr, "%s: X error ignored: %s\n", program_invocation_short_name, text.c_str());
}

// Xlib's default ends the process on any error.
int OnXError(Display* display, XErrorEvent* error) {
    const bool onWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    const unsigned long window = mainXWindow.load();
    if (onWindow && error->resourceid != 0 &&
        (error->resourceid == window || error->resourceid == lostXWindow.load())) {
        // Another client destroyed it (or a wake-up crossed its destruction): the end says so.
        lostXWindow = error->resourceid;
        RequestEnd(EndCause::WindowDestroyed);
        return 0;
    }
    {
        std::lock_guard lock(trapMutex);
        if (trapping) {
            trapped.push_back(TextOf(display, *error));
            return 0;
        }
    }
    ReportIgnored(TextOf(display, *error));
    return 0;
}

}  // namespace

void InstallXErrorHandlers() {
    XSetIOErrorHandler(OnXConnectionBroken);
    XSetErrorHandler(OnXError);
}

void WatchMainXWindow(::Window window) { mainXWindow = window; }

XErrorTrap::XErrorTrap() {
    std::lock_guard lock(trapMutex);
    trapping = true;
    trapped.clear();
}

XErrorTrap::~XErrorTrap() {
    std::lock_guard lock(trapMutex);
    trapping = false;
    trapped.clear();
}

std::string XErrorTrap::FirstError(Display* display) {
    XSync(display, False);
    std::lock_guard lock(trapMutex);
    return trapped.empty() ? std::string() : trapped.front();
}

void XErrorTrap::ReportIgnored() {
    std::vector<std::string> caught;
    {
        std::lock_guard lock(trapMutex);
        caught.swap(trapped);
    }
    for (const std::string& text : caught) {
        ui::ReportIgnored(text);
    }
}

}  // namespace ui
