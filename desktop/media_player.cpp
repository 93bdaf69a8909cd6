#include "desktop/media_player.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>
#include <vector>

#include "audio/fmod.h"
#include "desktop/song_metadata.h"
#include "player/main.h"

namespace desktop {

namespace {

constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kIdentity[] = "ZOQ Sonavell #1";
// The bus's answer to RequestName when another connection owns the name.
constexpr std::uint32_t kNameExists = 3;
// Messages handled in one turn of the main loop; more wait for the next turn.
constexpr int kMessagesPerTurn = 64;
// How long leaving the bus waits for what is still queued, such as the answer to Quit.
constexpr std::chrono::milliseconds kLeaveFlushTime{200};

struct PlayerState {
    std::int32_t song = 0;
    bool playing = false;

    bool operator==(const PlayerState&) const = default;
};

PlayerState CurrentState() {
    const std::int32_t song = Main::CurrentSong;
    if (song < 1 || song > Main::SongCount) {
        return {song, false};
    }
    return {song, FMUSIC_IsPlaying(Main::Songs[song]) != 0};
}

// The installed program's icon, as a URL; empty for a program that is not installed (the build
// tree has no icon) or whose icon is missing.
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

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// sd-bus gives its next deadline as an absolute CLOCK_MONOTONIC time, UINT64_MAX for none.
ui::DescriptorSource::Clock::time_point LoopDeadline(std::uint64_t deadline) {
    using Clock = ui::DescriptorSource::Clock;
    if (deadline == UINT64_MAX) {
        return Clock::time_point::max();
    }
    const std::uint64_t now = MonotonicMicroseconds();
    return Clock::now() + std::chrono::microseconds(deadline > now ? deadline - now : 0);
}

// Appends one "{sv}" entry of a dictionary.
template <typename... Values>
int AppendEntry(sd_bus_message* m, const char* key, const char* signature, Values... values) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', signature);
    if (r >= 0) r = sd_bus_message_append(m, signature, values...);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendStringsEntry(sd_bus_message* m, const char* key, const std::vector<std::string>& strings) {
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

// A source of the main loop: everything of sd-bus is used on the main thread alone, in the
// loop's turns for the bus and in the transport observer, which runs inside a command.
struct MediaPlayerService::Bus final : TTransportObserver, ui::DescriptorSource {
    // The library's word that songs stopped by themselves, nothing being able to hear them: the
    // bus is told at once, not at its next message.
    struct SongStops final : ui::DescriptorSource {
        explicit SongStops(Bus& bus) : bus(bus) {}
        Wait Prepare() override { return {FMUSIC_GetStopDescriptor(), POLLIN, Clock::time_point::max()}; }
        void Dispatch(short /*revents*/) override {
            std::uint64_t count = 0;
            while (read(FMUSIC_GetStopDescriptor(), &count, sizeof count) > 0) {
            }
            bus.Publish();
        }
        Bus& bus;
    };

    Bus(ui::Application& application, TfrmMain& form) : application(application), form(form), songStops(*this) {}
    ~Bus() { Leave(); }

    bool Open();
    void Leave();
    void TransportCommandRun() override;
    Wait Prepare() override;
    void Dispatch(short revents) override;

    void RequestName();
    void Publish();
    std::int32_t LengthMs(std::int32_t song);
    int AppendMetadata(sd_bus_message* reply);
    int RunCommand(sd_bus_message* m, sd_bus_error* error, void (TfrmMainEvents::*command)(TObject*));

    static int OnNameReply(sd_bus_message* m, void* userdata, sd_bus_error* error);
    template <void (TfrmMainEvents::*Command)(TObject*)>
    static int OnCommand(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnPlayPause(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnRaise(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnQuit(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnNoEffect(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int OnOpenUri(sd_bus_message* m, void* userdata, sd_bus_error* error);
    static int GetRootProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                               sd_bus_message* reply, void* userdata, sd_bus_error* error);
    static int GetPlayerProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                                 sd_bus_message* reply, void* userdata, sd_bus_error* error);

    ui::Application& application;
    TfrmMain& form;

    // Main thread only.
    sd_bus* bus = nullptr;
    int busFd = -1;
    sd_bus_slot* rootSlot = nullptr;
    sd_bus_slot* playerSlot = nullptr;
    std::string name = kBusName;
    std::string artUrl;
    PlayerState published;
    // Song lengths in milliseconds by song number, -1 until asked for.
    std::array<std::int32_t, Main::SongCount + 1> lengths{};
    SongStops songStops;
};

namespace {

using Bus = MediaPlayerService::Bus;

}  // namespace

template <void (TfrmMainEvents::*Command)(TObject*)>
int Bus::OnCommand(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    return static_cast<Bus*>(userdata)->RunCommand(m, error, Command);
}

namespace {

const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", Bus::OnRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", Bus::OnQuit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", Bus::GetRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", Bus::OnCommand<&TfrmMainEvents::imgFwdClick>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", Bus::OnCommand<&TfrmMainEvents::imgBwdClick>, SD_BUS_VTABLE_UNPRIVILEGED),
    // The player has no pause: Pause stops.
    SD_BUS_METHOD("Pause", "", "", Bus::OnCommand<&TfrmMainEvents::imgStopClick>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", Bus::OnPlayPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", Bus::OnCommand<&TfrmMainEvents::imgStopClick>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", Bus::OnCommand<&TfrmMainEvents::imgPlayClick>, SD_BUS_VTABLE_UNPRIVILEGED),
    // CanSeek is false, so these have no effect.
    SD_BUS_METHOD("Seek", "x", "", Bus::OnNoEffect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", Bus::OnNoEffect, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", Bus::OnOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Volume", "d", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Position", "x", Bus::GetPlayerProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanGoPrevious", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPlay", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanPause", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanControl", "b", Bus::GetPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

}  // namespace

bool Bus::Open() {
    lengths.fill(-1);
    // Joining is asynchronous from here on: no call below waits for the bus to answer.
    const int opened = sd_bus_open_user_with_description(&bus, "zoq-sonavell");
    if (opened == -EMFILE || opened == -ENFILE) {
        // Without a bus the program says nothing; without the descriptor for one it does.
        std::fprintf(stderr, "zoq-sonavell: too few file descriptors left for the session bus: the media keys "
                             "and the desktop's player controls will not reach the player\n");
    }
    if (opened < 0) {
        bus = nullptr;
        return false;
    }
    busFd = sd_bus_get_fd(bus);
    if (busFd < 0 ||
        sd_bus_add_object_vtable(bus, &rootSlot, kObjectPath, kRootInterface, kRootVtable, this) < 0 ||
        sd_bus_add_object_vtable(bus, &playerSlot, kObjectPath, kPlayerInterface, kPlayerVtable, this) < 0) {
        Leave();
        return false;
    }
    artUrl = InstalledIconUrl();
    published = CurrentState();
    RequestName();
    application.AddSource(*this);
    if (FMUSIC_GetStopDescriptor() >= 0) {
        application.AddSource(songStops);
    }
    return true;
}

void Bus::RequestName() {
    // A floating slot: freed with the bus, whose callbacks never run once it is closed.
    if (sd_bus_request_name_async(bus, nullptr, name.c_str(), 0, OnNameReply, this) < 0) {
        name.clear();
    }
}

int Bus::OnNameReply(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<Bus*>(userdata);
    std::uint32_t result = 0;
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &result) < 0) {
        return 0;  // no name: the player stays out of sight, the program runs on
    }
    if (result == kNameExists && self->name == kBusName) {
        self->name = std::string(kBusName) + ".instance" + std::to_string(getpid());
        self->RequestName();
    }
    return 0;
}

void Bus::Leave() {
    application.RemoveSource(songStops);
    application.RemoveSource(*this);
    if (bus != nullptr) {
        // Calls that arrive from now on find no player; what is still queued gets a short while.
        rootSlot = sd_bus_slot_unref(rootSlot);
        playerSlot = sd_bus_slot_unref(playerSlot);
        const auto end = std::chrono::steady_clock::now() + kLeaveFlushTime;
        for (;;) {
            const int wanted = sd_bus_get_events(bus);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (wanted < 0 || (wanted & POLLOUT) == 0 || left.count() <= 0) {
                break;
            }
            pollfd p{busFd, static_cast<short>(wanted), 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0 || sd_bus_process(bus, nullptr) < 0) {
                break;
            }
        }
        bus = sd_bus_close_unref(bus);
        busFd = -1;
    }
}

// The loop asks again what the bus waits for before its next wait, so a command needs only to
// announce what it changed.
void Bus::TransportCommandRun() { Publish(); }

// Tells the bus what changed since it was last told: from a command, whether a click or the bus
// ran it, or from a song that stopped by itself, which is noticed at the next turn.
void Bus::Publish() {
    if (bus == nullptr) {
        return;
    }
    const PlayerState now = CurrentState();
    std::vector<const char*> changed;
    if (now.playing != published.playing) {
        changed.push_back("PlaybackStatus");
    }
    if (now.song != published.song) {
        changed.push_back("Metadata");
        if ((now.song < Main::SongCount) != (published.song < Main::SongCount)) {
            changed.push_back("CanGoNext");
        }
        if ((now.song > 1) != (published.song > 1)) {
            changed.push_back("CanGoPrevious");
        }
    }
    published = now;
    if (changed.empty()) {
        return;
    }
    changed.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(bus, kObjectPath, kPlayerInterface, const_cast<char**>(changed.data()));
}

ui::DescriptorSource::Wait Bus::Prepare() {
    Wait wait;
    wait.fd = busFd;
    const int wanted = sd_bus_get_events(bus);
    std::uint64_t until = UINT64_MAX;
    if (wanted < 0 || sd_bus_get_timeout(bus, &until) < 0) {
        // Closed: the next turn finds out and leaves the bus.
        wait.deadline = Clock::now();
        return wait;
    }
    wait.events = static_cast<short>(wanted);
    wait.deadline = LoopDeadline(until);
    return wait;
}

// One turn of the main loop for the bus: what has arrived is handled, a few messages at a time so
// that a flood of calls does not hold up the window.
void Bus::Dispatch(short /*revents*/) {
    int r = 0;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        r = sd_bus_process(bus, nullptr);
        if (r <= 0) {
            break;
        }
    }
    if (r < 0) {
        Leave();  // the bus has gone away: the program goes on without it
        return;
    }
    Publish();
}

std::int32_t Bus::LengthMs(std::int32_t song) {
    if (lengths.at(static_cast<std::size_t>(song)) < 0) {
        lengths[static_cast<std::size_t>(song)] = FMUSIC_GetLength(Main::Songs[song]);
    }
    return lengths[static_cast<std::size_t>(song)];
}

int Bus::AppendMetadata(sd_bus_message* reply) {
    const std::int32_t song = Main::CurrentSong;
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0 || song < 1 || song > Main::SongCount) {
        return r < 0 ? r : sd_bus_message_close_container(reply);
    }
    const SongCredits credits = SplitSongTitle(Main::SongTitles[song]);
    r = AppendEntry(reply, "mpris:trackid", "o", TrackId(song).c_str());
    if (r >= 0) r = AppendEntry(reply, "xesam:title", "s", credits.title.c_str());
    if (r >= 0 && !credits.artists.empty()) r = AppendStringsEntry(reply, "xesam:artist", credits.artists);
    if (r >= 0) r = AppendEntry(reply, "xesam:album", "s", kIdentity);
    if (r >= 0) r = AppendEntry(reply, "xesam:trackNumber", "i", song);
    const std::int32_t length = LengthMs(song);
    if (r >= 0 && length > 0) r = AppendEntry(reply, "mpris:length", "x", static_cast<std::int64_t>(length) * 1000);
    if (r >= 0 && !artUrl.empty()) r = AppendEntry(reply, "mpris:artUrl", "s", artUrl.c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int Bus::RunCommand(sd_bus_message* m, sd_bus_error* error, void (TfrmMainEvents::*command)(TObject*)) {
    // As for a click: an error escaping the handler is shown, and the program goes on.
    try {
        (form.*command)(nullptr);
    } catch (const std::exception& e) {
        application.ShowError(e.what());
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, e.what());
    } catch (...) {
        application.ShowError("Unknown exception");
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "Unknown exception");
    }
    return sd_bus_reply_method_return(m, "");
}

int Bus::OnPlayPause(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto* self = static_cast<Bus*>(userdata);
    return self->RunCommand(m, error, CurrentState().playing ? &TfrmMainEvents::imgStopClick : &TfrmMainEvents::imgPlayClick);
}

int Bus::OnRaise(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    static_cast<Bus*>(userdata)->application.RaiseMainWindow();
    return sd_bus_reply_method_return(m, "");
}

int Bus::OnQuit(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    static_cast<Bus*>(userdata)->application.Quit();
    return sd_bus_reply_method_return(m, "");
}

int Bus::OnNoEffect(sd_bus_message* m, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(m, "");
}

int Bus::OnOpenUri(sd_bus_message* /*m*/, void* /*userdata*/, sd_bus_error* error) {
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "This player opens no URI");
}

int Bus::GetRootProperty(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
                         sd_bus_message* reply, void* /*userdata*/, sd_bus_error* /*error*/) {
    const std::string_view name = property;
    if (name == "CanQuit" || name == "CanRaise") {
        return sd_bus_message_append(reply, "b", 1);
    }
    if (name == "HasTrackList") {
        return sd_bus_message_append(reply, "b", 0);
    }
    if (name == "Identity") {
        return sd_bus_message_append(reply, "s", kIdentity);
    }
    if (name == "DesktopEntry") {
        return sd_bus_message_append(reply, "s", ZOQ_APP_ID);
    }
    return sd_bus_message_append(reply, "as", 0);  // no URI schemes, no MIME types
}

int Bus::GetPlayerProperty(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
                           sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<Bus*>(userdata);
    const std::string_view name = property;
    const PlayerState state = CurrentState();
    try {
        if (name == "PlaybackStatus") {
            // Nothing pauses here: a song plays or is stopped.
            return sd_bus_message_append(reply, "s", state.playing ? "Playing" : "Stopped");
        }
        if (name == "Metadata") {
            return self->AppendMetadata(reply);
        }
        if (name == "Position") {
            // The song goes round again at its end: the position starts over with each pass.
            std::int64_t ms = 0;
            if (state.song >= 1 && state.song <= Main::SongCount) {
                ms = FMUSIC_GetTime(Main::Songs[state.song]);
                const std::int32_t length = self->LengthMs(state.song);
                ms = length > 0 ? ms % length : ms;
            }
            return sd_bus_message_append(reply, "x", ms * 1000);
        }
        if (name == "CanGoNext") {
            return sd_bus_message_append(reply, "b", state.song < Main::SongCount ? 1 : 0);
        }
        if (name == "CanGoPrevious") {
            return sd_bus_message_append(reply, "b", state.song > 1 ? 1 : 0);
        }
        if (name == "CanPlay" || name == "CanPause" || name == "CanControl") {
            return sd_bus_message_append(reply, "b", 1);
        }
        if (name == "CanSeek") {
            return sd_bus_message_append(reply, "b", 0);
        }
        return sd_bus_message_append(reply, "d", 1.0);  // Rate, MinimumRate, MaximumRate, Volume
    } catch (const std::exception&) {
        return -ENOMEM;
    }
}

MediaPlayerService::MediaPlayerService(ui::Application& application, TfrmMain& form) {
    try {
        bus_ = std::make_unique<Bus>(application, form);
        if (!bus_->Open()) {
            bus_.reset();
            return;
        }
        Main::TransportObserver = bus_.get();
    } catch (const std::exception&) {
        bus_.reset();  // no room for the bus: the program runs as it would without one
    }
}

MediaPlayerService::~MediaPlayerService() {
    if (bus_) {
        Main::TransportObserver = nullptr;
        bus_->Leave();
    }
}

}  // namespace desktop
