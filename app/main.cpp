// ZOQ Sonavell #1: start-up and shutdown in a fixed order. Each scope acquires one thing and its
// end releases it, so shutdown is start-up read backwards.
#include <cstdio>
#include <exception>

#include "audio/float_control.h"
#include "desktop/media_player.h"
#include "ui/frm_main.h"
#include "player/main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/jpeg_picture.h"

namespace {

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
    try {
        return Run();
    } catch (const std::exception& e) {
        // No display, or the window could not be built (no font at all, damaged picture data), or
        // the display went away while the program ran; the program has shut down in order.
        std::fprintf(stderr, "zoq-sonavell: %s\n", e.what());
        return 1;
    }
}
