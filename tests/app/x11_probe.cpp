// x11_probe: what the end-to-end tests need to see of a window under X, and to do to it.
//   x11_probe shot WINDOW FILE.ppm   the window's client area as a binary PPM
//   x11_probe close WINDOW           asks the window to close, as its close button does
//   x11_probe actions WINDOW         the window manager's allowed actions, one per line
//   x11_probe painted WINDOW         exits 0 once the client area shows more than one colour
//   x11_probe geometry WINDOW        "client W H" and "outer X Y" (frame's top-left on screen)
//   x11_probe screen WINDOW          the number of the screen the window is on
//   x11_probe differ A.ppm B.ppm X Y W H [TOLERANCE]   how many pixels of the rectangle differ (in
//                                    a channel by more than TOLERANCE, 0 unless given)
//   x11_probe ping WINDOW            exits 0 once the window's program has answered a ping
//                                    (_NET_WM_PING): it has read every event sent to it before
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool ReadPpm(const char* path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    if (magic != "P6" || max != 255) {
        return false;
    }
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    return static_cast<bool>(in);
}

// A channel of a true-colour pixel of any depth as 8 bits, its top bits repeated below.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int bits = __builtin_popcountl(mask);
    unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
    if (bits > 8) {
        return static_cast<unsigned char>(value >> (bits - 8));
    }
    unsigned long wide = 0;
    for (int filled = 0; filled < 8; filled += bits) {
        wide = (wide << bits) | value;
    }
    const int total = ((8 + bits - 1) / bits) * bits;
    return static_cast<unsigned char>(wide >> (total - 8));
}

int Shot(Display* display, Window window, const char* path) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 1;
    }
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        XDestroyImage(image);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                                          Channel(pixel, image->blue_mask)};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    std::fclose(out);
    XDestroyImage(image);
    return 0;
}

// A window not painted yet shows one colour all over (the server's background, or nothing).
int Painted(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 1;
    }
    const unsigned long first = XGetPixel(image, 0, 0);
    bool several = false;
    for (int y = 0; y < attributes.height && !several; ++y) {
        for (int x = 0; x < attributes.width && !several; ++x) {
            several = XGetPixel(image, x, y) != first;
        }
    }
    XDestroyImage(image);
    return several ? 0 : 1;
}

int Close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return 0;
}

bool windowGone = false;

int NoteBadWindow(Display*, XErrorEvent* error) {
    windowGone = windowGone || error->error_code == BadWindow;
    return 0;
}

// Fails at once for a window that is gone, or goes before it answers.
int Ping(Display* display, Window window) {
    XSetErrorHandler(NoteBadWindow);
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to whoever watches its children.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSelectInput(display, window, StructureNotifyMask);
    const long token = getpid();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = token;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        while (!windowGone && XPending(display) > 0) {
            XEvent answer;
            XNextEvent(display, &answer);
            windowGone = answer.type == DestroyNotify && answer.xdestroywindow.window == window;
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                answer.xclient.data.l[0] == static_cast<long>(ping) && answer.xclient.data.l[1] == token &&
                answer.xclient.data.l[2] == static_cast<long>(window)) {
                return 0;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (windowGone || left.count() <= 0) {
            return 1;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

int Actions(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ALLOWED_ACTIONS", False), 0, 1024, False,
                           XA_ATOM, &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return 1;
    }
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, atoms[i]);
        std::printf("%s\n", name);
        XFree(name);
    }
    XFree(data);
    return 0;
}

int Geometry(Display* display, Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // The outermost ancestor below the root is the frame a window manager put around it.
    Window frame = window;
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int n;
        const bool queried = XQueryTree(display, frame, &root, &parent, &children, &n) != 0;
        if (children != nullptr) {
            XFree(children);
        }
        if (!queried || parent == root) {
            break;
        }
        frame = parent;
    }
    XWindowAttributes outer;
    XGetWindowAttributes(display, frame, &outer);
    std::printf("client %d %d\nouter %d %d\n", attributes.width, attributes.height, outer.x, outer.y);
    return 0;
}

int ScreenOf(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return 1;
    }
    std::printf("%d\n", XScreenNumberOfScreen(attributes.screen));
    return 0;
}

int Differ(const char* a, const char* b, int x0, int y0, int w, int h, int tolerance) {
    Image first, second;
    if (!ReadPpm(a, first) || !ReadPpm(b, second)) {
        return 2;
    }
    // Two screenshots of different sizes, or a rectangle outside them, cannot be compared.
    if (first.width != second.width || first.height != second.height || x0 < 0 || y0 < 0 || w < 0 || h < 0 ||
        x0 + w > first.width || y0 + h > first.height) {
        return 2;
    }
    int differing = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * first.width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(first.rgb[i + c] - second.rgb[i + c]) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    std::printf("%d\n", differing);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 8 && std::strcmp(argv[1], "differ") == 0) {
        return Differ(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                      argc >= 9 ? std::atoi(argv[8]) : 0);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11_probe shot|painted|close|actions|geometry|screen|ping WINDOW [FILE]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const std::string command = argv[1];
    int result = 2;
    if (command == "shot" && argc == 4) {
        result = Shot(display, window, argv[3]);
    } else if (command == "painted") {
        result = Painted(display, window);
    } else if (command == "close") {
        result = Close(display, window);
    } else if (command == "actions") {
        result = Actions(display, window);
    } else if (command == "screen") {
        result = ScreenOf(display, window);
    } else if (command == "geometry") {
        result = Geometry(display, window);
    } else if (command == "ping") {
        result = Ping(display, window);
    }
    XCloseDisplay(display);
    return result;
}
