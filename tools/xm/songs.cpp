/*
 * Composes a song of the disk by its index in the song table: the row's path gives a file name,
 * the file name picks a composition, and the plan that comes back must carry the row's file name
 * and title. While a composition runs, a pointer shared by this file marks the current row, so
 * that name_from_table() can fill in what a plan left empty. That pointer is a plain variable, so
 * songs are to be composed one at a time. The scales of the modes and the folding of titles to
 * module names stand apart from this path.
 */
#include "tools/xm/songs.h"

#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/artists/vintu/vintu.h"
#include "ui/toolkit/cp1252.h"

#include <iterator>
#include <stdexcept>
#include <string_view>

namespace songs {

std::array<int, 7> scale_of(Mode mode) {
    switch (mode) {
        case Mode::Major: return {0, 2, 4, 5, 7, 9, 11};
        case Mode::Minor: return {0, 2, 3, 5, 7, 8, 10};
        case Mode::Dorian: return {0, 2, 3, 5, 7, 9, 10};
        case Mode::Mixolydian: return {0, 2, 4, 5, 7, 9, 10};
        case Mode::Lydian: return {0, 2, 4, 6, 7, 9, 11};
        case Mode::Phrygian: return {0, 1, 3, 5, 7, 8, 10};
        case Mode::HarmonicMinor: return {0, 2, 3, 5, 7, 8, 11};
    }
    // Reached only by a value that is none of the enumerators, which then gets the major scale.
    return {0, 2, 4, 5, 7, 9, 11};
}

std::string module_name(std::string_view title) {
    // Latin-1 letters U+00C0..U+00FF without their accents.
    static constexpr char kFolded[] = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
    std::string out;
    // The limit counts letters written, not bytes read, so twenty accented letters, forty bytes of
    // UTF-8, still fit.
    for (std::size_t i = 0; i < title.size() && out.size() < 20;) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == 0xC3 && i + 1 < title.size()) {
            const auto low = static_cast<unsigned char>(title[i + 1]);
            // After 0xC3 the second byte runs from 0x80 for U+00C0 to 0xBF for U+00FF. The letter
            // ä is C3 A4, which gives index 0x24, or 36: the fifth letter of the third group, a
            // plain a.
            if (low >= 0x80 && low <= 0xBF) out += kFolded[low - 0x80];
            i += 2;
        } else {
            // Any other multi-byte character is left out whole.
            ++i;
            while (i < title.size() && (static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

namespace {

// The row of the song compose() is composing, for the plans that leave its name to the table.
const disk::SongRow* composing = nullptr;

// A title keeps to the Latin-1 letters of Windows-1252, which the module name can fold; the bytes
// 0x80 to 0x9F (curly quotes, the euro sign) are refused.
std::string utf8_of(std::string_view cp1252) {
    for (const char c : cp1252) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            throw std::invalid_argument("a song title holds a Windows-1252 byte outside Latin-1");
        }
    }
    return ui::Cp1252ToUtf8(cp1252);
}

using Composer = ComposedSong (*)();

// Which composition writes which file of the song table; the table alone gives their order.
struct Composition {
    std::string_view file_name;
    Composer compose;
};
constexpr Composition kCompositions[] = {
    {"vintu-rost.xm", vintu::rostiga_racken},
    {"vintu-kraka.xm", vintu::vita_stenen},
    {"vintu-snigel.xm", vintu::snigeln_somnade},
    {"vintu-lada.xm", vintu::bruna_ladan},
    {"vintu-vinter1.xm", vintu::pepparrot},
    {"vintu-karusell.xm", vintu::karusell},
    {"vintu-brasa.xm", vintu::tomtar_vid_brasan},
    {"dorrum-echo.xm", dorrum::miss_echo},
    {"dorrum-harbour.xm", dorrum::harbour_gate},
    {"dorrum-fjord.xm", dorrum::fjord},
    {"dorrum-nightrun.xm", dorrum::nightrun},
    {"drm&qef_-_late_train.xm", collab::late_train},
    {"vtu&qef_-_frostige_tannen.xm", collab::frostige_tannen},
};
// This compares the counts alone; a misspelt file name still compiles, and composer_of() throws
// for the song left without an entry.
static_assert(std::size(kCompositions) == kSongCount, "every song of the table has one composition");

Composer composer_of(std::string_view file_name) {
    for (const Composition& c : kCompositions) {
        if (c.file_name == file_name) return c.compose;
    }
    throw std::logic_error("no composition writes " + std::string(file_name));
}

}  // namespace

std::string file_name_of(std::size_t index) {
    if (index >= kSongCount) throw std::out_of_range("no song " + std::to_string(index));
    const std::string_view path = disk::kSongs[index].path;
    // A path without a backslash comes back whole, since rfind() gives npos and npos + 1 wraps to
    // 0.
    return std::string(path.substr(path.rfind('\\') + 1));
}

std::string title_of(std::size_t index) {
    if (index >= kSongCount) throw std::out_of_range("no song " + std::to_string(index));
    return utf8_of(disk::kSongs[index].title);
}

void name_from_table(SongPlan& plan) {
    if (!composing) return;
    const auto index = static_cast<std::size_t>(composing - disk::kSongs);
    if (plan.file_name.empty()) plan.file_name = file_name_of(index);
    if (plan.title.empty()) plan.title = title_of(index);
}

ComposedSong compose(std::size_t index) {
    if (index >= kSongCount) throw std::out_of_range("no song " + std::to_string(index));
    struct Composing {
        explicit Composing(std::size_t i) { composing = &disk::kSongs[i]; }
        // Runs when a composition throws as well, so no row stays marked after compose() has
        // ended.
        ~Composing() { composing = nullptr; }
    } scope(index);
    ComposedSong song = composer_of(file_name_of(index))();
    if (song.plan.file_name != file_name_of(index) || song.plan.title != title_of(index))
        throw std::logic_error("song " + std::to_string(index) + " names a file or title other than the song table's");
    return song;
}

}  // namespace songs
