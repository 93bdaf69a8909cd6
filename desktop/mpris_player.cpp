/*
 * Serves the player interface on the bus: method calls become player commands, property reads are
 * answered from the player's current state, and changes are announced. Incoming calls reach the
 * static handlers through the vtable, with the MprisPlayer as userdata; commands go through Run,
 * which turns exceptions into error replies. Publish compares the state with published_, the state
 * last compared while connected, and signals only the differences. It can therefore be called
 * after any event, however often.
 */
#include "desktop/mpris_player.h"

#include <cerrno>
#include <exception>
#include <string_view>
#include <vector>

#include "desktop/metadata_message.h"
#include "desktop/mpris_root.h"

namespace desktop {

namespace {

constexpr char kInterface[] = "org.mpris.MediaPlayer2.Player";

// Answers with an empty success, so the caller sees no error although nothing happens.
int OnNoEffect(sd_bus_message* m, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(m, "");
}

// sd_bus_error_set returns a negative errno, from which sd-bus makes the error reply.
int OnOpenUri(sd_bus_message* /*m*/, void* /*userdata*/, sd_bus_error* error) {
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "This player opens no URI");
}

// sd-bus keeps using this table after registration, hence its static lifetime. The properties
// marked EMITS_CHANGE are the four that Publish can name; Position carries no such flag, so
// clients have to ask for it.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", MprisPlayer::OnCommand<Main::Forward>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", MprisPlayer::OnCommand<Main::Back>, SD_BUS_VTABLE_UNPRIVILEGED),
    // The player has no pause: Pause stops.
    SD_BUS_METHOD("Pause", "", "", MprisPlayer::OnCommand<Main::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", MprisPlayer::OnPlayPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", MprisPlayer::OnCommand<Main::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", MprisPlayer::OnCommand<Main::Play>, SD_BUS_VTABLE_UNPRIVILEGED),
    // CanSeek is false, so these have no effect.
    SD_BUS_METHOD("Seek", "x", "", OnNoEffect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", OnNoEffect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", OnOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Volume", "d", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Position", "x", MprisPlayer::GetProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanGoPrevious", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPlay", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPause", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanControl", "b", MprisPlayer::GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Starting from the present state means the first Publish announces only what has changed since
// construction.
MprisPlayer::MprisPlayer(BusConnection& connection, ui::Application& application, std::string artUrl)
    : connection_(connection), application_(application), artUrl_(std::move(artUrl)), published_(Now()) {}

// `this` comes back as userdata in each handler, so the object must stay in place until the bus is
// left.
bool MprisPlayer::Add() { return connection_.AddObject(kObjectPath, kInterface, kVtable, this); }

MprisPlayer::Shown MprisPlayer::Now() {
    return {Main::SelectedSong(), Main::IsPlaying(), Main::CanGoForward(), Main::CanGoBack()};
}

// The kind of change is not needed, as Publish finds the differences itself.
void MprisPlayer::PlayerChanged(Main::TPlayerChange /*change*/) { Publish(); }

void MprisPlayer::Publish() {
    sd_bus* bus = connection_.Bus();
    // After the bus is left, published_ stays as it was and nothing is sent.
    if (bus == nullptr) {
        return;
    }
    const Shown now = Now();
    const Shown before = published_;
    published_ = now;
    // Going from song 1 stopped to song 2 playing, with going back now possible, lists
    // PlaybackStatus, Metadata and CanGoPrevious.
    std::vector<const char*> changed;
    if (now.playing != before.playing) {
        changed.push_back("PlaybackStatus");
    }
    if (now.song != before.song) {
        changed.push_back("Metadata");
    }
    if (now.canGoNext != before.canGoNext) {
        changed.push_back("CanGoNext");
    }
    if (now.canGoPrevious != before.canGoPrevious) {
        changed.push_back("CanGoPrevious");
    }
    if (changed.empty()) {
        return;
    }
    // The list must end in null. Only names go in: sd-bus fetches the values through GetProperty
    // while building the signal, and it accepts only names the vtable marks as announcing changes.
    changed.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(bus, kObjectPath, kInterface, const_cast<char**>(changed.data()));
}

int MprisPlayer::Run(sd_bus_message* m, sd_bus_error* error, void (*command)()) {
    // As for a click: an error escaping the command is shown, and the program goes on.
    try {
        // Runs before the reply is sent, so the caller hears success only once the command has
        // returned.
        command();
    } catch (const std::exception& e) {
        application_.ShowError(e.what());
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, e.what());
    } catch (...) {
        // Exceptions of other types are caught too, since none may unwind through sd-bus, which is
        // C.
        application_.ShowError("Unknown exception");
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "Unknown exception");
    }
    return sd_bus_reply_method_return(m, "");
}

// The command is a template argument because sd-bus handlers have a fixed signature and userdata
// is already taken by the player; each command thus gets a handler of its own.
template <void (*Command)()>
int MprisPlayer::OnCommand(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    return static_cast<MprisPlayer*>(userdata)->Run(m, error, Command);
}

int MprisPlayer::OnPlayPause(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    // The choice is made when the call arrives, not from published_, so two calls in a row each
    // see the state the previous one left.
    return static_cast<MprisPlayer*>(userdata)->Run(m, error, Main::IsPlaying() ? Main::Stop : Main::Play);
}

// One getter for all properties, told apart by name. sd-bus has already opened the variant, so
// only the bare value is appended; a negative return fails the read.
int MprisPlayer::GetProperty(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                             const char* property, sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<MprisPlayer*>(userdata);
    const std::string_view name = property;
    try {
        if (name == "PlaybackStatus") {
            // Nothing pauses here: a song plays or is stopped.
            return sd_bus_message_append(reply, "s", Main::IsPlaying() ? "Playing" : "Stopped");
        }
        if (name == "Metadata") {
            // The values follow SongShown's field order: number, title, length, cover. A number
            // below 1 makes the dictionary empty.
            return AppendMetadata(reply, {Main::SelectedSong(), Main::SelectedTitle(), Main::SelectedLengthMs(),
                                          self->artUrl_});
        }
        if (name == "Position") {
            // Milliseconds to microseconds: 1500 becomes 1500000.
            return sd_bus_message_append(reply, "x", Main::SelectedPositionMs() * 1000);
        }
        if (name == "CanGoNext") {
            // "b" takes an int from the variable arguments, hence 1 and 0.
            return sd_bus_message_append(reply, "b", Main::CanGoForward() ? 1 : 0);
        }
        if (name == "CanGoPrevious") {
            return sd_bus_message_append(reply, "b", Main::CanGoBack() ? 1 : 0);
        }
        if (name == "CanPlay" || name == "CanPause" || name == "CanControl") {
            return sd_bus_message_append(reply, "b", 1);
        }
        if (name == "CanSeek") {
            return sd_bus_message_append(reply, "b", 0);
        }
        // Whatever was not matched above ends here as a double, so a new property of another type
        // needs its own branch before this line.
        return sd_bus_message_append(reply, "d", 1.0);  // Rate, MinimumRate, MaximumRate, Volume
    } catch (const std::exception&) {
        // Building strings can throw; the exception becomes an errno that sd-bus can report.
        return -ENOMEM;
    }
}

}  // namespace desktop
