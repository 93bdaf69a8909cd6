// What the desktop's media controls show of a song.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct SongCredits {
    std::string title;                 // UTF-8
    std::vector<std::string> artists;  // UTF-8; empty when the title names nobody
};

// Splits a title as the song table holds it (Windows-1252, "artist/artist - title") at its first
// " - ": the artists before it, split at "/", the title after it. A title without " - " is all
// title.
SongCredits SplitSongTitle(std::string_view title);

// The object path that names song `number` on the bus.
std::string TrackId(std::int32_t number);

// A file:// URL for an absolute path: every byte but letters, digits, "-._~" and "/" is
// percent-encoded.
std::string FileUrl(std::string_view absolutePath);

// The cover shown for every song: the installed program's icon, as a URL; empty for a program
// that is not installed (the build tree has no icon) or whose icon is missing.
std::string InstalledIconUrl();

}  // namespace desktop
