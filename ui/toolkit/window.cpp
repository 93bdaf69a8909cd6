#include "ui/toolkit/window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ui/toolkit/png_image.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace ui {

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

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL gives the window manager one icon; this hands it every size as _NET_WM_ICON.
void SetAllX11Icons(SDL_Window* window, const std::vector<ArgbImage>& icons) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    std::vector<unsigned long> data;
    for (const ArgbImage& icon : icons) {
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        data.insert(data.end(), icon.pixels.begin(), icon.pixels.end());
    }
    Display* display = info.info.x11.display;
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
}
#endif

}  // namespace

Window::Window(Form& form) : form_(form) {
    const FormSettings& settings = form.Settings();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (settings.sizeable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    // SDL places the client area; Show() moves it so that the outer corner lands on the position.
    window_ = SDL_CreateWindow(settings.caption.c_str(), settings.position.x, settings.position.y,
                               std::max(settings.clientWidth, 1), std::max(settings.clientHeight, 1), flags);
    if (window_ == nullptr) {
        throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    }
    id_ = SDL_GetWindowID(window_);
    SetIcon();
}

Window::~Window() {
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
#if defined(SDL_VIDEO_DRIVER_X11)
    SetAllX11Icons(window_, icons);
#endif
}

void Window::Show() {
    SDL_ShowWindow(window_);
    PlaceOuterCorner();
    form_.InvalidateAll();
    PaintPending();
}

void Window::Hide() { SDL_HideWindow(window_); }

void Window::PlaceOuterCorner() {
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0 || (top == 0 && left == 0)) {
        return;
    }
    const Point outer = form_.Settings().position;
    SDL_SetWindowPosition(window_, outer.x + left, outer.y + top);
}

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
    Present(form_.Paint());
}

void Window::Present(const std::vector<Rect>& areas) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        return;
    }
    const Bitmap& frame = form_.Framebuffer();
    if (frame.Empty()) {
        return;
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
