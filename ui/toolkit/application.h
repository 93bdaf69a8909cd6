// The application object: the window system, the forms it owns from creation to destruction, the
// message loop's turns (its waits are x11_loop_wait.h and queue_loop_wait.h, its sources
// loop_sources.h), the end's wake-ups from other threads, and the error box. Main thread, but
// for the wake-ups.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/toolkit/end.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/form_description.h"
#include "ui/toolkit/loop_sources.h"
#include "ui/toolkit/queue_loop_wait.h"
#include "ui/toolkit/x11_loop_wait.h"
#include "ui/toolkit/window.h"

namespace ui {

// No window system could be reached.
class NoDisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Application;

namespace end {
void WakeApplication();
}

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

    // Main thread: the message loop also waits on `source` from its next wait on, until it is
    // removed; removing one that is not there does nothing. A source may remove itself, or
    // another, while it is dispatched. On X11 the loop waits on the sources with the connection
    // to the server; on other video drivers a thread waits on them while the loop waits on
    // SDL's queue.
    void AddSource(DescriptorSource& source);
    void RemoveSource(DescriptorSource& source);

    // Main thread: ends the message loop exactly as closing the main window does.
    void Quit() { terminated_ = true; }
    // Main thread: asks the window manager to bring the main window to the front with the focus,
    // restoring it if it is minimised. Waits for no answer.
    void RaiseMainWindow();

private:
    template <class F>
    friend struct FormDeleter;

    friend void end::WakeApplication();

    void ShowCurrentException();
    void BuildMainForm(Form& form, const std::function<void()>& build);
    void CreateMainForm(Form& form);
    void AttachWindow(Form& form);
    void ReleaseForm(Form& form);
    void Dispatch(const SDL_Event& event);
    void SetWakeable(bool wakeable);
    void Wake();
    LoopTurn WaitForTurn(SDL_Event& event);
    bool RunSource(DescriptorSource& source, short revents);

    std::string title_;
    DisplayMetrics metrics_;
    Form* mainForm_ = nullptr;
    std::unique_ptr<Window> mainWindow_;
    // Main thread only.
    bool terminated_ = false;
    bool windowRefused_ = false;  // SDL holds a window the server never made
    Uint32 wakeEvent_ = 0;  // SDL's event type for the wake-up, immutable after construction
    // On X11 the loop waits on the X connection and on this; -1 elsewhere, where SDL's queue wakes
    // it. Immutable after construction.
    int wakeFd_ = -1;
    // Main thread only: the sources, and the two ways of waiting (x11Wait_ only with wakeFd_).
    LoopSources sources_;
    std::unique_ptr<X11LoopWait> x11Wait_;
    std::unique_ptr<QueueLoopWait> queueWait_;

    // The end's wake-ups from other threads, protected by wakeMutex_. One stands at a time; none is
    // sent once the loop has ended or the main form is being released (before its window is hidden).
    std::mutex wakeMutex_;
    bool wakeable_ = true;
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
