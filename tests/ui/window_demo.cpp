// The main window with a player that only reports its handlers: for the mouse tests on a real X server.
#include <cstdio>

#include "ui/toolkit/application.h"
#include "ui/frm_main.h"
#include "ui/toolkit/jpeg_picture.h"

int main() {
    ui::WatchEndSignals();
    try {
        ui::Application application;
        ui::JpegPictureFormat jpeg;
        application.SetTitle("ZOQ Sonavell #1");
        auto form = application.CreateForm<TfrmMain>(frmMain);
        application.Run();
    } catch (const ui::NoDisplayError& e) {
        std::fprintf(stderr, "window_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
