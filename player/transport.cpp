#include "player/transport.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

#include "player/main.h"

namespace Main {

namespace {

std::vector<TPlayerObserver*>& Observers() {
    static std::vector<TPlayerObserver*> observers;
    return observers;
}

void Tell(TPlayerChange change) {
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<TPlayerObserver*> observers = Observers();
    for (TPlayerObserver* observer : observers) {
        observer->PlayerChanged(change);
    }
}

// Stops the selected song, then selects and plays `next`.
void Step(std::int32_t next) {
    FMUSIC_StopSong(Songs[CurrentSong]);
    CurrentSong = next;
    FMUSIC_PlaySong(Songs[CurrentSong]);
    Tell({.selection = true, .playing = true});
}

bool Started() { return CurrentSong >= 1 && CurrentSong <= SongCount; }

}  // namespace

void AddObserver(TPlayerObserver& observer) {
    std::vector<TPlayerObserver*>& observers = Observers();
    if (std::find(observers.begin(), observers.end(), &observer) == observers.end()) {
        observers.push_back(&observer);
    }
}

void RemoveObserver(TPlayerObserver& observer) { std::erase(Observers(), &observer); }

void StartUp() {
    FSOUND_Init(44100, 32, 0);
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        Songs[i] = FMUSIC_LoadSong(disk::kSongs[i - 1].path);
    }
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        SongTitles[i] = disk::kSongs[i - 1].title;
    }
    CurrentSong = 1;
    Tell({.selection = true});
}

void ShutDown() {
    // A playing song is freed as it plays; the library fades it itself.
    for (std::int32_t i = 1; i <= SongCount; ++i) {
        FMUSIC_FreeSong(Songs[i]);
    }
    FSOUND_Close();
}

void Play() {
    FMUSIC_PlaySong(Songs[CurrentSong]);
    Tell({.playing = true});
}

void Stop() {
    FMUSIC_StopSong(Songs[CurrentSong]);
    Tell({.playing = true});
}

bool CanGoForward() { return CurrentSong + 1 <= SongCount; }

bool CanGoBack() { return CurrentSong - 1 >= 1; }

void Forward() {
    if (CanGoForward()) {
        Step(CurrentSong + 1);
    }
}

void Back() {
    if (CanGoBack()) {
        Step(CurrentSong - 1);
    }
}

void PlayingMayHaveChanged() { Tell({.playing = true}); }

int StoppedNoticeDescriptor() { return FMUSIC_GetStopDescriptor(); }

void TakeStoppedNotice() {
    std::uint64_t count = 0;
    while (read(FMUSIC_GetStopDescriptor(), &count, sizeof count) > 0) {
    }
    PlayingMayHaveChanged();
}

std::int32_t SelectedSong() { return CurrentSong; }

const std::string& SelectedTitle() {
    static const std::string none;
    return Started() ? SongTitles[CurrentSong] : none;
}

bool IsPlaying() { return Started() && FMUSIC_IsPlaying(Songs[CurrentSong]) != 0; }

std::int32_t SelectedLengthMs() { return Started() ? FMUSIC_GetLength(Songs[CurrentSong]) : 0; }

std::int64_t SelectedPositionMs() {
    if (!Started()) {
        return 0;
    }
    const std::int64_t played = FMUSIC_GetTime(Songs[CurrentSong]);
    const std::int32_t length = SelectedLengthMs();
    return length > 0 ? played % length : played;
}

}  // namespace Main
