// ZOQ Sonavell #1: start-up and shutdown in a fixed order. Each scope acquires one thing and its
// end releases it, so shutdown is start-up read backwards.
#include <cstdio>
#include <exception>
#include <new>

#include "audio/float_control.h"
#include "desktop/media_player.h"
#include "ui/frm_main.h"
#include "player/main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/jpeg_picture.h"

namespace {

// Before any library's initialisation: a termination signal from the first moment on is held
// until the program watches for it, instead of killing it.
void BlockEndSignalsEarly(int, char**, char**) { ui::BlockEndSignals(); }
__attribute__((section(".preinit_array"), used)) void (*const blockEndSignalsEarly)(int, char**, char**) =
    BlockEndSignalsEarly;

// The song titles live for the whole run and are released after the window is gone.
struct SongTitlesLifetime {
    ~SongTitlesLifetime() { Main::ReleaseSongTitles(); }
};

int Run() {
    ui::Application application;                 // the window system
    audio::FloatControlScope floatControl;       // masks floating-point exceptions until the end
    ui::JpegPictureFormat jpegPictures;          // lets the window's pictures be read
    SongTitlesLifetime songTitles;

    application.SetTitle("ZOQ Sonavell #1");
    {
        auto form = application.CreateForm<TfrmMain>(frmMain);  // runs FormCreate; still hidden
        desktop::MediaPlayerService mediaPlayer(application, *form);  // on the session bus, if any
        application.Run();                                        // shows it; returns when closed
    }  // off the bus; hidden, FormDestroy, destroyed
    return 0;
}

}  // namespace

int main() {
    // SIGTERM, SIGINT and SIGHUP end the program in order, exit code 0, from here on.
    ui::WatchEndSignals();
    try {
        return Run();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "zoq-sonavell: not enough memory\n");
        return 1;
    } catch (const std::exception& e) {
        // No display, or the window could not be built (no font at all, damaged picture data,
        // too little memory), or another program destroyed it; the program has shut down in order.
        std::fprintf(stderr, "zoq-sonavell: %s\n", e.what());
        return 1;
    }
}
