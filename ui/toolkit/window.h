// The system window that shows a form: an SDL window whose surface presents the form's framebuffer.
#pragma once

#include <SDL.h>

#include <memory>
#include <stdexcept>

#include "ui/toolkit/form.h"

namespace ui {

// Where a window whose outer size is `outer` goes when it should sit with its outer top-left
// corner at `wanted`: there, where it lies wholly inside `workArea`; otherwise moved the least
// needed to lie inside it, and to its top-left corner where it is larger.
Point FitOuterCorner(Point wanted, int outerWidth, int outerHeight, const Rect& workArea);

class X11Presenter;

// The window system did not make the window on the screen named. SDL still holds a window that
// the server does not have: destroying it, or ending SDL, would wait for ever for the server to
// confirm that it is gone.
class WindowRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Window {
public:
    // Creates the window hidden, with the form's caption, client size and icon, on the screen
    // the display's name gives. Throws WindowRefusedError when the window system refuses it there,
    // std::runtime_error when the window cannot be drawn on.
    explicit Window(Form& form);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Maps the window with its outer top-left corner at the form's position, or as near as the
    // work area allows, and paints it. A window manager that does not answer delays this by at
    // most two seconds; the window then shows whenever it does.
    void Show();
    void Hide();

    // The window system has gone away: the destructor leaves the window alone, since destroying
    // it waits for the server to confirm that it was hidden, which a lost server never does.
    void Abandon() { abandoned_ = true; }

    SDL_Window* Handle() const { return window_; }
    Uint32 Id() const { return id_; }

    // Window and mouse events addressed to this window.
    void HandleEvent(const SDL_Event& event);
    // Paints whatever of the form is damaged and puts it on the screen.
    void PaintPending();

private:
    void SetIcon();
    bool MapWithoutWaitingForever();
    void PlaceOuterCorner();
    void Present(const std::vector<Rect>& areas);

    Form& form_;
    SDL_Window* window_ = nullptr;
    Uint32 id_ = 0;
    bool abandoned_ = false;
    bool mappedByUs_ = false;
    // Draws into the X window in whatever visual it has; null where SDL's surface does that.
    std::unique_ptr<X11Presenter> x11_;
};

}  // namespace ui
