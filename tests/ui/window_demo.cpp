// The main window with a player that only reports its handlers: for the mouse tests on a real X server.
//   window_demo [--answer-stdin]   with it, each line on standard input is answered with "synced"
//                                  on standard output once the input that came before it is handled
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ui/toolkit/application.h"
#include "ui/frm_main.h"
#include "ui/toolkit/jpeg_picture.h"

namespace {

// The loop dispatches its sources once the window system's events that came before are handled.
class StdinAnswer final : public ui::DescriptorSource {
public:
    explicit StdinAnswer(ui::Application& application) : application_(application) { application_.AddSource(*this); }
    ~StdinAnswer() { application_.RemoveSource(*this); }

    Wait Prepare() override { return {.fd = STDIN_FILENO, .events = POLLIN}; }
    void Dispatch(short /*revents*/) override {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            application_.RemoveSource(*this);
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                std::printf("synced\n");
            }
        }
        std::fflush(stdout);
    }

private:
    ui::Application& application_;
};

}  // namespace

int main(int argc, char** argv) {
    ui::WatchEndSignals();
    try {
        ui::Application application;
        ui::JpegPictureFormat jpeg;
        application.SetTitle("ZOQ Sonavell #1");
        auto form = application.CreateForm<TfrmMain>(frmMain);
        if (argc > 1 && std::strcmp(argv[1], "--answer-stdin") == 0) {
            StdinAnswer answer(application);
            application.Run();
        } else {
            application.Run();
        }
    } catch (const ui::NoDisplayError& e) {
        std::fprintf(stderr, "window_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
