#include "desktop/media_player.h"

#include <exception>

#include <poll.h>

#include "desktop/bus_connection.h"
#include "desktop/mpris_player.h"
#include "desktop/mpris_root.h"
#include "desktop/song_metadata.h"
#include "player/transport.h"

namespace desktop {

// The player's word that songs stopped by themselves (nothing could hear them), watched by the
// main loop so that the bus is told at once, not at its next message.
struct StoppedNotices final : ui::DescriptorSource {
    Wait Prepare() override { return {Main::StoppedNoticeDescriptor(), POLLIN, Clock::time_point::max()}; }
    void Dispatch(short /*revents*/) override { Main::TakeStoppedNotice(); }
};

// The connection, and the two interfaces served on it.
struct MediaPlayerService::Parts {
    explicit Parts(ui::Application& application)
        : application(application),
          connection(application, [this] { player.Publish(); }),
          player(connection, application, InstalledIconUrl()) {}

    ui::Application& application;
    BusConnection connection;
    MprisPlayer player;
    StoppedNotices stopped;
};

MediaPlayerService::MediaPlayerService(ui::Application& application) {
    try {
        parts_ = std::make_unique<Parts>(application);
        if (!parts_->connection.Open() || !AddRootInterface(parts_->connection, application) || !parts_->player.Add()) {
            parts_.reset();
            return;
        }
        parts_->connection.Join(kBusName);
        Main::AddObserver(parts_->player);
        if (Main::StoppedNoticeDescriptor() >= 0) {
            application.AddSource(parts_->stopped);
        }
    } catch (const std::exception&) {
        parts_.reset();  // no room for the bus: the program runs as it would without one
    }
}

MediaPlayerService::~MediaPlayerService() {
    if (parts_) {
        parts_->application.RemoveSource(parts_->stopped);
        Main::RemoveObserver(parts_->player);
        parts_->connection.Leave();
    }
}

}  // namespace desktop
