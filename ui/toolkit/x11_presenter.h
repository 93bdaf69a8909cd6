// Puts a form's pixels into its X window in the window's own visual: true colour of any depth
// (15, 16, 24, 30 bits) by its channel masks, or an 8-bit palette by allocating the colours the
// form uses in the window's colour map (the nearest one already there, once the map is full).
// Main thread, as the window's other calls are.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/bitmap.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/x11_window.h"

namespace ui {

class X11Presenter {
public:
    // For the X window `window`. Throws std::runtime_error where the window cannot be read or
    // its visual cannot be drawn in.
    explicit X11Presenter(const X11Window& window);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    void Present(const Bitmap& frame, const std::vector<Rect>& areas);

private:
    bool EnsureImage(int width, int height);
    unsigned long PixelOf(Color color);
    unsigned long Nearest(unsigned r, unsigned g, unsigned b);

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    bool trueColor_ = false;
    bool mapFull_ = false;
    std::unordered_map<Color, unsigned long> palette_;
    std::vector<XColor> cells_;
};

}  // namespace ui
