// The player's state, module-level and one for the program: the song handles, the titles and the
// selected song. Only the player's commands (player/transport.h) change it; the program's end
// releases the titles, and tests that look inside read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audio/fmod.h"
#include "player/transport.h"

// A song number runs from 1 to SongCount; these tables have no slot 0.
template <typename T, std::int32_t Count>
class SongTable {
public:
    T& operator[](std::int32_t number) { return items_.at(static_cast<std::size_t>(number - 1)); }
    const T& operator[](std::int32_t number) const { return items_.at(static_cast<std::size_t>(number - 1)); }

private:
    std::array<T, Count> items_{};
};

namespace Main {

// Handle returned by FMUSIC_LoadSong for each song, null for one that did not load.
extern SongTable<FMUSIC_MODULE*, SongCount> Songs;
// Display titles as 8-bit Windows-1252 text ("ä" is the byte 0xE4).
extern SongTable<std::string, SongCount> SongTitles;
// The selected song: 0 until start-up, then 1 to SongCount.
extern std::int32_t CurrentSong;

// Releases the titles at the program's end, after the window is gone.
void ReleaseSongTitles();

}  // namespace Main
