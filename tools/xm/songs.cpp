#include "tools/xm/songs.h"

#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/artists/vintu/vintu.h"

#include <stdexcept>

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
    return {0, 2, 4, 5, 7, 9, 11};
}

std::string module_name(std::string_view title) {
    // Latin-1 letters U+00C0..U+00FF without their accents.
    static constexpr char kFolded[] = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
    std::string out;
    for (std::size_t i = 0; i < title.size() && out.size() < 20;) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == 0xC3 && i + 1 < title.size()) {
            const auto low = static_cast<unsigned char>(title[i + 1]);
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

ComposedSong compose(std::size_t index) {
    using Composer = ComposedSong (*)();
    static constexpr Composer kComposers[kSongCount] = {
        vintu::rostiga_racken, vintu::vita_stenen, collab::late_train, vintu::snigeln_somnade, dorrum::miss_echo,
        vintu::bruna_ladan, dorrum::harbour_gate, vintu::pepparrot, collab::frostige_tannen, dorrum::fjord,
        vintu::karusell, dorrum::nightrun, vintu::tomtar_vid_brasan,
    };
    if (index >= kSongCount) throw std::out_of_range("no song " + std::to_string(index));
    return kComposers[index]();
}

}  // namespace songs
