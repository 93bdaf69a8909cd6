// The player on the desktop's session bus, as MPRIS 2.2 describes a media player: what media
// keys, headset buttons, "now playing" panels and playerctl talk to.
#pragma once

#include <memory>
#include <string>

#include "ui/frm_main.h"
#include "ui/toolkit/application.h"

namespace desktop {

inline constexpr char kBusName[] = "org.mpris.MediaPlayer2.zoq_sonavell";

class MediaPlayerService {
public:
    // Main thread, once the player has started. Joins the session bus and asks for kBusName (or,
    // when that is taken, kBusName plus ".instance" and the process id). Without a session bus
    // it does nothing and says nothing; without a descriptor left for it, it says so once. The
    // bus is a source of the application's message loop: its calls run on the main thread, in the
    // loop, through the window's own click handlers; a bus that goes away later is simply left.
    MediaPlayerService(ui::Application& application, TfrmMain& form);
    // Main thread, before the window goes: leaves the bus, and the loop no longer waits on it.
    ~MediaPlayerService();
    MediaPlayerService(const MediaPlayerService&) = delete;
    MediaPlayerService& operator=(const MediaPlayerService&) = delete;

    // The connection and what serves it; only the source file knows it.
    struct Bus;

private:
    std::unique_ptr<Bus> bus_;
};

}  // namespace desktop
