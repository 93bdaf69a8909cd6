// The Metadata property of the player on the bus: the selected song as a dictionary of variants.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace desktop {

struct SongShown {
    std::int32_t number = 0;   // 1 to the song count; anything else shows nothing
    std::string title;         // Windows-1252, as the song table holds it
    std::int32_t lengthMs = 0; // 0 when unknown
    std::string artUrl;        // empty for none
};

// Appends the "a{sv}" dictionary: track id, title, artists, album, track number, length and cover.
int AppendMetadata(sd_bus_message* reply, const SongShown& song);

}  // namespace desktop
