#include "player/main.h"

namespace Main {

SongTable<FMUSIC_MODULE*, SongCount> Songs;
SongTable<std::string, SongCount> SongTitles;
std::int32_t CurrentSong = 0;
TTransportObserver* TransportObserver = nullptr;

namespace {

struct SongRow {
    const char* path;
    const char* title;  // Windows-1252
};

// Paths are handed to the playback library as they stand; it treats '\' as a folder separator.
constexpr SongRow SongRows[SongCount] = {
    {"data\\vintu-rost.xm", "vintu - rostiga r\xE4" "cken"},
    {"data\\vintu-kraka.xm", "vintu - vita stenen"},
    {"data\\drm&qef_-_late_train.xm", "dorrum/kessifon - late train"},
    {"data\\vintu-snigel.xm", "vintu - snigeln somnade..."},
    {"data\\dorrum-echo.xm", "dorrum - miss echo"},
    {"data\\vintu-lada.xm", "vintu - bruna ladan"},
    {"data\\dorrum-harbour.xm", "dorrum - harbour gate"},
    {"data\\vintu-vinter1.xm", "vintu - pepparrot"},
    {"data\\vtu&qef_-_frostige_tannen.xm", "vtu/qef - frostige tannen"},
    {"data\\dorrum-fjord.xm", "dorrum - fjord"},
    {"data\\vintu-karusell.xm", "vintu - karusell"},
    {"data\\dorrum-nightrun.xm", "dorrum - nightrun"},
    {"data\\vintu-brasa.xm", "vintu - tomtar vid brasan"},
};

void CommandRun() {
    if (TransportObserver != nullptr) {
        TransportObserver->TransportCommandRun();
    }
}

}  // namespace

void ReleaseSongTitles() {
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        std::string().swap(SongTitles[i]);
    }
}

}  // namespace Main

using namespace Main;

void TfrmMainEvents::FormCreate(TObject* /*Sender*/) {
    FSOUND_Init(44100, 32, 0);
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        Songs[i] = FMUSIC_LoadSong(Main::SongRows[i - 1].path);
    }
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        SongTitles[i] = Main::SongRows[i - 1].title;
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
    Main::CommandRun();
}

void TfrmMainEvents::imgStopClick(TObject* /*Sender*/) {
    FMUSIC_StopSong(Songs[CurrentSong]);
    Main::CommandRun();
}

void TfrmMainEvents::imgFwdClick(TObject* /*Sender*/) {
    if (CurrentSong + 1 > SongCount) {
        return;
    }
    FMUSIC_StopSong(Songs[CurrentSong]);
    CurrentSong = CurrentSong + 1;
    FMUSIC_PlaySong(Songs[CurrentSong]);
    TitleCaption().SetCaption(SongTitles[CurrentSong]);
    Main::CommandRun();
}

void TfrmMainEvents::imgBwdClick(TObject* /*Sender*/) {
    if (CurrentSong - 1 < 1) {
        return;
    }
    FMUSIC_StopSong(Songs[CurrentSong]);
    CurrentSong = CurrentSong - 1;
    FMUSIC_PlaySong(Songs[CurrentSong]);
    TitleCaption().SetCaption(SongTitles[CurrentSong]);
    Main::CommandRun();
}
