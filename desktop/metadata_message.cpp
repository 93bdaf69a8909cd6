/*
 * Writes a song into an sd-bus message as an array of key and variant pairs. AppendMetadata opens
 * the array, adds entries through the two helpers and closes it; the first negative result skips
 * the remaining steps and is returned.
 */
#include "desktop/metadata_message.h"

#include <vector>

#include "desktop/song_metadata.h"
#include "zoq_product.h"

namespace desktop {

namespace {

// Appends one "{sv}" entry of a dictionary.
template <typename... Values>
int AppendEntry(sd_bus_message* m, const char* key, const char* signature, Values... values) {
    // Containers nest as entry, key, variant, value, and must be closed in reverse order; the
    // variant's signature has to match the values passed.
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', signature);
    if (r >= 0) r = sd_bus_message_append(m, signature, values...);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendStringsEntry(sd_bus_message* m, const char* key, const std::vector<std::string>& strings) {
    // Borrows the strings' own buffers, so `strings` must stay unchanged until the append; the
    // closing null marks the list's end.
    std::vector<char*> list;
    for (const std::string& s : strings) {
        list.push_back(const_cast<char*>(s.c_str()));
    }
    list.push_back(nullptr);
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
    if (r >= 0) r = sd_bus_message_append_strv(m, list.data());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

int AppendMetadata(sd_bus_message* reply, const SongShown& song) {
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0 || song.number < 1) {
        // No song still yields a valid, empty dictionary.
        return r < 0 ? r : sd_bus_message_close_container(reply);
    }
    const SongCredits credits = SplitSongTitle(song.title);
    r = AppendEntry(reply, "mpris:trackid", "o", TrackId(song.number).c_str());
    if (r >= 0) r = AppendEntry(reply, "xesam:title", "s", credits.title.c_str());
    if (r >= 0 && !credits.artists.empty()) r = AppendStringsEntry(reply, "xesam:artist", credits.artists);
    if (r >= 0) r = AppendEntry(reply, "xesam:album", "s", product::kName);
    if (r >= 0) r = AppendEntry(reply, "xesam:trackNumber", "i", song.number);
    if (r >= 0 && song.lengthMs > 0) {
        // Milliseconds to microseconds, widened first: 32 bits would overflow beyond 2,147,483 ms,
        // about 36 minutes, and "x" reads a 64-bit argument.
        r = AppendEntry(reply, "mpris:length", "x", static_cast<std::int64_t>(song.lengthMs) * 1000);
    }
    if (r >= 0 && !song.artUrl.empty()) r = AppendEntry(reply, "mpris:artUrl", "s", song.artUrl.c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

}  // namespace desktop
