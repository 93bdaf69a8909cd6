// The MPRIS player interface (org.mpris.MediaPlayer2.Player): the player's commands and what it
// plays, on the bus. Its methods run the player's commands (player/transport.h) and its properties
// read the player's state; as one of the player's observers it announces what changed. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/bus_connection.h"
#include "player/transport.h"
#include "ui/toolkit/application.h"

namespace desktop {

class MprisPlayer final : public Main::TPlayerObserver {
public:
    MprisPlayer(BusConnection& connection, ui::Application& application, std::string artUrl);
    MprisPlayer(const MprisPlayer&) = delete;
    MprisPlayer& operator=(const MprisPlayer&) = delete;

    // Serves the interface on the connection for as long as it is joined.
    bool Add();
    // Tells the bus what changed since it was last told: after a command, whether a click or the
    // bus ran it, or after a turn of the bus, which notices a song that stopped by itself.
    void Publish();

    void PlayerChanged(Main::TPlayerChange change) override;

    // The sd-bus callbacks; userdata is the MprisPlayer.
    template <void (*Command)()>
    static int OnCommand(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnPlayPause(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int GetProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                           sd_bus_message* reply, void* userdata, sd_bus_error* error);

private:
    struct Shown {
        std::int32_t song = 0;
        bool playing = false;
        bool canGoNext = false;
        bool canGoPrevious = false;

        bool operator==(const Shown&) const = default;
    };
    static Shown Now();
    int Run(sd_bus_message* m, sd_bus_error* error, void (*command)());

    BusConnection& connection_;
    ui::Application& application_;
    const std::string artUrl_;
    Shown published_;
};

}  // namespace desktop
