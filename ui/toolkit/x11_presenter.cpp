/*
 * Turns a frame's colours into pixel values of the window's visual and sends the changed
 * rectangles to the X server. The constructor settles between two routes: channel masks, or
 * colours allocated in a colour map. Present first gets a client-side image of the frame's size
 * from EnsureImage, then fills it through PixelOf. On the colour map route PixelOf remembers its
 * answers and turns to Nearest once an allocation has failed.
 */
#include "ui/toolkit/x11_presenter.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

namespace ui {

namespace {

// An 8-bit channel value in a mask of any width, the top bits repeated below in a wider one.
unsigned long Channel(unsigned value, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    // The mask gives both position and width. For 0xF800 the shift is 11 and the width 5, so 0xFF
    // becomes 31 and then 0xF800. With 10 bits, 0x80 becomes 0x200 | 0x2 = 0x202, and 0xFF reaches
    // the full 0x3FF.
    const int shift = __builtin_ctzl(mask);
    const int bits = __builtin_popcountl(mask);
    unsigned long scaled = value;
    if (bits < 8) {
        scaled = value >> (8 - bits);
    } else if (bits > 8 && bits <= 16) {
        scaled = (static_cast<unsigned long>(value) << (bits - 8)) | (value >> (16 - bits));
    }
    return (scaled << shift) & mask;
}

}  // namespace

X11Presenter::X11Presenter(const X11Window& window) : display_(window.display), window_(window.window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) {
        throw std::runtime_error("Cannot draw on this screen: the window cannot be read");
    }
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    colormap_ = attributes.colormap;
    const int visualClass = visual_->c_class;
    if (visualClass == TrueColor || visualClass == DirectColor) {
        trueColor_ = true;
    } else if (visualClass != PseudoColor && visualClass != StaticColor && visualClass != GrayScale &&
               visualClass != StaticGray) {
        throw std::runtime_error("Cannot draw on this screen: unknown visual class " + std::to_string(visualClass));
    }
    // A palette screen shows the installed colour map, which without a window manager is the
    // default one: colours allocated there show right with or without one.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    // A colour map belongs to one visual, so a window in another visual keeps the map it came
    // with.
    if (!trueColor_ && visual_ == DefaultVisual(display_, screen)) {
        colormap_ = DefaultColormap(display_, screen);
        XSetWindowColormap(display_, window_, colormap_);
    }
    gc_ = XCreateGC(display_, window_, 0, nullptr);
}

X11Presenter::~X11Presenter() {
    if (image_ != nullptr) {
        XDestroyImage(image_);  // frees the pixel buffer too
    }
    if (gc_ != nullptr) {
        // Only a live connection gets here (a lost one ends the process at once), and a
        // graphics context outlives the window it was made for, so it is freed either way.
        XFreeGC(display_, gc_);
    }
}

// Areas are not clipped here: each must lie within the frame, since its coordinates index the
// frame's rows and the image directly.
void X11Presenter::Present(const Bitmap& frame, const std::vector<Rect>& areas) {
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
    // XPutImage may only queue its request in Xlib's buffer; the flush sends it without waiting
    // for an answer.
    XFlush(display_);
}

// Keeps one image while the size stays the same. A new size drops the old image first, so an empty
// frame leaves none and returns false, and Present then draws nothing.
bool X11Presenter::EnsureImage(int width, int height) {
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
    // Created without data because the buffer's size depends on bytes_per_line, which Xlib works
    // out from the width and the 32-bit padding: at 16 bits per pixel, 5 pixels take 10 bytes,
    // padded to 12.
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image_ == nullptr) {
        throw std::runtime_error("Cannot draw on this screen: no image of depth " + std::to_string(depth_));
    }
    image_->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(image_->bytes_per_line), static_cast<std::size_t>(height)));
    if (image_->data == nullptr) {
        XDestroyImage(image_);
        // Cleared so that the destructor does not destroy the same image again.
        image_ = nullptr;
        throw std::bad_alloc();
    }
    return true;
}

unsigned long X11Presenter::PixelOf(Color color) {
    const unsigned r = (color >> 16) & 0xFF;
    const unsigned g = (color >> 8) & 0xFF;
    const unsigned b = color & 0xFF;
    if (trueColor_) {
        return Channel(r, visual_->red_mask) | Channel(g, visual_->green_mask) | Channel(b, visual_->blue_mask);
    }
    // The top byte plays no part in the pixel, so colours differing only there share one entry.
    const Color key = color & 0xFFFFFF;
    if (const auto found = palette_.find(key); found != palette_.end()) {
        return found->second;
    }
    XColor wanted{};
    // Multiplying by 257 spreads 8 bits over X's 16-bit range: 0x80 becomes 0x8080 and 0xFF
    // becomes 0xFFFF.
    wanted.red = static_cast<unsigned short>(r * 257);
    wanted.green = static_cast<unsigned short>(g * 257);
    wanted.blue = static_cast<unsigned short>(b * 257);
    wanted.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    if (!mapFull_ && XAllocColor(display_, colormap_, &wanted)) {
        pixel = wanted.pixel;
    } else {
        // Stays set for the presenter's life, so later new colours skip an allocation request that
        // would wait for the server's reply.
        mapFull_ = true;
        pixel = Nearest(r, g, b);
    }
    palette_.emplace(key, pixel);
    return pixel;
}

// The closest colour the map holds, read once the map is full.
unsigned long X11Presenter::Nearest(unsigned r, unsigned g, unsigned b) {
    if (cells_.empty()) {
        const int count = visual_->map_entries;
        cells_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // XQueryColors looks up each cell by its pixel, so the indices must be filled in
            // before the call.
            cells_[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
        }
        XQueryColors(display_, colormap_, cells_.data(), count);
    }
    unsigned long best = 0;
    long bestDistance = LONG_MAX;
    for (const XColor& cell : cells_) {
        // Cells hold 16-bit channels, cut to 8 bits to compare. Wanting (255, 0, 0), a cell of
        // (250, 10, 0) is at distance 25 + 100 = 125; on a tie the lower index wins.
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

}  // namespace ui
