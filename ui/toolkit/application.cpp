#include "ui/toolkit/application.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "ui/toolkit/display.h"
#include "ui/toolkit/jpeg_picture.h"

namespace ui {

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
    const DisplayInfo display = QueryDisplay();
    metrics_.pixelsPerInch = display.pixelsPerInch;
    SetJpegOutput(display.bitsPerPixel <= 8 ? JpegOutput::Palette8 : JpegOutput::Rgb24);
}

Application::~Application() {
    mainWindow_.reset();
    // The application goes last, after the playback library: all of SDL goes with it.
    SDL_Quit();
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
}

void Application::ReleaseForm(Form& form) {
    const bool main = &form == mainForm_;
    if (main && mainWindow_) {
        mainWindow_->Hide();
    }
    try {
        form.DoDestroy();
    } catch (...) {
        ShowCurrentException();
    }
    if (main) {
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
    while (!terminated_) {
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
        if (mainWindow_) {
            mainWindow_->PaintPending();
        }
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
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), text.c_str(), parent) != 0) {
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
