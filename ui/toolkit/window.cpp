#include "ui/toolkit/window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/toolkit/png_image.h"
#include "ui/toolkit/x11_presenter.h"
#include "ui/toolkit/x11_window.h"
#include "ui/toolkit/x_errors.h"

namespace ui {

Point FitOuterCorner(Point wanted, int outerWidth, int outerHeight, const Rect& workArea) {
    const auto fit = [](int at, int size, int low, int extent) {
        if (at + size > low + extent) {
            at = low + extent - size;
        }
        return std::max(at, low);
    };
    return {fit(wanted.x, outerWidth, workArea.left, workArea.width),
            fit(wanted.y, outerHeight, workArea.top, workArea.height)};
}


namespace {

MouseButton ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        default:
            return MouseButton::Other;
    }
}

// SDL gives the window manager one icon; this hands it every size as _NET_WM_ICON.
void SetAllX11Icons(SDL_Window* window, const std::vector<ArgbImage>& icons) {
    const X11Window x11 = X11WindowOf(window);
    if (!x11) {
        return;
    }
    std::vector<unsigned long> data;
    for (const ArgbImage& icon : icons) {
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        data.insert(data.end(), icon.pixels.begin(), icon.pixels.end());
    }
    const Atom netWmIcon = XInternAtom(x11.display, "_NET_WM_ICON", False);
    XChangeProperty(x11.display, x11.window, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(x11.display);
}

// SDL makes the window under the root of the screen DISPLAY names, in its visual and colour map;
// where the server refuses that, or the window went elsewhere, it cannot be drawn on, and the
// errors of the requests that made it say why. SDL's window is left to the end of the process.
SDL_Window* CreateOnTheNamedScreen(const std::string& caption, Point at, int width, int height, Uint32 flags) {
    XErrorTrap trap;
    SDL_Window* window = SDL_CreateWindow(caption.c_str(), at.x, at.y, width, height, flags);
    if (window == nullptr) {
        throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    }
    const X11Window x11 = X11WindowOf(window);
    if (!x11) {
        return window;
    }
    XWindowAttributes attributes;
    const int named = DefaultScreen(x11.display);
    std::string why;
    if (!XGetWindowAttributes(x11.display, x11.window, &attributes)) {
        why = trap.FirstError(x11.display);
        if (why.empty()) {
            why = "the window was not made";
        }
    } else if (XScreenNumberOfScreen(attributes.screen) != named) {
        why = "the window was made on screen " + std::to_string(XScreenNumberOfScreen(attributes.screen));
    } else {
        // Made where it belongs (the reply came after any error of the requests before it): an
        // error on the way means no more than any other.
        trap.ReportIgnored();
        return window;
    }
    throw WindowRefusedError("Cannot open the window on screen " + std::to_string(named) + " of the display \"" +
                             DisplayString(x11.display) + "\": " + why);
}

}  // namespace

Window::Window(Form& form) : form_(form) {
    const FormSettings& settings = form.Settings();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (settings.sizeable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    // SDL places the client area; Show() moves it so that the outer corner lands on the position.
    const int width = std::max(settings.clientWidth, 1);
    const int height = std::max(settings.clientHeight, 1);
    Point at = settings.position;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        at = FitOuterCorner(at, width, height, {usable.x, usable.y, usable.w, usable.h});
    }
    window_ = CreateOnTheNamedScreen(settings.caption, at, width, height, flags);
    try {
        id_ = SDL_GetWindowID(window_);
        if (const X11Window x11 = X11WindowOf(window_)) {
            x11_ = std::make_unique<X11Presenter>(x11);
        }
        SetIcon();
    } catch (...) {
        SDL_DestroyWindow(window_);
        throw;
    }
}

Window::~Window() {
    // The presenter uses SDL's window, so it goes first.
    x11_.reset();
    if (!abandoned_) {
        SDL_DestroyWindow(window_);
    }
}

void Window::SetIcon() {
    std::vector<ArgbImage> icons;
    for (const PictureData& png : form_.Settings().iconPngs) {
        ArgbImage icon = DecodePng(png);
        if (icon.width > 0 && icon.height > 0) {
            icons.push_back(std::move(icon));
        }
    }
    if (icons.empty()) {
        return;
    }
    ArgbImage& largest = *std::max_element(icons.begin(), icons.end(),
                                           [](const ArgbImage& a, const ArgbImage& b) { return a.width < b.width; });
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(largest.pixels.data(), largest.width, largest.height, 32,
                                                              largest.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
    SetAllX11Icons(window_, icons);
}

// Maps first and places second, because the window manager's frame, which placement needs, may not
// exist before the window is mapped. The whole form is then marked damaged and painted at once,
// without waiting for an expose event.
void Window::Show() {
    if (!MapWithoutWaitingForever()) {
        SDL_ShowWindow(window_);
    }
    PlaceOuterCorner();
    form_.InvalidateAll();
    PaintPending();
}

// SDL's own show waits for the window manager to map the window, for ever if it has stopped.
// This maps it and waits a bounded time; SDL learns of the mapping from the events that follow.
bool Window::MapWithoutWaitingForever() {
    const auto [display, window] = X11WindowOf(window_);
    if (display == nullptr) {
        return false;
    }
    XMapRaised(display, window);
    mappedByUs_ = true;
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state == IsViewable ||
            SDL_GetTicks64() - start > 2000) {
            break;
        }
        SDL_Delay(5);
    }
    return true;
}

void Window::Hide() {
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) {
        SDL_HideWindow(window_);
        return;
    }
    // Mapped, but SDL has not seen it yet: SDL's hide would do nothing.
    const X11Window x11 = X11WindowOf(window_);
    if (mappedByUs_ && x11) {
        XWithdrawWindow(x11.display, x11.window, DefaultScreen(x11.display));
        XFlush(x11.display);
    }
}

void Window::PlaceOuterCorner() {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const Point wanted = form_.Settings().position;
    SDL_Rect usable;
    const bool haveWorkArea = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (const auto [display, window] = X11WindowOf(window_); display != nullptr) {
        // The frame the window manager put around the window: left, right, top, bottom.
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0,
                               4, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            data != nullptr && format == 32 && items == 4) {
            const auto* extents = reinterpret_cast<const long*>(data);
            left = static_cast<int>(extents[0]);
            right = static_cast<int>(extents[1]);
            top = static_cast<int>(extents[2]);
            bottom = static_cast<int>(extents[3]);
        }
        if (data != nullptr) {
            XFree(data);
        }
        const Point outer = haveWorkArea ? FitOuterCorner(wanted, width + left + right, height + top + bottom,
                                                          {usable.x, usable.y, usable.w, usable.h})
                                         : wanted;
        // The window keeps the default north-west gravity: a window manager puts the outer
        // corner of its frame where the window is asked to go, and without one the window itself.
        XMoveWindow(display, window, outer.x, outer.y);
        XFlush(display);
        return;
    }
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    const Point outer = haveWorkArea ? FitOuterCorner(wanted, width + left + right, height + top + bottom,
                                                      {usable.x, usable.y, usable.w, usable.h})
                                     : wanted;
    SDL_SetWindowPosition(window_, outer.x + left, outer.y + top);
}

// Handles events of this window only, by id; an expose just marks the form damaged and leaves
// drawing to PaintPending.
void Window::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.windowID == id_ && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                form_.InvalidateAll();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == id_) {
                form_.MouseDown({event.button.x, event.button.y}, ButtonOf(event.button.button), event.button.clicks);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == id_) {
                form_.MouseUp({event.button.x, event.button.y}, ButtonOf(event.button.button));
            }
            break;
        default:
            break;
    }
}

void Window::PaintPending() {
    if (form_.Damage().empty()) {
        return;
    }
    // Paint returns the areas to send, so the rest of the screen is left alone.
    Present(form_.Paint());
}

void Window::Present(const std::vector<Rect>& areas) {
    const Bitmap& frame = form_.Framebuffer();
    if (frame.Empty()) {
        return;
    }
    if (x11_) {
        x11_->Present(frame, areas);
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        throw std::runtime_error(std::string("Cannot draw on this screen: ") + SDL_GetError());
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Color*>(frame.Row(0)), frame.Width(),
                                                             frame.Height(), 32, frame.Width() * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) {
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const Rect& area : areas) {
        SDL_Rect from{area.left, area.top, area.width, area.height};
        SDL_Rect to = from;
        SDL_BlitSurface(source, &from, target, &to);
        rects.push_back(from);
    }
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace ui
