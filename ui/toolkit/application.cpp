#include "ui/toolkit/application.h"

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "ui/toolkit/display.h"
#include "ui/toolkit/jpeg_picture.h"
#include "ui/toolkit/library_files.h"
#include "ui/toolkit/x11_window.h"
#include "ui/toolkit/x_errors.h"

namespace ui {

namespace {

using end::FirstCause;
using end::MessageOf;
using end::ProgramCodeScope;

}  // namespace

Application::Application() {
    SetAsideUnreadableLibraryFiles();
    // SIGINT and SIGTERM are the program's own (WatchEndSignals), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The accelerated default costs about 150 ms before the first frame where the video driver
    // has a framebuffer of its own (X11); others have none but the accelerated one (below).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An ordinary desktop window: the screen saver may run and the compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A double-click is two presses within 2 pixels of each other, not SDL's 32: quick clicks
    // on two neighbouring buttons are two clicks.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");

    const std::string driver = OpenVideo(InstallXErrorHandlers);
    if (driver != "x11") {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
    // SDL's audio threads announce devices coming and going; each would wake the loop through
    // the X server, also while the window goes away. The program has no use for them.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    wakeEvent_ = SDL_RegisterEvents(2);
    queueWait_ = std::make_unique<QueueLoopWait>(wakeEvent_, wakeEvent_ + 1);
    if (driver == "x11") {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ >= 0) {
            x11Wait_ = std::make_unique<X11LoopWait>(wakeFd_);
        }
    }

    const DisplayInfo display = QueryDisplay();
    metrics_.pixelsPerInch = display.pixelsPerInch;
    SetJpegOutput(display.bitsPerPixel <= 8 ? JpegOutput::Palette8 : JpegOutput::Rgb24);

    end::Attach(this);
}

Application::~Application() {
    SetWakeable(false);
    end::Attach(nullptr);
    queueWait_.reset();
    mainWindow_.reset();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    const std::optional<EndCause> cause = FirstCause();
    // Where the server refused the window, SDL holds one the server never made, and would wait on
    // it as on a destroyed one.
    const bool windowGone = cause == EndCause::WindowDestroyed || windowRefused_;
    // The application goes last, after whatever the program built on its window: the video it started
    // goes with it. Not SDL_Quit, which would stop SDL's audio too under a sound thread that was left
    // running, still inside it: audio is stopped by whoever started it. Not even that after another
    // program destroyed the window, or where the server refused it: SDL would wait on it to be unmapped.
    if (!windowGone) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    end::OrderlyEndDone();
}

void Application::BuildMainForm(Form& form, const std::function<void()>& build) {
    try {
        build();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Not enough memory to build the window \"" + form.Settings().caption + "\"");
    }
}

void Application::CreateMainForm(Form& form) {
    if (mainForm_ == nullptr) {
        mainForm_ = &form;
        end::SetMainForm(&form);
    }
    // Asked to end before the program started: it does not start at all.
    if (FirstCause()) {
        return;
    }
    {
        ProgramCodeScope program;
        if (program.Entered()) {
            try {
                form.DoCreate();
            } catch (...) {
                ShowCurrentException();
            }
        }
    }
    // Asked to end while the creation handler ran: the window is not made at all.
    if (&form == mainForm_ && !FirstCause()) {
        AttachWindow(form);
    }
}

void Application::AttachWindow(Form& form) {
    if (mainWindow_) {
        return;
    }
    try {
        mainWindow_ = std::make_unique<Window>(form);
    } catch (const WindowRefusedError& e) {
        windowRefused_ = true;
        throw NoDisplayError(e.what());
    } catch (const std::bad_alloc&) {
        throw NoDisplayError("Not enough memory to create the window \"" + form.Settings().caption + "\"");
    } catch (const std::exception& e) {
        throw NoDisplayError(e.what());
    }
    WatchMainXWindow(X11WindowOf(mainWindow_->Handle()).window);
}

void Application::ReleaseForm(Form& form) {
    const bool main = &form == mainForm_;
    if (main) {
        SetWakeable(false);
    }
    const bool windowGone = FirstCause() == EndCause::WindowDestroyed;
    if (main && mainWindow_ && !windowGone) {
        mainWindow_->Hide();
    }
    {
        ProgramCodeScope program;
        if (program.Entered()) {
            try {
                form.DoDestroy();
            } catch (...) {
                ShowCurrentException();
            }
        }
    }
    if (main) {
        end::SetMainForm(nullptr);
        if (windowGone && mainWindow_) {
            // Destroying it would wait for the server to confirm a window that no longer exists.
            mainWindow_->Abandon();
        }
        WatchMainXWindow(0);
        mainWindow_.reset();
        mainForm_ = nullptr;
    }
}

// Any thread, while the application is attached to the end.
void Application::Wake() {
    std::lock_guard lock(wakeMutex_);
    if (!wakeable_ || wakePending_) {
        return;
    }
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        wakePending_ = write(wakeFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    } else {
        SDL_Event wake{};
        wake.type = wakeEvent_;
        wakePending_ = SDL_PushEvent(&wake) == 1;
    }
}

void Application::SetWakeable(bool wakeable) {
    std::lock_guard lock(wakeMutex_);
    wakeable_ = wakeable;
    if (wakeable) {
        wakePending_ = false;
    }
}

void Application::AddSource(DescriptorSource& source) { sources_.Add(source); }

void Application::RemoveSource(DescriptorSource& source) { sources_.Remove(source); }

bool Application::RunSource(DescriptorSource& source, short revents) {
    ProgramCodeScope program;
    if (!program.Entered()) {
        return false;
    }
    try {
        source.Dispatch(revents);
    } catch (...) {
        ShowCurrentException();
    }
    return true;
}

// The next turn of the loop: an event of SDL's, a wake-up from another thread, or sources served.
LoopTurn Application::WaitForTurn(SDL_Event& event) {
    const LoopSources::Runner run = [this](DescriptorSource& source, short revents) {
        return RunSource(source, revents);
    };
    if (x11Wait_ && mainWindow_) {
        if (Display* display = X11WindowOf(mainWindow_->Handle()).display) {
            return x11Wait_->Wait(display, sources_, run, event);
        }
    }
    return queueWait_->Wait(sources_, run, event);
}

void Application::RaiseMainWindow() {
    if (!mainWindow_ || FirstCause()) {
        return;
    }
    // SDL asks for the focus only for a window that is mapped, and restores a minimised one by
    // waiting for the window manager to map it. The request itself does both, as a pager would.
    if (const auto [display, window] = X11WindowOf(mainWindow_->Handle()); display != nullptr) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2;  // from a pager: on the user's behalf
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
        XFlush(display);
        return;
    }
    SDL_RestoreWindow(mainWindow_->Handle());
    SDL_RaiseWindow(mainWindow_->Handle());
}

void Application::Run() {
    if (!mainWindow_ || FirstCause()) {
        SetWakeable(false);
        return;
    }
    SetWakeable(true);
    mainWindow_->Show();
    terminated_ = false;
    while (!terminated_ && !FirstCause()) {
        SDL_Event event;
        const LoopTurn turn = WaitForTurn(event);
        if (turn == LoopTurn::Failed) {
            std::fprintf(stderr, "%s: the event queue failed: %s\n", program_invocation_short_name, SDL_GetError());
            break;
        }
        if (turn == LoopTurn::Woken) {
            std::lock_guard lock(wakeMutex_);
            wakePending_ = false;
        } else if (turn == LoopTurn::Event) {
            ProgramCodeScope program;
            if (!program.Entered()) {
                break;
            }
            try {
                Dispatch(event);
            } catch (...) {
                ShowCurrentException();
            }
        }
        if (mainWindow_) {
            mainWindow_->PaintPending();
        }
    }
    if (!FirstCause()) {
        RequestEnd(EndCause::Closed);
    }
    SetWakeable(false);
    if (FirstCause() == EndCause::WindowDestroyed) {
        throw NoDisplayError(MessageOf(EndCause::WindowDestroyed));
    }
}

void Application::Dispatch(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        terminated_ = true;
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
    // Once the session or the display is going away, nobody is there to dismiss a box.
    const std::optional<EndCause> ending = FirstCause();
    if ((ending && *ending != EndCause::Closed) ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), text.c_str(), parent) != 0) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    }
    // The window takes no input while the box is up: what the mouse did meanwhile is dropped.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    if (mainForm_ != nullptr) {
        mainForm_->CancelMouseCapture();
    }
}

}  // namespace ui
