// The application object: the window system, the forms it owns, the message loop and the error box.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "ui/toolkit/form.h"
#include "ui/toolkit/form_description.h"
#include "ui/toolkit/window.h"

namespace ui {

// No window system could be reached.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Application;

// Destroying a form hides its window, runs its destruction handler, destroys the window and
// clears the variable that referred to the form.
template <class F>
struct FormDeleter {
    Application* application = nullptr;
    F** reference = nullptr;
    void operator()(F* form) const;
};

template <class F>
using FormPtr = std::unique_ptr<F, FormDeleter<F>>;

// Why the program is ending.
enum class EndCause {
    Closed,           // the main window was closed (or the loop told to quit): exit code 0
    Signal,           // SIGTERM, SIGINT or SIGHUP: an orderly end, exit code 0
    DisplayLost,      // the connection to the X server broke: exit code 1
    WindowDestroyed,  // another program destroyed the window: exit code 1
};

// Any thread, at any moment of the process's life, also before an Application exists: asks the
// program to end. The running message loop ends as after a close. Should the orderly end not be
// over within a second (the main thread may be waiting on an X server or a window manager that
// no longer answers), the end is taken from the main thread: the main form's destruction handler
// runs on the calling side unless program code is running on the main thread at that moment, and
// the process ends with the first cause's exit code. The first cause decides the exit code.
void RequestEnd(EndCause cause);

// At the very start of main, before any thread exists: blocks SIGTERM, SIGINT and SIGHUP in this
// thread and so in every thread started later, resets the first two to their default action
// (SIGHUP too, unless it was ignored, as nohup does) and starts a thread that turns each of them
// into RequestEnd(EndCause::Signal). A signal that comes before is held until then.
void WatchEndSignals();
// Blocks the three signals only; WatchEndSignals() does it again. For the earliest moment.
void BlockEndSignals();

class Application {
public:
    // Opens the window system. Throws NoDisplayError where there is no display, naming it and
    // the reason; a display that refuses at first is tried again for a moment.
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The title is the caption of the error box.
    void SetTitle(std::string title) { title_ = std::move(title); }
    // The main form's system window, null before it is created.
    SDL_Window* MainWindowHandle() const { return mainWindow_ ? mainWindow_->Handle() : nullptr; }

    // Builds a form of class F from F::Description() into `reference`, runs its creation handler
    // (an error it raises is shown and creation goes on) and creates its system window, hidden.
    // The first form created is the main form: closing it ends Run().
    template <class F>
    FormPtr<F> CreateForm(F*& reference);

    // Shows the main form and runs the message loop until the main form is closed or the
    // process is told to quit. An error escaping any handler is shown and the loop goes on.
    // Throws NoDisplayError once the connection to the display is lost: the window is gone, and
    // the program ends the same way as after a close.
    void Run();

    // The error box: the text, the title as caption, an error icon, over the main window.
    void ShowError(const std::string& text);

    // Any thread: runs `task` on the main thread in a later turn of the message loop, in posting
    // order. Returns false and drops the task once the loop can no longer run it (after Run() has
    // ended, while shutting down).
    bool Post(std::function<void()> task);

    // Main thread: ends the message loop exactly as closing the main window does.
    void Quit() { terminated_ = true; }
    // Main thread: asks the window manager to bring the main window to the front with the focus,
    // restoring it if it is minimised. Waits for no answer.
    void RaiseMainWindow();

private:
    template <class F>
    friend struct FormDeleter;

    friend void RequestEnd(EndCause cause);

    void ShowCurrentException();
    void BuildMainForm(Form& form, const std::function<void()>& build);
    void CreateMainForm(Form& form);
    void AttachWindow(Form& form);
    void ReleaseForm(Form& form);
    void ReopenAfterClose();
    void Dispatch(const SDL_Event& event);
    void RunPosted();
    void ClosePosting();
    void Wake();
    void WakeLocked();
    bool WaitForEvent(SDL_Event& event);

    std::string title_;
    DisplayMetrics metrics_;
    Form* mainForm_ = nullptr;
    std::unique_ptr<Window> mainWindow_;
    bool terminated_ = false;
    Uint32 wakeEvent_ = 0;  // SDL's event type for the wake-up, immutable after construction
    // On X11 the loop waits on the X connection and on this, and a wake-up never goes through the
    // X server (SDL's own would be a message to the window, which may be gone by the time the
    // server reads it). Immutable after construction; -1 elsewhere, where SDL's queue wakes it.
    int wakeFd_ = -1;

    // Cross-thread posting, protected by postMutex_. One wake-up stands at a time; none is sent
    // once posting has closed, which happens before the window is hidden.
    std::mutex postMutex_;
    std::deque<std::function<void()>> posted_;
    bool postingOpen_ = true;
    bool wakePending_ = false;
};

template <class F>
FormPtr<F> Application::CreateForm(F*& reference) {
    FormPtr<F> form(new F(), FormDeleter<F>{this, &reference});
    reference = form.get();
    BuildMainForm(*form, [&] { BuildForm(*form, F::Description(), metrics_); });
    CreateMainForm(*form);
    return form;
}

template <class F>
void FormDeleter<F>::operator()(F* form) const {
    application->ReleaseForm(*form);
    delete form;
    if (reference != nullptr && *reference == form) {
        *reference = nullptr;
    }
}

}  // namespace ui
