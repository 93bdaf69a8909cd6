#include "ui/toolkit/display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <errno.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ui/toolkit/application.h"
#include "ui/toolkit/end.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// How long a display that refuses (one starting up, or busy) is tried before the program gives up.
constexpr auto kDisplayBound = std::chrono::milliseconds(1000);
constexpr Uint32 kDisplayRetryPauseMs = 100;

constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";

// While SDL's video starts, SDL connects to the session bus for input methods and screen-saver
// inhibition, and libdbus waits for the bus's first answer without a bound: a hung bus would keep
// the window from appearing. The program needs neither (the screen saver is allowed, nothing is
// typed), so meanwhile the address names no bus: SDL's connection fails at once, and SDL does not
// try again for the rest of the run. The variable is not merely removed, since libdbus would then
// look for the bus by itself, or launch one. The program's own bus code starts later and sees
// the real address.
class SessionBusOutOfSdlsReach {
public:
    SessionBusOutOfSdlsReach() {
        if (const char* address = std::getenv(kSessionBusVariable)) {
            saved_ = address;
        }
        setenv(kSessionBusVariable, "unix:path=/dev/null", 1);
    }
    ~SessionBusOutOfSdlsReach() {
        if (saved_) {
            setenv(kSessionBusVariable, saved_->c_str(), 1);
        } else {
            unsetenv(kSessionBusVariable);
        }
    }
    SessionBusOutOfSdlsReach(const SessionBusOutOfSdlsReach&) = delete;
    SessionBusOutOfSdlsReach& operator=(const SessionBusOutOfSdlsReach&) = delete;

private:
    std::optional<std::string> saved_;
};

// Why a connection to the X server named by DISPLAY cannot be made; empty once it can.
std::string WhyNoX11Connection() {
    int screen = 0;
    errno = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    const int savedErrno = errno;
    xcb_disconnect(connection);
    switch (error) {
        case 0:
            return {};
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "the display name is not valid";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "there is no such screen";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "not enough memory";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "an extension is not supported";
        case XCB_CONN_ERROR:
            if (savedErrno != 0) {
                return std::string("the server cannot be reached (") + std::strerror(savedErrno) +
                       ") or refused the connection";
            }
            return "the server refused the connection (no authorization, or too many clients)";
        default:
            return "the connection failed (xcb error " + std::to_string(error) + ")";
    }
}

// The window goes on the screen DISPLAY names, in that screen's own visual.
// SDL may pick another visual than the screen's own (on an 8-bit screen a DirectColor one, whose
// colour map nobody installs without a window manager, so the window shows wrong colours). The
// screen's default visual is what the desktop shows right.
// Through XRandR, SDL lists the first screen's outputs first unless the named screen has a primary
// output, and puts a window on the first display that holds its position: on any other screen it
// would make the window under the first screen's root in the named screen's visual, which the
// server refuses. Without XRandR, SDL knows the named screen alone.
void UseTheNamedScreen() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const int screen = DefaultScreen(display);
    const VisualID id = XVisualIDFromVisual(DefaultVisual(display, screen));
    XCloseDisplay(display);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(id).c_str());
    if (screen != 0) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    }
}

// Where DISPLAY names an X server, that is the display: SDL must not fall back to another. The
// server is asked first on a connection of the program's own, for a clear reason should it refuse.
void OpenX11Video(const std::string& named) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const auto giveUp = Clock::now() + kDisplayBound;
    for (;;) {
        std::string why = WhyNoX11Connection();
        if (why.empty()) {
            UseTheNamedScreen();
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                return;
            }
            why = SDL_GetError();
        }
        // A program asked to end meanwhile (a signal) tries no longer.
        if (Clock::now() >= giveUp || end::FirstCause()) {
            throw NoDisplayError("Cannot open " + named + ": " + why);
        }
        SDL_Delay(kDisplayRetryPauseMs);
    }
}

bool Shows(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

int RoundDpi(double dpi) { return dpi > 0.5 && dpi < 100000.0 ? static_cast<int>(std::lround(dpi)) : 0; }

int X11PixelsPerInch() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    int dpi = 0;
    if (const char* resources = XResourceManagerString(display)) {
        dpi = XftDpiFromResources(resources);
    }
    if (dpi == 0) {
        const int screen = DefaultScreen(display);
        const int millimetres = DisplayHeightMM(display, screen);
        if (millimetres > 0) {
            dpi = RoundDpi(DisplayHeight(display, screen) * 25.4 / millimetres);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

}  // namespace

int XftDpiFromResources(const std::string& resources) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    if (database == nullptr) {
        return 0;
    }
    int dpi = 0;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr) {
            dpi = RoundDpi(parsed);
        }
    }
    XrmDestroyDatabase(database);
    return dpi;
}

std::string OpenVideo(const std::function<void()>& beforeX11) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const char* displayName = std::getenv("DISPLAY");
    const std::string named = displayName != nullptr && *displayName != '\0'
                                  ? std::string("the display \"") + displayName + "\""
                                  : std::string("the display ($DISPLAY is not set)");
    SessionBusOutOfSdlsReach busOutOfReach;
    if ((chosen == nullptr || std::strcmp(chosen, "x11") == 0) && displayName != nullptr && *displayName != '\0') {
        beforeX11();
        OpenX11Video(named);
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoDisplayError("Cannot open " + named + ": " + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!Shows(driver)) {
        const std::string name = driver != nullptr ? driver : "none";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoDisplayError("Cannot open " + named + ": the video driver \"" + name + "\" shows nothing");
    }
    return driver;
}

DisplayInfo QueryDisplay() {
    DisplayInfo info;
    int dpi = 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        dpi = X11PixelsPerInch();
    }
    if (dpi == 0) {
        float vertical = 0;
        if (SDL_GetDisplayDPI(0, nullptr, nullptr, &vertical) == 0) {
            dpi = RoundDpi(vertical);
        }
    }
    if (dpi > 0) {
        info.pixelsPerInch = dpi;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) > 0) {
        info.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    }
    return info;
}

}  // namespace ui
