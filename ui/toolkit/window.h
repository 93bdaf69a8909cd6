// The system window that shows a form: an SDL window whose surface presents the form's framebuffer.
#pragma once

#include <SDL.h>

#include "ui/toolkit/form.h"

namespace ui {

class Window {
public:
    // Creates the window hidden, with the form's caption, client size and icon.
    // Throws std::runtime_error when the window system refuses it.
    explicit Window(Form& form);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Maps the window with its outer top-left corner at the form's position and paints it.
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
    void PlaceOuterCorner();
    void Present(const std::vector<Rect>& areas);

    Form& form_;
    SDL_Window* window_ = nullptr;
    Uint32 id_ = 0;
    bool abandoned_ = false;
};

}  // namespace ui
