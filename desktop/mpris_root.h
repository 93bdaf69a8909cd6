// The MPRIS root interface (org.mpris.MediaPlayer2): who the player is, Raise and Quit.
#pragma once

#include "desktop/bus_connection.h"
#include "ui/toolkit/application.h"

namespace desktop {

inline constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

// Serves the root interface on `connection` for as long as it is joined. Main thread.
bool AddRootInterface(BusConnection& connection, ui::Application& application);

}  // namespace desktop
