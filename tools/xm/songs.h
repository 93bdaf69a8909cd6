// The thirteen songs of the music disk: their plans (file, title, key, tempo) and the composer
// that turns each plan into a module.
#ifndef ZOQ_TOOLS_XM_SONGS_H
#define ZOQ_TOOLS_XM_SONGS_H

#include "player/song_table.h"
#include "tools/xm/xm_writer.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace songs {

enum class Mode { Major, Minor, Dorian, Mixolydian, Lydian, Phrygian, HarmonicMinor };

// Semitones above the tonic of the seven steps of mode.
std::array<int, 7> scale_of(Mode mode);

struct SongPlan {
    // Left empty, both come from the disk's song table for the song being composed.
    std::string file_name{};  // as saved under data/
    std::string title{};  // UTF-8
    int tonic = 0;  // pitch class, 0 = C
    Mode mode = Mode::Major;
    int speed = 6;  // ticks per row
    int bpm = 125;
    int beats_per_bar = 4;  // four rows to the beat
    // The pitch the song's samples were tuned against, cents off A440: each pitched instrument
    // sits there plus an offset of its own (Arrangement::add), as samples tuned by ear do.
    double tuning_cents = 0;
    std::vector<int> pitched_instruments{};  // instrument numbers whose notes keep to the key
};

inline constexpr std::size_t kSongCount = std::size(disk::kSongs);

// The file name (without its folder) and the UTF-8 title of a song of the disk's table.
// Throws std::out_of_range past the last song.
std::string file_name_of(std::size_t index);
std::string title_of(std::size_t index);

// Fills a plan's empty file name and title from the song table's row of the song compose() is
// composing; outside compose() it leaves them as they are.
void name_from_table(SongPlan& plan);

struct ComposedSong {
    SongPlan plan;
    xm::Module module;
};

// Song index (0-based, in the music disk's order) with its plan; the same module every time.
// Throws std::out_of_range for an index past the last song, and std::logic_error for a song that
// names a file or title other than the table's.
ComposedSong compose(std::size_t index);

// The module name for a title: letters with accents folded to plain ASCII ("ä" to "a"), other
// characters outside ASCII dropped, cut to the 20 bytes of the field.
std::string module_name(std::string_view utf8_title);

}  // namespace songs

#endif
