/*
 * Connects a Form to an SDL window: it creates and places the window, passes mouse and expose
 * events to the form, and copies the form's damaged areas to the screen. Handling an event does
 * not draw; PaintPending paints and presents what is due. On X11 much goes past SDL, straight to
 * Xlib over SDL's own connection: pixels through X11Presenter, the full icon set, mapping and
 * placement. Otherwise SDL's window surface and calls do this work.
 */
#include "ui/toolkit/window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/png_image.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace ui {

// Moves a window back into the work area along each axis. With an area from 0 to 1920, a 300-wide
// window wanted at 1800 goes to 1620. One 2000 wide would go to -80, and the lower bound brings it
// to 0, so an oversized window keeps its top-left corner in the area.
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

#if defined(SDL_VIDEO_DRIVER_X11)
// Puts the form's pixels into the X window in the window's own visual: true colour of any depth
// (15, 16, 24, 30 bits) by its channel masks, or an 8-bit palette by allocating the colours the
// form uses in the window's colour map (the nearest one already there, once the map is full).
class X11Presenter {
public:
    // Returns null when the window is not an X11 one, and Window::Present then draws through SDL's
    // surface. Throws for a visual class it has no way to draw with. The display and window stay
    // SDL's; the presenter makes its own graphics context.
    static std::unique_ptr<X11Presenter> For(SDL_Window* window) {
        SDL_SysWMinfo info;
        // SDL checks the version in the struct, so it must be filled in before the call.
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            return nullptr;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            return nullptr;
        }
        auto presenter = std::unique_ptr<X11Presenter>(new X11Presenter());
        presenter->display_ = info.info.x11.display;
        presenter->window_ = info.info.x11.window;
        presenter->visual_ = attributes.visual;
        presenter->depth_ = attributes.depth;
        presenter->colormap_ = attributes.colormap;
        const int visualClass = attributes.visual->c_class;
        if (visualClass == TrueColor || visualClass == DirectColor) {
            presenter->trueColor_ = true;
        } else if (visualClass != PseudoColor && visualClass != StaticColor && visualClass != GrayScale &&
                   visualClass != StaticGray) {
            throw std::runtime_error("Cannot draw on this screen: unknown visual class " + std::to_string(visualClass));
        }
        // A palette screen shows the installed colour map, which without a window manager is the
        // default one: colours allocated there show right with or without one.
        const int screen = XScreenNumberOfScreen(attributes.screen);
        // The default colour map fits only windows of the default visual; X refuses a map made for
        // another visual.
        if (!presenter->trueColor_ && attributes.visual == DefaultVisual(presenter->display_, screen)) {
            presenter->colormap_ = DefaultColormap(presenter->display_, screen);
            XSetWindowColormap(presenter->display_, presenter->window_, presenter->colormap_);
        }
        presenter->gc_ = XCreateGC(presenter->display_, presenter->window_, 0, nullptr);
        return presenter;
    }

    ~X11Presenter() {
        if (image_ != nullptr) {
            XDestroyImage(image_);  // frees the pixel buffer too
        }
        if (gc_ != nullptr) {
            // Only a live connection gets here (a lost one ends the process at once), and a
            // graphics context outlives the window it was made for, so it is freed either way.
            XFreeGC(display_, gc_);
        }
    }
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Converts the given areas into the image and sends only those. They must lie inside the
    // frame, since neither row[x] nor XPutPixel checks the coordinates.
    void Present(const Bitmap& frame, const std::vector<Rect>& areas) {
        if (!EnsureImage(frame.Width(), frame.Height())) {
            return;
        }
        for (const Rect& area : areas) {
            for (int y = area.top; y < area.Bottom(); ++y) {
                const Color* row = frame.Row(y);
                for (int x = area.left; x < area.Right(); ++x) {
                    XPutPixel(image_, x, y, PixelOf(row[x]));
                }
            }
            XPutImage(display_, window_, gc_, image_, area.left, area.top, area.left, area.top,
                      static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
        }
        XFlush(display_);
    }

private:
    X11Presenter() = default;

    // Keeps one image of the frame's size, remade when the size changes. Returns false for an
    // empty frame, after freeing the old image. A new image starts zeroed, but Present sends only
    // areas it has just written.
    bool EnsureImage(int width, int height) {
        if (image_ != nullptr && image_->width == width && image_->height == height) {
            return true;
        }
        if (image_ != nullptr) {
            XDestroyImage(image_);
            image_ = nullptr;
        }
        if (width <= 0 || height <= 0) {
            return false;
        }
        image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image_ == nullptr) {
            throw std::runtime_error("Cannot draw on this screen: no image of depth " + std::to_string(depth_));
        }
        // From the C heap, because XDestroyImage releases it with free. The line length is the one
        // Xlib worked out, padding included.
        image_->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image_->bytes_per_line), static_cast<std::size_t>(height)));
        if (image_->data == nullptr) {
            XDestroyImage(image_);
            image_ = nullptr;
            throw std::bad_alloc();
        }
        return true;
    }

    // An 8-bit channel value in a mask of any width, the top bits repeated below in a wider one.
    static unsigned long Channel(unsigned value, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        const int shift = __builtin_ctzl(mask);
        const int bits = __builtin_popcountl(mask);
        unsigned long scaled = value;
        if (bits < 8) {
            // A 5-bit mask 0xF800 turns 200 into 200 >> 3 = 25, shifted by 11 to 0xC800.
            scaled = value >> (8 - bits);
        } else if (bits > 8 && bits <= 16) {
            // With 10 bits, 200 becomes 800 | 3 = 803 and 255 becomes 1023, so full intensity
            // stays full.
            scaled = (static_cast<unsigned long>(value) << (bits - 8)) | (value >> (16 - bits));
        }
        return (scaled << shift) & mask;
    }

    // True colour is computed afresh; on a palette screen the answer is found once per colour and
    // remembered, since asking the server costs a round trip.
    unsigned long PixelOf(Color color) {
        const unsigned r = (color >> 16) & 0xFF;
        const unsigned g = (color >> 8) & 0xFF;
        const unsigned b = color & 0xFF;
        if (trueColor_) {
            return Channel(r, visual_->red_mask) | Channel(g, visual_->green_mask) | Channel(b, visual_->blue_mask);
        }
        const Color key = color & 0xFFFFFF;
        if (const auto found = palette_.find(key); found != palette_.end()) {
            return found->second;
        }
        XColor wanted{};
        // Times 257 spreads 8 bits over X's 16: 255 becomes 65535 and 0 stays 0.
        wanted.red = static_cast<unsigned short>(r * 257);
        wanted.green = static_cast<unsigned short>(g * 257);
        wanted.blue = static_cast<unsigned short>(b * 257);
        wanted.flags = DoRed | DoGreen | DoBlue;
        unsigned long pixel = 0;
        if (!mapFull_ && XAllocColor(display_, colormap_, &wanted)) {
            pixel = wanted.pixel;
        } else {
            // One refusal is taken as a full map, and the server is not asked again for later
            // colours.
            mapFull_ = true;
            pixel = Nearest(r, g, b);
        }
        palette_.emplace(key, pixel);
        return pixel;
    }

    // The closest colour the map holds, read once the map is full.
    unsigned long Nearest(unsigned r, unsigned g, unsigned b) {
        if (cells_.empty()) {
            const int count = visual_->map_entries;
            cells_.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                cells_[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
            }
            XQueryColors(display_, colormap_, cells_.data(), count);
        }
        unsigned long best = 0;
        long bestDistance = LONG_MAX;
        // Picks the smallest squared distance over the three channels. For 200, 100, 50 a cell of
        // 198, 103, 50 scores 4 + 9 + 0 = 13. On a tie the lower pixel value wins.
        for (const XColor& cell : cells_) {
            const long dr = static_cast<long>(cell.red >> 8) - static_cast<long>(r);
            const long dg = static_cast<long>(cell.green >> 8) - static_cast<long>(g);
            const long db = static_cast<long>(cell.blue >> 8) - static_cast<long>(b);
            const long distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = cell.pixel;
            }
        }
        return best;
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    // Owned with its pixel buffer; null until the first Present and after an empty frame.
    XImage* image_ = nullptr;
    bool trueColor_ = false;
    bool mapFull_ = false;
    std::unordered_map<Color, unsigned long> palette_;
    std::vector<XColor> cells_;
};
#else
class X11Presenter {};
#endif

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
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits, hence
    // unsigned long.
    std::vector<unsigned long> data;
    for (const ArgbImage& icon : icons) {
        // Each icon is its width, its height and then its pixels: 16 by 16 takes 2 + 256 = 258
        // items.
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

// Creates the window hidden; Show makes it visible. Throws if SDL cannot create it or the
// presenter cannot draw on its visual.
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
    // The frame is not known yet, so this fits the client size alone; PlaceOuterCorner repeats it
    // with the frame.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        at = FitOuterCorner(at, width, height, {usable.x, usable.y, usable.w, usable.h});
    }
    window_ = SDL_CreateWindow(settings.caption.c_str(), at.x, at.y, width, height, flags);
    if (window_ == nullptr) {
        throw std::runtime_error(std::string("Cannot create the window: ") + SDL_GetError());
    }
    try {
        id_ = SDL_GetWindowID(window_);
        x11_ = X11Presenter::For(window_);
        SetIcon();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the window is released here.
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

// Decodes the form's PNG icons, gives SDL the widest and, on X11, hands over the whole set.
// Undecodable ones come back with zero size and are left out; with none left, the icon is not
// touched.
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
    // The surface borrows the pixels of largest, which must live until it is freed;
    // SDL_SetWindowIcon keeps its own copy.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(largest.pixels.data(), largest.width, largest.height, 32,
                                                              largest.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // After SDL's call, because it replaces the same property.
    SetAllX11Icons(window_, icons);
#endif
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
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    XMapRaised(display, window);
    mappedByUs_ = true;
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        XWindowAttributes attributes;
        // The query is a round trip, so it also sends the map request buffered above. The wait
        // ends when the window is viewable, on an error, or after about two seconds.
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state == IsViewable ||
            SDL_GetTicks64() - start > 2000) {
            break;
        }
        SDL_Delay(5);
    }
    // True even after a timeout: the map request stands, and SDL's show would wait again.
    return true;
#else
    return false;
#endif
}

void Window::Hide() {
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) {
        SDL_HideWindow(window_);
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // Mapped, but SDL has not seen it yet: SDL's hide would do nothing.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (mappedByUs_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWithdrawWindow(info.info.x11.display, info.info.x11.window, DefaultScreen(info.info.x11.display));
        XFlush(info.info.x11.display);
    }
#endif
}

// Puts the frame's outer corner, not the client area's, on the form's position, moved into the
// work area of display 0 if that is known. With a 300 by 200 client area and a frame of 4 at the
// sides and bottom and 24 on top, the outer size is 308 by 228; wanted at y 900 on a 1080-high
// area, it goes to 852.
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
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        // The frame the window manager put around the window: left, right, top, bottom.
        Display* display = info.info.x11.display;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Without the property the extents stay 0 and the client size is taken as the outer size.
        // Format-32 data arrives as an array of long, hence the cast below.
        if (XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0,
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
        XMoveWindow(display, info.info.x11.window, outer.x, outer.y);
        XFlush(display);
        return;
    }
#endif
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    const Point outer = haveWorkArea ? FitOuterCorner(wanted, width + left + right, height + top + bottom,
                                                      {usable.x, usable.y, usable.w, usable.h})
                                     : wanted;
    // SDL positions the client area, so the frame is added: an outer corner at 100, 852 with 4 and
    // 24 gives 104, 876.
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
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11_) {
        x11_->Present(frame, areas);
        return;
    }
#endif
    // Fetched each time, because a resize makes the earlier surface invalid.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) {
        throw std::runtime_error(std::string("Cannot draw on this screen: ") + SDL_GetError());
    }
    // Wraps the framebuffer without copying; the blit only reads it, which is why the const_cast
    // is acceptable. The pitch expects rows to follow one another without gaps.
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
        // The blit may clip the destination rectangle in place, so it gets a copy of its own.
        SDL_BlitSurface(source, &from, target, &to);
        rects.push_back(from);
    }
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace ui
