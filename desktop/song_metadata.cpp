#include "desktop/song_metadata.h"

#include <filesystem>
#include <system_error>

#include "ui/toolkit/cp1252.h"

namespace desktop {

namespace {

// Strips spaces only, not tabs. Text of nothing but spaces returns early, because substr would
// throw on npos.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SongCredits SplitSongTitle(std::string_view title) {
    constexpr std::string_view kSeparator = " - ";
    const auto split = title.find(kSeparator);
    if (split == std::string_view::npos) {
        return {ui::Cp1252ToUtf8(title), {}};
    }
    // For "dorrum/kessifon - late train" split is 15, so the title starts at 18. A later " - "
    // stays in the title.
    SongCredits credits{ui::Cp1252ToUtf8(title.substr(split + kSeparator.size())), {}};
    std::string_view artists = title.substr(0, split);
    while (!artists.empty()) {
        const auto slash = artists.find('/');
        const std::string_view artist = Trimmed(artists.substr(0, slash));
        if (!artist.empty()) {
            credits.artists.push_back(ui::Cp1252ToUtf8(artist));
        }
        // Without a slash left, the rest becomes empty and ends the loop; npos + 1 would wrap to 0
        // and repeat the same name forever.
        artists = slash == std::string_view::npos ? std::string_view() : artists.substr(slash + 1);
    }
    return credits;
}

std::string TrackId(std::int32_t number) { return "/net/zoq/sonavell/song/" + std::to_string(number); }

std::string FileUrl(std::string_view absolutePath) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolutePath) {
        // Unsigned, since a negative char would index before kHex. Byte 0xE4 gives "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        }
    }
    return url;
}

std::string InstalledIconUrl() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    if (!folder.generic_string().ends_with("/" ZOQ_INSTALL_PROGRAM_DIR)) {
        return {};
    }
    const std::filesystem::path icon = (folder / ZOQ_ICON_FROM_PROGRAM).lexically_normal();
    if (!std::filesystem::is_regular_file(icon, error)) {
        return {};
    }
    return FileUrl(icon.string());
}

}  // namespace desktop
