#include "player/main.h"

namespace Main {

SongTable<FMUSIC_MODULE*, SongCount> Songs;
SongTable<std::string, SongCount> SongTitles;
std::int32_t CurrentSong = 0;

void ReleaseSongTitles() {
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        // Swapping with a temporary gives up the string's buffer, which clear() may keep.
        std::string().swap(SongTitles[i]);
    }
}

}  // namespace Main
