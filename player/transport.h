// The player's commands: start-up, the four transport commands and shutdown, with the one rule
// for the first and the last song, the questions about the selected song, and the observers told
// what each command changed. The main window's handlers and the desktop's media controls both run
// their commands through here; neither needs the playback library or the other.
//
// Threads: every call here is for the main thread, one at a time. The one exception is ShutDown:
// when the orderly end overruns its deadline, the signal watcher thread of the end runs the main
// window's FormDestroy, and with it ShutDown (the frees and FSOUND_Close). It does so only while it
// holds the end's timed lock, which the main thread holds while it runs any program code, so the two
// never overlap; once the watcher has taken the lock the main thread runs no program code again, and
// if the main thread does not let go of the lock in time, the watcher ends the process without
// shutting the player down. Shutdown tells no observer.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "player/song_table.h"

namespace Main {

// Song numbers run from 1 to SongCount, in the song table's order.
inline constexpr std::int32_t SongCount = static_cast<std::int32_t>(std::size(disk::kSongs));

// What a command changed.
struct TPlayerChange {
    bool selection = false;  // the selected song, and with it its title
    bool playing = false;    // whether the selected song plays, as far as the player can tell
};

// Told after a command has made its library calls, whoever ran it (a button or the bus); not told
// of a Forward or Back that was refused, nor of shutdown. Observers are told in the order they
// were added, and read what they need through the questions below.
class TPlayerObserver {
public:
    virtual void PlayerChanged(TPlayerChange change) = 0;

protected:
    ~TPlayerObserver() = default;
};

// An observer stays added until removed; removing one that is not there does nothing.
void AddObserver(TPlayerObserver& observer);
void RemoveObserver(TPlayerObserver& observer);

// Starts the library, loads the songs in order and selects song 1 (observers: selection).
void StartUp();
// Frees every song in order, playing or not, and closes the library.
void ShutDown();

// Play and Stop of the selected song (observers: playing).
void Play();
void Stop();
// The one rule for the ends: a song follows the selected one, or comes before it.
bool CanGoForward();
bool CanGoBack();
// Stops the selected song and selects and plays the next (the previous) one; nothing at all when
// the rule refuses (observers: selection and playing).
void Forward();
void Back();

// Whoever learns that the selected song stopped or started without a command (a notice from the
// playback library, say, that its output failed for good) calls this: observers are told as after
// a Stop. The library's own word on playing stays IsPlaying().
void PlayingMayHaveChanged();

// A descriptor that becomes readable when the library stops songs by itself because nothing can
// hear them (-1 where there is none), for the main loop to watch; once it is readable,
// TakeStoppedNotice() empties it and tells the observers as PlayingMayHaveChanged() does.
int StoppedNoticeDescriptor();
void TakeStoppedNotice();

// The selected song: 0 before start-up, then 1 to SongCount.
std::int32_t SelectedSong();
// Its title, in Windows-1252; empty before start-up.
const std::string& SelectedTitle();
// Whether the library plays the selected song.
bool IsPlaying();
// The selected song's length in milliseconds (one pass), 0 when unknown or not loaded.
std::int32_t SelectedLengthMs();
// How far the selected song is into its current pass, in milliseconds; 0 when stopped. A song
// goes round again at its end, and the position starts over with each pass.
std::int64_t SelectedPositionMs();

}  // namespace Main
