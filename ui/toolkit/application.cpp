#include "ui/toolkit/application.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "ui/toolkit/display.h"
#include "ui/toolkit/jpeg_picture.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace ui {

namespace {

// SDL turns SIGINT and SIGTERM into its quit message; a hang-up (the terminal or the session
// going away) ends the program the same orderly way by taking that path.
void HangUp(int /*signal*/) { raise(SIGTERM); }

}  // namespace

Application::Application() {
    // The accelerated default costs about 150 ms before the first frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An ordinary desktop window: the screen saver may run and the compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A double-click is two presses within 2 pixels of each other, not SDL's 32: quick clicks
    // on two neighbouring buttons are two clicks.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoDisplayError(std::string("Cannot open the display: ") + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        const std::string name = driver != nullptr ? driver : "none";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw NoDisplayError("Cannot open the display: the video driver \"" + name + "\" shows nothing");
    }
    postedEvent_ = SDL_RegisterEvents(1);
    const DisplayInfo display = QueryDisplay();
    metrics_.pixelsPerInch = display.pixelsPerInch;
    SetJpegOutput(display.bitsPerPixel <= 8 ? JpegOutput::Palette8 : JpegOutput::Rgb24);
    // Left alone when ignored, as by nohup.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &savedHangUp_) == 0 && savedHangUp_.sa_handler == SIG_DFL) {
        hangUp.sa_handler = HangUp;
        sigemptyset(&hangUp.sa_mask);
        hangUpHandled_ = sigaction(SIGHUP, &hangUp, nullptr) == 0;
    }
}

Application::~Application() {
    mainWindow_.reset();
    if (hangUpHandled_) {
        sigaction(SIGHUP, &savedHangUp_, nullptr);
    }
    // The application goes last, after the playback library: all of SDL goes with it. After the
    // display is lost SDL stays as it is: its end would destroy the window and wait on the server.
    if (!displayLost_) {
        SDL_Quit();
    }
}

void Application::AttachWindow(Form& form) {
    if (mainForm_ != nullptr) {
        return;
    }
    try {
        mainWindow_ = std::make_unique<Window>(form);
    } catch (const std::exception& e) {
        throw NoDisplayError(e.what());
    }
    mainForm_ = &form;
    WatchDisplay();
}

void Application::WatchDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(mainWindow_->Handle(), &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    // Xlib's default ends the process with exit(1) from inside whatever call found the
    // connection broken, with the sound device still playing; these let the loop end instead.
    // The first handler runs for every connection and must return for the second to be reached;
    // a connection without the second still ends the process as before.
    XSetIOErrorHandler([](Display* /*display*/) { return 0; });
    XSetIOErrorExitHandler(
        info.info.x11.display,
        [](Display* /*display*/, void* application) { static_cast<Application*>(application)->DisplayLost(); }, this);
#endif
}

// Called by Xlib on the main thread, once a call has found the connection broken; from then on
// every call on that connection returns at once. That call is often SDL's wait for an event,
// during which a message posted now would also wake SDL's second connection, which is just as
// broken and would end the process; a termination signal's quit request is posted only after
// the wait, so it is asked for that way.
void Application::DisplayLost() {
    displayLost_ = true;
    struct sigaction termination {};
    if (sigaction(SIGTERM, nullptr, &termination) == 0 && termination.sa_handler != SIG_DFL &&
        termination.sa_handler != SIG_IGN) {
        raise(SIGTERM);
    } else {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void Application::ReleaseForm(Form& form) {
    const bool main = &form == mainForm_;
    // Hiding waits for the server to confirm; a lost one never will.
    if (main && mainWindow_ && !displayLost_) {
        mainWindow_->Hide();
    }
    try {
        form.DoDestroy();
    } catch (...) {
        ShowCurrentException();
    }
    if (main) {
        if (displayLost_ && mainWindow_) {
            mainWindow_->Abandon();
        }
        mainWindow_.reset();
        mainForm_ = nullptr;
    }
}

void Application::Run() {
    if (!mainWindow_) {
        return;
    }
    mainWindow_->Show();
    terminated_ = false;
    while (!terminated_ && !displayLost_) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            std::fprintf(stderr, "zoq-sonavell: the event queue failed: %s\n", SDL_GetError());
            break;
        }
        try {
            Dispatch(event);
        } catch (...) {
            ShowCurrentException();
        }
        if (mainWindow_ && !displayLost_) {
            mainWindow_->PaintPending();
        }
    }
    {
        std::lock_guard guard(postedLock_);
        postingClosed_ = true;
        posted_.clear();
    }
    if (displayLost_) {
        throw NoDisplayError("The connection to the display was lost");
    }
}

bool Application::Post(std::function<void()> task) {
    std::lock_guard guard(postedLock_);
    if (postingClosed_ || postedEvent_ == static_cast<Uint32>(-1)) {
        return false;
    }
    // One event per batch: the loop runs every task that waits when it takes it. The event is
    // pushed under the lock, so that no wake-up reaches the window once the loop has ended.
    const bool wake = posted_.empty();
    posted_.push_back(std::move(task));
    if (wake) {
        SDL_Event event{};
        event.type = postedEvent_;
        SDL_PushEvent(&event);
    }
    return true;
}

void Application::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard guard(postedLock_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) {
        try {
            task();
        } catch (...) {
            ShowCurrentException();
        }
    }
}

void Application::RaiseMainWindow() {
    if (!mainWindow_ || displayLost_) {
        return;
    }
    if ((SDL_GetWindowFlags(mainWindow_->Handle()) & SDL_WINDOW_MINIMIZED) != 0) {
        SDL_RestoreWindow(mainWindow_->Handle());
    }
    SDL_RaiseWindow(mainWindow_->Handle());
}

void Application::Dispatch(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        terminated_ = true;
        return;
    }
    if (event.type == postedEvent_) {
        RunPosted();
        return;
    }
    if (!mainWindow_) {
        return;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == mainWindow_->Id() &&
        event.window.event == SDL_WINDOWEVENT_CLOSE) {
        terminated_ = true;
        return;
    }
    mainWindow_->HandleEvent(event);
}

void Application::ShowCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown exception");
    }
}

void Application::ShowError(const std::string& text) {
    SDL_Window* parent = mainWindow_ ? mainWindow_->Handle() : nullptr;
    if (displayLost_ ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), text.c_str(), parent) != 0) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
    }
    // The window takes no input while the box is up: what the mouse did meanwhile is dropped.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    if (mainForm_ != nullptr) {
        mainForm_->CancelMouseCapture();
    }
}

}  // namespace ui
