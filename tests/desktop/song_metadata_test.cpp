/*
 * Runs three pure functions over tables of inputs: the split of a "artists - title" string into
 * UTF-8 credits, the object path for a song number, and the conversion of a path to a file URL.
 * The tests share no state, and each table row is labelled or self-describing, so a new case is
 * just another row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/song_metadata.h"

namespace {

using Strings = std::vector<std::string>;

struct SplitCase {
    const char* name;
    // Held as raw bytes, one per character, so any byte above 0x7F grows to two or three bytes in
    // the expected fields.
    std::string title;  // Windows-1252
    std::string expectedTitle;  // UTF-8
    Strings expectedArtists;  // UTF-8
};

TEST(SongMetadata, TitlesSplitIntoArtistsAndTitleInUtf8) {
    // Some literals are broken in two, as in "r\xE4" "cken", because a hex escape takes every hex
    // digit that follows, and the c would become part of it.
    const SplitCase cases[] = {
        {"one artist, a letter beyond ASCII", "vintu - rostiga r\xE4" "cken", "rostiga r\xC3\xA4" "cken", {"vintu"}},
        {"two artists", "dorrum/kessifon - late train", "late train", {"dorrum", "kessifon"}},
        {"two short artists", "vtu/qef - frostige tannen", "frostige tannen", {"vtu", "qef"}},
        {"dots stay in the title", "vintu - snigeln somnade...", "snigeln somnade...", {"vintu"}},
        {"no separator: all title", "pepparrot", "pepparrot", {}},
        {"a hyphen without spaces does not split", "a-ha - take on me", "take on me", {"a-ha"}},
        {"split at the first separator only", "x - y - z", "y - z", {"x"}},
        {"spaces around the slash go", "a / b - t", "t", {"a", "b"}},
        {"empty artists go", "a//b/ - t", "t", {"a", "b"}},
        {"nobody before the separator", " - t", "t", {}},
        {"code page 1252 above 0x7F in both parts", "r\xE4v\x99 - \x93" "citat\x94 \x80",
         "\xE2\x80\x9C" "citat\xE2\x80\x9D \xE2\x82\xAC", {"r\xC3\xA4v\xE2\x84\xA2"}},
        {"empty", "", "", {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const desktop::SongCredits credits = desktop::SplitSongTitle(c.title);
        EXPECT_EQ(credits.title, c.expectedTitle);
        EXPECT_EQ(credits.artists, c.expectedArtists);
    }
}

TEST(SongMetadata, TrackIdsAreObjectPathsOutsideTheReservedOnes) {
    EXPECT_EQ(desktop::TrackId(1), "/net/zoq/sonavell/song/1");
    EXPECT_EQ(desktop::TrackId(13), "/net/zoq/sonavell/song/13");
}

// Encoding goes byte by byte with upper-case hex digits: the two UTF-8 bytes C3 BC of one letter
// become %C3%BC.
TEST(SongMetadata, FileUrlsEncodeEverythingButUnreservedBytesAndSlashes) {
    const struct {
        std::string path;
        std::string url;
    } cases[] = {
        {"/usr/share/icons/hicolor/128x128/apps/net.zoq.sonavell.png",
         "file:///usr/share/icons/hicolor/128x128/apps/net.zoq.sonavell.png"},
        {"/tmp/scratch prefix/a~b_c-d", "file:///tmp/scratch%20prefix/a~b_c-d"},
        {"/x/#?%&+:;=@[]", "file:///x/%23%3F%25%26%2B%3A%3B%3D%40%5B%5D"},
        {"/m\xC3\xBCsik/\x7F", "file:///m%C3%BCsik/%7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop::FileUrl(c.path), c.url);
    }
}

}  // namespace
