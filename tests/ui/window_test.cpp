// The application object and the main window on a real X server. Run by with-xvfb.sh, without a
// window manager, so the window's client area sits exactly at its position.
//   ZOQ_EXPECT_CLIENT=WxH   the client size the display's resolution should give
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/recording_player.h"
#include "tests/ui/toolkit/task_poster.h"
#include "ui/toolkit/application.h"
#include "ui/frm_main.h"
#include "ui/toolkit/jpeg_picture.h"
#include "ui/toolkit/x11_window.h"

namespace {

using recording_player::Calls;

// The colours of the window's pixels as the screen shows them, in its visual of whatever depth,
// and how near a shown colour must be to what the form painted: exact with 8 or more bits a
// channel, within the channel's step with fewer, within the nearest of the palette's colours at 8
// bits a pixel (the pictures bring at most 236 each; the map holds 256 in all).
class ScreenColors {
public:
    ScreenColors(Display* display, ::Window window) : display_(display) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        visual_ = attributes.visual;
        depth_ = attributes.depth;
        colormap_ = attributes.colormap;
    }
    int Depth() const { return depth_; }

    ui::Color Rgb(unsigned long pixel) const {
        if (visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
            return ui::Rgb(Channel(pixel, visual_->red_mask), Channel(pixel, visual_->green_mask),
                           Channel(pixel, visual_->blue_mask));
        }
        if (const auto known = palette_.find(pixel); known != palette_.end()) {
            return known->second;
        }
        XColor color{};
        color.pixel = pixel;
        XQueryColor(display_, colormap_, &color);
        return palette_[pixel] = ui::Rgb(color.red >> 8, color.green >> 8, color.blue >> 8);
    }

    bool Near(ui::Color shown, ui::Color painted) const {
        int tolerance = 0;
        if (visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
            const int bits = __builtin_popcountl(visual_->green_mask) < __builtin_popcountl(visual_->red_mask)
                                 ? __builtin_popcountl(visual_->green_mask)
                                 : __builtin_popcountl(visual_->red_mask);
            tolerance = bits >= 8 ? 0 : (1 << (8 - bits)) + 1;
        } else {
            tolerance = 64;
        }
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((shown >> shift) & 0xFF);
            const int b = static_cast<int>((painted >> shift) & 0xFF);
            if (std::abs(a - b) > tolerance) {
                return false;
            }
        }
        return true;
    }

private:
    static std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
        const int shift = __builtin_ctzl(mask);
        const int bits = __builtin_popcountl(mask);
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8) : (value << (8 - bits)) | (value >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0)));
    }

    Display* display_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    mutable std::map<unsigned long, ui::Color> palette_;
};

ui::Rect ExpectedClient() {
    const char* expected = std::getenv("ZOQ_EXPECT_CLIENT");
    int w = 280;
    int h = 117;
    if (expected != nullptr) {
        std::sscanf(expected, "%dx%d", &w, &h);
    }
    return {0, 0, w, h};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(Application, NoDisplayIsAnErrorNotADummyWindow) {
    ui_testing::FreshEnd fresh;
    {
        ScopedEnv display("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_THROW(ui::Application(), ui::NoDisplayError);
    }
    for (const char* driver : {"dummy", "offscreen"}) {
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        EXPECT_THROW(ui::Application(), ui::NoDisplayError) << driver;
    }
    EXPECT_NO_THROW(ui::Application());
}

TEST(Application, MainWindowFromCreationToDestruction) {
    Calls().clear();
    ui_testing::FreshEnd fresh;
    ui::Application application;
    ui::JpegPictureFormat jpeg;
    application.SetTitle("ZOQ Sonavell #1");
    {
        auto form = application.CreateForm<TfrmMain>(frmMain);
        ASSERT_EQ(frmMain, form.get());
        EXPECT_EQ(Calls(), std::vector<std::string>{"FormCreate"});
        EXPECT_EQ(form->lblTitle->Caption(), recording_player::kFirstTitle);

        SDL_Window* window = application.MainWindowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
        EXPECT_STREQ(SDL_GetWindowTitle(window), "ZOQ Sonavell #1");
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ((ui::Rect{0, 0, w, h}), ExpectedClient());
        EXPECT_EQ(form->ClientRect(), ExpectedClient());

        // A click on Play, then the quit that SIGINT or SIGTERM turn into.
        const ui::Rect play = form->imgPlay->Bounds();
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(window);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = play.left + 3;
        event.button.y = play.top + 3;
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&event);
        event = {};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
        application.Run();
        EXPECT_EQ(Calls(), (std::vector<std::string>{"FormCreate", "imgPlayClick"}));
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);

        // What reached the screen is what the form painted.
        const ui::X11Window x = ui::X11WindowOf(window);
        ASSERT_NE(x.display, nullptr);
        XSync(x.display, False);
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, &rootX, &rootY, &child);
        EXPECT_EQ((ui::Point{rootX, rootY}), (ui::Point{763, 448}));
        XImage* image = XGetImage(x.display, x.window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                  AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const ScreenColors screen(x.display, x.window);
        int differing = 0;
        std::set<ui::Color> shown;
        for (int y = 0; y < h; ++y) {
            for (int x2 = 0; x2 < w; ++x2) {
                const ui::Color color = screen.Rgb(XGetPixel(image, x2, y));
                shown.insert(color);
                differing += !screen.Near(color, form->Framebuffer().Pixel(x2, y));
            }
        }
        XDestroyImage(image);
        EXPECT_EQ(differing, 0) << "of " << w * h << " pixels, at depth " << screen.Depth();
        // Pictures, not one flat colour.
        EXPECT_GT(shown.size(), 100u);

        // Every icon size is offered to the window manager.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const Atom netWmIcon = XInternAtom(x.display, "_NET_WM_ICON", False);
        ASSERT_EQ(XGetWindowProperty(x.display, x.window, netWmIcon, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                                     &items, &after, &data),
                  Success);
        std::vector<unsigned long> sizes;
        const auto* words = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i + 1 < items; i += 2 + words[i] * words[i + 1]) {
            EXPECT_EQ(words[i], words[i + 1]);
            sizes.push_back(words[i]);
        }
        XFree(data);
        EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 24, 32, 48, 64, 72, 96, 128}));
    }
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(application.MainWindowHandle(), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FormCreate", "imgPlayClick", "FormDestroy"}));
}

// Asks the window to close from another connection, as a window manager's close button does.
void CloseFromOutside(::Window window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

// Many threads post while the window is closed and destroyed under them: every task that Post
// accepted runs once, on the main thread, in its thread's posting order; none runs after the
// loop, and every Post from then on says so.
TEST(Application, PostFromManyThreadsWhileTheWindowCloses) {
    constexpr int kThreads = 6;
    constexpr int kRoundsBeforeClose = 3;
    for (int round = 0; round < kRoundsBeforeClose; ++round) {
        Calls().clear();
        ui_testing::FreshEnd fresh;
        ui::Application application;
        ui_testing::TaskPoster poster(application);
        ui::JpegPictureFormat jpeg;
        std::vector<int> ran(kThreads, 0);  // main thread only
        std::vector<int> accepted(kThreads, 0);
        std::vector<int> refused(kThreads, 0);
        std::atomic<int> ranInAll{0};
        std::vector<std::atomic<int>> ranSoFar(kThreads);
        std::atomic<bool> loopEnded{false};
        std::atomic<bool> outOfOrder{false};
        std::atomic<bool> offMainThread{false};
        const std::thread::id mainThread = std::this_thread::get_id();
        std::vector<std::thread> posters;
        {
            auto form = application.CreateForm<TfrmMain>(frmMain);
            const ::Window window = ui::X11WindowOf(application.MainWindowHandle()).window;
            ASSERT_NE(window, 0u);
            for (int t = 0; t < kThreads; ++t) {
                posters.emplace_back([&, t] {
                    for (int sequence = 0;; ++sequence) {
                        const bool posted = poster.Post([&, t, sequence] {
                            if (std::this_thread::get_id() != mainThread) {
                                offMainThread = true;
                            }
                            if (ran[t] != sequence) {
                                outOfOrder = true;
                            }
                            ran[t] = sequence + 1;
                            ++ranSoFar[t];
                            ++ranInAll;
                        });
                        if (posted) {
                            ++accepted[t];
                        } else {
                            ++refused[t];
                            if (refused[t] > 1000) {
                                return;
                            }
                            --sequence;
                        }
                        // At most 200 tasks of each thread wait at a time: a slow main thread (under a
                        // sanitizer, on a busy machine) is not buried under a backlog.
                        while (posted && accepted[t] - ranSoFar[t].load() > 200 && !loopEnded.load()) {
                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                        }
                    }
                });
            }
            std::thread closer([&] {
                // Once the loop is well under way; a loop that runs nothing fails the counts below.
                for (int waited = 0; ranInAll.load() < 2000 && waited < 30000; ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                CloseFromOutside(window);
            });
            application.Run();
            poster.Close();
            loopEnded = true;
            closer.join();
        }  // hidden, FormDestroy, destroyed while the posters go on
        const int ranWhenRunEnded = ranInAll.load();
        for (std::thread& poster : posters) {
            poster.join();
        }
        EXPECT_FALSE(poster.Post([] {}));
        EXPECT_EQ(ranInAll.load(), ranWhenRunEnded) << "a task ran after the loop had ended";
        EXPECT_FALSE(offMainThread);
        EXPECT_FALSE(outOfOrder);
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(ran[t], accepted[t]) << "thread " << t << ", round " << round;
            EXPECT_GT(refused[t], 0) << "thread " << t << ", round " << round;
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{"FormCreate", "FormDestroy"}));
    }
}

}  // namespace
