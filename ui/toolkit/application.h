// The application object: the window system, the forms it owns, the message loop and the error box.
#pragma once

#include <csignal>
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

class Application {
public:
    // Opens the window system. Throws NoDisplayError where there is no display. From here to the
    // end SIGHUP asks the program to quit as SIGINT and SIGTERM do (unless it was ignored).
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
    // Main thread: brings the main window to the front, restoring it if it is minimised.
    void RaiseMainWindow();

private:
    template <class F>
    friend struct FormDeleter;

    void ShowCurrentException();
    void AttachWindow(Form& form);
    void ReleaseForm(Form& form);
    void Dispatch(const SDL_Event& event);
    void WatchDisplay();
    void DisplayLost();
    void RunPosted();

    std::string title_;
    DisplayMetrics metrics_;
    Form* mainForm_ = nullptr;
    std::unique_ptr<Window> mainWindow_;
    bool terminated_ = false;
    bool displayLost_ = false;
    struct sigaction savedHangUp_ {};
    bool hangUpHandled_ = false;

    std::mutex postedLock_;
    // Protected by postedLock_.
    std::deque<std::function<void()>> posted_;
    bool postingClosed_ = false;
    // Immutable after construction: the event that tells the loop that tasks wait.
    Uint32 postedEvent_ = 0;
};

template <class F>
FormPtr<F> Application::CreateForm(F*& reference) {
    FormPtr<F> form(new F(), FormDeleter<F>{this, &reference});
    reference = form.get();
    BuildForm(*form, F::Description(), metrics_);
    try {
        form->DoCreate();
    } catch (...) {
        ShowCurrentException();
    }
    AttachWindow(*form);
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
