#include "ui/toolkit/application.h"

#include <SDL_syswm.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "ui/toolkit/display.h"
#include "ui/toolkit/jpeg_picture.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#endif

namespace ui {

namespace {

using end::FirstCause;
using end::MessageOf;
using end::ProgramCodeScope;
using Clock = DescriptorSource::Clock;

// Without the X connection to wait on and without the thread that watches the descriptors, the
// loop looks at them this often.
constexpr int kSourcePollMs = 20;

#if defined(SDL_VIDEO_DRIVER_X11)
// Any connection to the X server found broken, on whatever thread: nothing waits on it any more.
int OnXConnectionBroken(Display* /*display*/) {
    end::RecordCause(EndCause::DisplayLost);
    end::EndNow();
}

std::atomic<unsigned long> mainXWindow{0};

// Xlib's default ends the process on any error. An error on the program's own window after it
// is gone (another client destroyed it, or a wake-up crossed its destruction) is reported here.
int OnXError(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error ignored: %s (request %d, resource 0x%lx)\n", program_invocation_short_name,
                 text, error->request_code, error->resourceid);
    const unsigned long window = mainXWindow.load();
    if (window != 0 && error->resourceid == window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        RequestEnd(EndCause::WindowDestroyed);
    }
    return 0;
}

// From the first connection to the X server on, the program's own.
void InstallXErrorHandlers() {
    XSetIOErrorHandler(OnXConnectionBroken);
    XSetErrorHandler(OnXError);
}
#else
void InstallXErrorHandlers() {}
#endif

}  // namespace

Application::Application() {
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
    sourcesEvent_ = wakeEvent_ + 1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (driver == "x11") {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
#endif

    const DisplayInfo display = QueryDisplay();
    metrics_.pixelsPerInch = display.pixelsPerInch;
    SetJpegOutput(display.bitsPerPixel <= 8 ? JpegOutput::Palette8 : JpegOutput::Rgb24);

    end::Attach(this);
}

Application::~Application() {
    ClosePosting();
    end::Attach(nullptr);
    watch_.reset();
    mainWindow_.reset();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    const std::optional<EndCause> cause = FirstCause();
    // The application goes last, after whatever the program built on its window: the video it started
    // goes with it. Not SDL_Quit, which would stop SDL's audio too under a sound thread that was left
    // running, still inside it: audio is stopped by whoever started it. Not even that after another
    // program destroyed the window: SDL would wait on it to be unmapped.
    if (cause != EndCause::WindowDestroyed) {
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
    } catch (const std::bad_alloc&) {
        throw NoDisplayError("Not enough memory to create the window \"" + form.Settings().caption + "\"");
    } catch (const std::exception& e) {
        throw NoDisplayError(e.what());
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(mainWindow_->Handle(), &info) && info.subsystem == SDL_SYSWM_X11) {
        mainXWindow = info.info.x11.window;
    }
#endif
}

void Application::ReleaseForm(Form& form) {
    const bool main = &form == mainForm_;
    if (main) {
        ClosePosting();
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
#if defined(SDL_VIDEO_DRIVER_X11)
        mainXWindow = 0;
#endif
        mainWindow_.reset();
        mainForm_ = nullptr;
    }
}

bool Application::Post(std::function<void()> task) {
    std::lock_guard lock(postMutex_);
    if (!postingOpen_) {
        return false;
    }
    posted_.push_back(std::move(task));
    WakeLocked();
    return true;
}

// Any thread, while the application is attached to the end.
void Application::Wake() {
    std::lock_guard lock(postMutex_);
    if (postingOpen_) {
        WakeLocked();
    }
}

void Application::WakeLocked() {
    if (wakePending_) {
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

void Application::AddSource(DescriptorSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
        sources_.push_back(&source);
    }
}

void Application::RemoveSource(DescriptorSource& source) {
    const auto found = std::find(sources_.begin(), sources_.end(), &source);
    if (found != sources_.end()) {
        sourceWaits_.erase(sourceWaits_.begin() + (found - sources_.begin()));
        sources_.erase(found);
    }
}

// Asks each source what it waits for, appends its descriptor to `waits` and returns the time
// until the nearest deadline in milliseconds, as poll() takes it.
int Application::PrepareSources(std::vector<pollfd>& waits) {
    sourceWaits_.clear();
    for (DescriptorSource* source : sources_) {
        sourceWaits_.push_back(source->Prepare());
    }
    Clock::time_point nearest = Clock::time_point::max();
    for (const DescriptorSource::Wait& wait : sourceWaits_) {
        waits.push_back({wait.fd, wait.events, 0});
        nearest = std::min(nearest, wait.deadline);
    }
    if (nearest == Clock::time_point::max()) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Dispatches the sources whose descriptor is ready (`ready` as poll() left it, one per source in
// order) or whose deadline has passed; true if any was.
bool Application::DispatchSources(const pollfd* ready) {
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<DescriptorSource*, short>> due;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (ready[i].revents != 0 || sourceWaits_[i].deadline <= now) {
            due.emplace_back(sources_[i], ready[i].revents);
        }
    }
    for (const auto& [source, revents] : due) {
        // One dispatched before may have removed it.
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
            continue;
        }
        ProgramCodeScope program;
        if (!program.Entered()) {
            break;
        }
        try {
            source->Dispatch(revents);
        } catch (...) {
            ShowCurrentException();
        }
    }
    return !due.empty();
}

// The next turn of the loop: an event of SDL's, a wake-up from another thread, or sources served.
Application::Turn Application::WaitForTurn(SDL_Event& event) {
    Display* display = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (wakeFd_ >= 0 && mainWindow_ && SDL_GetWindowWMInfo(mainWindow_->Handle(), &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        display = info.info.x11.display;
    }
#endif
    if (display == nullptr) {
        return WaitWithoutX(event);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    for (;;) {
        std::uint64_t count = 0;
        if (read(wakeFd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            return Turn::Posted;
        }
        if (SDL_PollEvent(&event)) {
            return Turn::Event;
        }
        // SDL's poll ends at the mark of one pumping round, and events queued behind that mark
        // wait for the next call; events that a reply brought along wait in Xlib's queue, not on
        // the connection.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || XPending(display) > 0) {
            continue;
        }
        waits_.assign({{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}});
        const int timeout = PrepareSources(waits_);
        if (poll(waits_.data(), waits_.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            SDL_SetError("poll: %s", std::strerror(errno));
            return Turn::Failed;
        }
        if (DispatchSources(waits_.data() + 2)) {
            return Turn::Sources;
        }
    }
#endif
    return Turn::Failed;
}

// Where the loop cannot wait on the window system's connection, SDL's queue wakes it: for an
// event, a wake-up, or the watch thread's word that a source wants looking at.
Application::Turn Application::WaitWithoutX(SDL_Event& event) {
    if (sources_.empty()) {
        return SDL_WaitEvent(&event) != 0 ? (event.type == wakeEvent_ ? Turn::Posted : Turn::Event) : Turn::Failed;
    }
    if (!watch_) {
        watch_ = std::make_unique<SourceWatch>(sourcesEvent_);
    }
    for (;;) {
        // What SDL has queued first, as on X11: a source that is always due must not starve the
        // window or the tasks posted to the loop.
        if (SDL_PollEvent(&event)) {
            if (event.type == sourcesEvent_) {
                continue;
            }
            return event.type == wakeEvent_ ? Turn::Posted : Turn::Event;
        }
        waits_.clear();
        int timeout = PrepareSources(waits_);
        if (poll(waits_.data(), waits_.size(), 0) > 0 || timeout == 0) {
            if (DispatchSources(waits_.data())) {
                return Turn::Sources;
            }
        }
        int got = 0;
        if (watch_->Begin(waits_, timeout)) {
            got = SDL_WaitEvent(&event);
            watch_->End();
        } else {
            timeout = timeout < 0 ? kSourcePollMs : std::min(timeout, kSourcePollMs);
            got = SDL_WaitEventTimeout(&event, timeout);
            if (got == 0) {
                continue;  // the time has passed (SDL tells no failure apart from it here)
            }
        }
        if (got == 0) {
            return Turn::Failed;
        }
        if (event.type != sourcesEvent_) {
            return event.type == wakeEvent_ ? Turn::Posted : Turn::Event;
        }
    }
}

void Application::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(postMutex_);
        tasks.swap(posted_);
        wakePending_ = false;
    }
    for (auto& task : tasks) {
        ProgramCodeScope program;
        if (!program.Entered()) {
            return;
        }
        try {
            task();
        } catch (...) {
            ShowCurrentException();
        }
    }
}

void Application::RaiseMainWindow() {
    if (!mainWindow_ || FirstCause()) {
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL asks for the focus only for a window that is mapped, and restores a minimised one by
    // waiting for the window manager to map it. The request itself does both, as a pager would.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(mainWindow_->Handle(), &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = info.info.x11.window;
        request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2;  // from a pager: on the user's behalf
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &request);
        XFlush(display);
        return;
    }
#endif
    SDL_RestoreWindow(mainWindow_->Handle());
    SDL_RaiseWindow(mainWindow_->Handle());
}

void Application::ClosePosting() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(postMutex_);
        postingOpen_ = false;
        dropped.swap(posted_);
    }
}

// A loop that ended by a close or the quit message (and by nothing else) may run again, as a
// caller that handles what is queued and comes back does; posting opens with it.
void Application::ReopenAfterClose() {
    if (!end::ReopenAfterClose()) {
        return;
    }
    std::lock_guard lock(postMutex_);
    postingOpen_ = true;
}

void Application::Run() {
    ReopenAfterClose();
    if (!mainWindow_ || FirstCause()) {
        ClosePosting();
        return;
    }
    mainWindow_->Show();
    terminated_ = false;
    while (!terminated_ && !FirstCause()) {
        SDL_Event event;
        const Turn turn = WaitForTurn(event);
        if (turn == Turn::Failed) {
            std::fprintf(stderr, "%s: the event queue failed: %s\n", program_invocation_short_name, SDL_GetError());
            break;
        }
        if (turn == Turn::Posted) {
            RunPosted();
        } else if (turn == Turn::Event) {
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
    // What was posted before the end still runs; nothing posted from now on does.
    {
        std::lock_guard lock(postMutex_);
        postingOpen_ = false;
    }
    RunPosted();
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
