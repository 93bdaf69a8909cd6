/*
 * Plays one selected song at a time through the FMOD calls. FormCreate opens the library, fills
 * the song and title tables and selects song 1. The click handlers then act on CurrentSong, and
 * FormDestroy frees the songs before closing the library.
 */
#include "player/main.h"
#include "player/song_table.h"

#include <iterator>

namespace Main {

SongTable<FMUSIC_MODULE*, SongCount> Songs;
SongTable<std::string, SongCount> SongTitles;
std::int32_t CurrentSong = 0;
TTransportObserver* TransportObserver = nullptr;

namespace {

// FormCreate reads SongCount rows, so a shorter table would be read past its end.
static_assert(std::size(disk::kSongs) == SongCount);

void CommandRun() {
    if (TransportObserver != nullptr) {
        TransportObserver->TransportCommandRun();
    }
}

}  // namespace

void ReleaseSongTitles() {
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        // Swapping with a temporary gives up the string's buffer, which clear() may keep.
        std::string().swap(SongTitles[i]);
    }
}

}  // namespace Main

using namespace Main;

void TfrmMainEvents::FormCreate(TObject* /*Sender*/) {
    FSOUND_Init(44100, 32, 0);
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        Songs[i] = FMUSIC_LoadSong(disk::kSongs[i - 1].path);
    }
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        SongTitles[i] = disk::kSongs[i - 1].title;
    }
    CurrentSong = 1;
    TitleCaption().SetCaption(SongTitles[CurrentSong]);
}

void TfrmMainEvents::FormDestroy(TObject* /*Sender*/) {
    // A playing song is freed as it plays; the library fades it itself.
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        FMUSIC_FreeSong(Songs[i]);
    }
    FSOUND_Close();
}

void TfrmMainEvents::imgPlayClick(TObject* /*Sender*/) {
    FMUSIC_PlaySong(Songs[CurrentSong]);
    // Comes last, so the observer finds the command already carried out.
    Main::CommandRun();
}

void TfrmMainEvents::imgStopClick(TObject* /*Sender*/) {
    FMUSIC_StopSong(Songs[CurrentSong]);
    Main::CommandRun();
}

void TfrmMainEvents::imgFwdClick(TObject* /*Sender*/) {
    // At song 13 this returns early: the song plays on and the observer hears nothing.
    if (CurrentSong + 1 > SongCount) {
        return;
    }
    // Stop has to come before CurrentSong changes, or it would reach the new song and leave the
    // old one playing.
    FMUSIC_StopSong(Songs[CurrentSong]);
    CurrentSong = CurrentSong + 1;
    FMUSIC_PlaySong(Songs[CurrentSong]);
    TitleCaption().SetCaption(SongTitles[CurrentSong]);
    Main::CommandRun();
}

void TfrmMainEvents::imgBwdClick(TObject* /*Sender*/) {
    // Also returns when CurrentSong is still 0, before a table is indexed.
    if (CurrentSong - 1 < 1) {
        return;
    }
    FMUSIC_StopSong(Songs[CurrentSong]);
    CurrentSong = CurrentSong - 1;
    FMUSIC_PlaySong(Songs[CurrentSong]);
    TitleCaption().SetCaption(SongTitles[CurrentSong]);
    Main::CommandRun();
}
