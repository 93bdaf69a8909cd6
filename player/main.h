// The player: the song table, the selected song and the four transport commands.
// They are the event methods of the main window; the window class derives from TfrmMainEvents.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audio/fmod.h"

// Whatever raised an event: a form or one of its controls, defined by the window layer.
// The handlers here receive it and ignore it, so they never need its definition.
class TObject;

// A song number runs from 1 to SongCount; these tables have no slot 0.
template <typename T, std::int32_t Count>
class SongTable {
public:
    T& operator[](std::int32_t number) { return items_.at(static_cast<std::size_t>(number - 1)); }
    const T& operator[](std::int32_t number) const { return items_.at(static_cast<std::size_t>(number - 1)); }

private:
    std::array<T, Count> items_{};
};

// Learns of each transport command that has run (Play, Stop, and a Forward or Back that moved),
// whoever ran it: a click on a button or the desktop's media controls.
class TTransportObserver {
public:
    virtual void TransportCommandRun() = 0;

protected:
    ~TTransportObserver() = default;
};

namespace Main {

inline constexpr std::int32_t SongCount = 13;

// Handle returned by FMUSIC_LoadSong for each song, null for one that did not load.
extern SongTable<FMUSIC_MODULE*, SongCount> Songs;
// Display titles as 8-bit Windows-1252 text ("ä" is the byte 0xE4).
extern SongTable<std::string, SongCount> SongTitles;
// The selected song: 0 until start-up, then 1 to SongCount.
extern std::int32_t CurrentSong;

// Releases the titles at the program's end, after the window is gone.
void ReleaseSongTitles();

// Told after each transport command; null when nobody listens.
extern TTransportObserver* TransportObserver;

}  // namespace Main

// The one line of text the player writes to: the title label.
class TTitleCaption {
public:
    virtual void SetCaption(const std::string& text) = 0;

protected:
    ~TTitleCaption() = default;
};

// The main window's six event methods.
class TfrmMainEvents {
public:
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void imgFwdClick(TObject* Sender);
    void imgPlayClick(TObject* Sender);
    void imgStopClick(TObject* Sender);
    void imgBwdClick(TObject* Sender);

protected:
    ~TfrmMainEvents() = default;
    // The label lblTitle.
    virtual TTitleCaption& TitleCaption() = 0;
};
