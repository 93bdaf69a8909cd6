// The program: start-up and shutdown in a fixed order. Each scope acquires one thing and its
// end releases it, so shutdown is start-up read backwards.
#include <errno.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "audio/float_control.h"
#include "desktop/media_player.h"
#include "ui/frm_main.h"
#include "player/main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/jpeg_picture.h"
#include "zoq_product.h"

namespace {

// Started with standard input, output or error closed, the next descriptor opened would take its
// number, and a stray write meant for the terminal would land in a socket's stream.
void MakeStandardDescriptorsValid() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free number: this one, as those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened > STDERR_FILENO) {
            close(opened);
            return;
        }
    }
}

// Before any library's initialisation, so before anything opens a descriptor: descriptors 0 to 2
// are open; a write to a pipe or socket whose reader has gone is an error the writer sees (stderr
// piped to a program that ended, the X server gone), not a death; and a termination signal from
// the first moment on is held until the program watches for it, instead of killing it.
void PrepareProcessEarly(int, char**, char**) {
    MakeStandardDescriptorsValid();
    signal(SIGPIPE, SIG_IGN);
    ui::BlockEndSignals();
#if defined(__GLIBC__)
    // Each heap arena glibc gives another thread reserves 64 MiB of address space. Under a limit
    // of address space such a reservation succeeds or not by chance, and one that succeeds leaves
    // too little for the window. And what is freed at the end of another arena's heap is handed
    // back only once it exceeds a threshold that grows with the largest block freed (megabytes,
    // with decoders), whereas the main heap's is handed back whenever the decoder cache asks. The
    // program's few threads allocate little, so they share the one heap.
    mallopt(M_ARENA_MAX, 1);
#endif
}
__attribute__((section(".preinit_array"), used)) void (*const prepareProcessEarly)(int, char**, char**) =
    PrepareProcessEarly;

// The song titles live for the whole run and are released after the window is gone.
struct SongTitlesLifetime {
    ~SongTitlesLifetime() { Main::ReleaseSongTitles(); }
};

int Run() {
    ui::Application application;                 // the window system
    audio::FloatControlScope floatControl;       // masks floating-point exceptions until the end
    ui::JpegPictureFormat jpegPictures;          // lets the window's pictures be read
    SongTitlesLifetime songTitles;

    application.SetTitle(product::kName);
    {
        auto form = application.CreateForm<TfrmMain>(frmMain);  // runs FormCreate; still hidden
        desktop::MediaPlayerService mediaPlayer(application);   // on the session bus, if any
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
    } catch (const ui::NoDisplayError& e) {
        // A signal that came while the display was still being tried for ends the program as
        // a signal does: exit code 0, nothing said.
        if (ui::end::FirstCause() == ui::EndCause::Signal) {
            return 0;
        }
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory\n", program_invocation_short_name);
        return 1;
    } catch (const std::exception& e) {
        // No display, or the window could not be built (no font at all, damaged picture data,
        // too little memory), or another program destroyed it; the program has shut down in order.
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
        return 1;
    }
}
