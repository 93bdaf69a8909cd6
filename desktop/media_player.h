// The player on the desktop's session bus, as MPRIS 2.2 describes a media player: what media
// keys, headset buttons, "now playing" panels and playerctl talk to.
#pragma once

#include <memory>

#include "ui/toolkit/application.h"

namespace desktop {

inline constexpr char kBusName[] = "org.mpris.MediaPlayer2.zoq_sonavell";

class MediaPlayerService {
public:
    // Main thread, once the player has started. Joins the session bus and asks for kBusName (or,
    // when that is taken, kBusName plus ".instance" and the process id). Without a session bus
    // it does nothing and says nothing; without a descriptor left for it, it says so once. The
    // bus is a source of the application's message loop: its calls run on the main thread, in the
    // loop, as the player's own commands; a bus that goes away later is simply left.
    explicit MediaPlayerService(ui::Application& application);
    // Main thread, before the window goes: leaves the bus, and the loop no longer waits on it.
    ~MediaPlayerService();
    MediaPlayerService(const MediaPlayerService&) = delete;
    MediaPlayerService& operator=(const MediaPlayerService&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace desktop
