#include "ui/toolkit/application.h"

#include <SDL_syswm.h>
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "ui/toolkit/display.h"
#include "ui/toolkit/jpeg_picture.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#endif

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// How long the orderly end may take once something other than the window asked for it.
constexpr auto kOrderlyEndBound = std::chrono::milliseconds(1000);
// How long the end taken from another thread waits for program code running on the main thread
// (a handler, the songs being freed) to finish; such code never waits on the display.
constexpr auto kProgramCodeBound = std::chrono::milliseconds(5000);

// The process-wide state of the end. Never destroyed: threads that outlive main() may still
// touch it while the process exits.
struct EndState {
    // Held by the main thread while program code runs (creation and destruction handlers, click
    // handlers, posted tasks), and by the end taken from another thread: the two never overlap.
    std::mutex programCode;
    bool programClosed = false;  // under programCode: the end was taken, no program code runs again

    std::mutex applicationMutex;
    Application* application = nullptr;  // the live one, under applicationMutex

    std::mutex mutex;  // guards what follows
    std::condition_variable changed;
    Form* mainForm = nullptr;  // the main form, while it exists
    bool causeSet = false;
    EndCause firstCause = EndCause::Signal;
    bool keeperStarted = false;
    // Counts the ends over; an Application made after another one's orderly end starts afresh.
    unsigned generation = 0;
};

EndState& State() {
    static EndState* state = new EndState;
    return *state;
}

thread_local bool runningProgramCode = false;
// Set on the thread that reads the termination signals.
thread_local bool watchingSignals = false;

// The main thread runs program code inside one of these; it runs nothing once the end was taken.
class ProgramCodeScope {
public:
    ProgramCodeScope() : lock_(State().programCode) {
        if (State().programClosed) {
            lock_.unlock();
            return;
        }
        runningProgramCode = true;
    }
    ~ProgramCodeScope() { runningProgramCode = false; }
    ProgramCodeScope(const ProgramCodeScope&) = delete;
    ProgramCodeScope& operator=(const ProgramCodeScope&) = delete;
    bool Entered() const { return lock_.owns_lock(); }

private:
    std::unique_lock<std::mutex> lock_;
};

std::optional<EndCause> FirstCause() {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.causeSet) {
        return std::nullopt;
    }
    return state.firstCause;
}

const char* MessageOf(EndCause cause) {
    switch (cause) {
        case EndCause::DisplayLost:
            return "The connection to the display was lost";
        case EndCause::WindowDestroyed:
            return "The window was destroyed by another program";
        case EndCause::Closed:
        case EndCause::Signal:
            break;
    }
    return nullptr;
}

// Ends the process from whatever thread finds the orderly end out of reach: the main form's
// destruction handler runs here if no program code is running on the main thread (it frees the
// songs and closes the sound library, which needs no display), then the process exits with the
// first cause's code.
[[noreturn]] void EndNow() {
    EndState& state = State();
    // Tried again every few milliseconds rather than with a timed lock, which ThreadSanitizer does
    // not see taken.
    std::unique_lock program(state.programCode, std::defer_lock);
    const auto giveUp = Clock::now() + kProgramCodeBound;
    while (!runningProgramCode && !program.try_lock() && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (program.owns_lock()) {
        state.programClosed = true;
        Form* form = nullptr;
        {
            std::lock_guard lock(state.mutex);
            form = state.mainForm;
        }
        if (form != nullptr) {
            try {
                form->DoDestroy();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
            } catch (...) {
            }
        }
    }
    const std::optional<EndCause> cause = FirstCause();
    const char* message = cause ? MessageOf(*cause) : nullptr;
    if (message != nullptr) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(message != nullptr ? 1 : 0);
}

// Waits for the orderly end for a bounded time, then takes the end itself.
void KeepTheBound(unsigned generation) {
    EndState& state = State();
    std::unique_lock lock(state.mutex);
    if (state.changed.wait_for(lock, kOrderlyEndBound,
                               [&] { return state.generation != generation; })) {
        return;
    }
    lock.unlock();
    EndNow();
}

// The orderly end is over: the bound is no longer kept, and a later Application starts afresh.
void MarkOrderlyEndDone() {
    EndState& state = State();
    std::lock_guard lock(state.mutex);
    state.causeSet = false;
    state.keeperStarted = false;
    ++state.generation;
    state.changed.notify_all();
}

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Any connection to the X server found broken, on whatever thread: nothing waits on it any more.
int OnXConnectionBroken(Display* /*display*/) {
    RequestEnd(EndCause::DisplayLost);
    EndNow();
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

void RequestEnd(EndCause cause) {
    EndState& state = State();
    bool startKeeper = false;
    unsigned generation = 0;
    {
        std::lock_guard lock(state.mutex);
        generation = state.generation;
        if (!state.causeSet) {
            state.causeSet = true;
            state.firstCause = cause;
        }
        // A close leads to the orderly end on the main thread, which is already under way.
        if (!state.keeperStarted && cause != EndCause::Closed) {
            state.keeperStarted = true;
            startKeeper = true;
        }
    }
    // Waking the loop may find the X connection broken, and that asks for the end again here.
    thread_local bool waking = false;
    if (!waking) {
        waking = true;
        std::lock_guard lock(state.applicationMutex);
        if (state.application != nullptr) {
            state.application->Wake();
        }
        waking = false;
    }
    if (startKeeper) {
        try {
            std::thread(KeepTheBound, generation).detach();
        } catch (const std::system_error&) {
            // No thread to be had (the process is out of memory or of threads). The thread that
            // watches for signals has nothing else to do and keeps the bound itself; elsewhere a
            // later request tries again.
            if (watchingSignals) {
                KeepTheBound(generation);
            } else {
                std::lock_guard lock(state.mutex);
                if (state.generation == generation) {
                    state.keeperStarted = false;
                }
            }
        }
    }
}

void BlockEndSignals() {
    const sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchEndSignals() {
    BlockEndSignals();
    // Inherited as ignored (a launcher, a background job) or with handlers of nobody's: the
    // program relies on these ending it. A hang-up ignored on purpose, as nohup does, stays so.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(SIGTERM, &defaults, nullptr);
    sigaction(SIGINT, &defaults, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &defaults, nullptr);
    }
    const sigset_t set = EndSignals();
    const int fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot watch for signals: %s\n", program_invocation_short_name, std::strerror(errno));
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    const auto watch = [fd] {
        watchingSignals = true;
        for (;;) {
            signalfd_siginfo info{};
            const ssize_t got = read(fd, &info, sizeof info);
            if (got == static_cast<ssize_t>(sizeof info)) {
                RequestEnd(EndCause::Signal);
            } else if (got < 0 && errno != EINTR) {
                return;
            }
        }
    };
    try {
        std::thread(watch).detach();
    } catch (const std::system_error& e) {
        // Without a watcher the signals keep their default action: they still end the program.
        std::fprintf(stderr, "%s: cannot watch for signals: %s\n", program_invocation_short_name, e.what());
        close(fd);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

Application::Application() {
    // SIGINT and SIGTERM are the program's own (WatchEndSignals), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The accelerated default costs about 150 ms before the first frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An ordinary desktop window: the screen saver may run and the compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A double-click is two presses within 2 pixels of each other, not SDL's 32: quick clicks
    // on two neighbouring buttons are two clicks.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");

    const std::string driver = OpenVideo(InstallXErrorHandlers);
    // SDL's audio threads announce devices coming and going; each would wake the loop through
    // the X server, also while the window goes away. The program has no use for them.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    wakeEvent_ = SDL_RegisterEvents(1);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (driver == "x11") {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
#endif

    const DisplayInfo display = QueryDisplay();
    metrics_.pixelsPerInch = display.pixelsPerInch;
    SetJpegOutput(display.bitsPerPixel <= 8 ? JpegOutput::Palette8 : JpegOutput::Rgb24);

    EndState& state = State();
    std::lock_guard lock(state.applicationMutex);
    state.application = this;
}

Application::~Application() {
    ClosePosting();
    {
        EndState& state = State();
        std::lock_guard lock(state.applicationMutex);
        state.application = nullptr;
    }
    mainWindow_.reset();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    const std::optional<EndCause> cause = FirstCause();
    // The application goes last, after the playback library: all of SDL goes with it. Not so
    // after another program destroyed the window: SDL would wait on it to be unmapped.
    if (cause != EndCause::WindowDestroyed) {
        SDL_Quit();
    }
    MarkOrderlyEndDone();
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
        EndState& state = State();
        std::lock_guard lock(state.mutex);
        state.mainForm = &form;
    }
    // Asked to end before the player started: it does not start at all.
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
        {
            EndState& state = State();
            std::lock_guard lock(state.mutex);
            state.mainForm = nullptr;
        }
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

// Any thread, with State().applicationMutex held.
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

// The next event for the loop: SDL's, or a wake-up from another thread.
bool Application::WaitForEvent(SDL_Event& event) {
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
        return SDL_WaitEvent(&event) != 0;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    for (;;) {
        std::uint64_t count = 0;
        if (read(wakeFd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
            event = {};
            event.type = wakeEvent_;
            return true;
        }
        if (SDL_PollEvent(&event)) {
            return true;
        }
        // SDL's poll ends at the mark of one pumping round, and events queued behind that mark
        // wait for the next call; events that a reply brought along wait in Xlib's queue, not on
        // the connection.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || XPending(display) > 0) {
            continue;
        }
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) {
            SDL_SetError("poll: %s", std::strerror(errno));
            return false;
        }
    }
#endif
    return false;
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
    EndState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (!state.causeSet || state.firstCause != EndCause::Closed || state.keeperStarted) {
            return;
        }
        state.causeSet = false;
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
        if (!WaitForEvent(event)) {
            std::fprintf(stderr, "zoq-sonavell: the event queue failed: %s\n", SDL_GetError());
            break;
        }
        if (event.type == wakeEvent_) {
            RunPosted();
        } else {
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
