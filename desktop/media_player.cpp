#include "desktop/media_player.h"

#include <exception>

#include "desktop/bus_connection.h"
#include "desktop/mpris_player.h"
#include "desktop/mpris_root.h"
#include "desktop/song_metadata.h"
#include "player/transport.h"

namespace desktop {

// The connection, and the two interfaces served on it.
struct MediaPlayerService::Parts {
    explicit Parts(ui::Application& application)
        : connection(application, [this] { player.Publish(); }),
          player(connection, application, InstalledIconUrl()) {}

    BusConnection connection;
    MprisPlayer player;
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
    } catch (const std::exception&) {
        parts_.reset();  // no room for the bus: the program runs as it would without one
    }
}

MediaPlayerService::~MediaPlayerService() {
    if (parts_) {
        Main::RemoveObserver(parts_->player);
        parts_->connection.Leave();
    }
}

}  // namespace desktop
