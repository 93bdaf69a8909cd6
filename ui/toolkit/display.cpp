#include "ui/toolkit/display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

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
