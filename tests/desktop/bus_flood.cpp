// bus_flood COMMANDS SECONDS: one client of a flood of player commands on the session bus. Sends
// Next, Previous and PlayPause to the player, a few calls in flight at a time so that the bus
// takes them as fast as the player answers, until COMMANDS are sent or SECONDS have passed; then
// waits for the answers still due and prints how many calls were answered. Exit code 1 if it
// cannot reach the bus or the player.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

constexpr char kPlayer[] = "org.mpris.MediaPlayer2.zoq_sonavell";
constexpr int kInFlight = 8;
// Forward more often than back, so the flood walks through the songs and past both ends.
constexpr const char* kCommands[] = {"Next", "Next", "Previous", "PlayPause", "Next", "Previous", "Previous", "PlayPause"};
constexpr std::uint64_t kReplyWaitUs = 100000;

struct Counts {
    int inFlight = 0;
    int answered = 0;
    int failed = 0;
};

int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* counts = static_cast<Counts*>(userdata);
    --counts->inFlight;
    ++(sd_bus_message_is_method_error(reply, nullptr) ? counts->failed : counts->answered);
    return 0;
}

// Handles what has come in, then waits for more if asked to; false if the bus has gone.
bool Process(sd_bus* bus, bool wait) {
    int r;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0 || (wait && sd_bus_wait(bus, kReplyWaitUs) < 0)) {
        std::fprintf(stderr, "bus_flood: the bus has gone\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bus_flood COMMANDS SECONDS\n");
        return 2;
    }
    const int commands = std::atoi(argv[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "bus_flood: no session bus\n");
        return 1;
    }
    Counts counts;
    int sent = 0;
    while (sent < commands && std::chrono::steady_clock::now() < end) {
        while (counts.inFlight < kInFlight && sent < commands) {
            const char* command = kCommands[sent % std::size(kCommands)];
            if (sd_bus_call_method_async(bus, nullptr, kPlayer, "/org/mpris/MediaPlayer2",
                                         "org.mpris.MediaPlayer2.Player", command, OnReply, &counts, "") < 0) {
                std::fprintf(stderr, "bus_flood: cannot call %s\n", command);
                return 1;
            }
            ++counts.inFlight;
            ++sent;
        }
        if (!Process(bus, counts.inFlight >= kInFlight)) {
            return 1;
        }
    }
    // Each call has the bus's own time-out, so this ends.
    while (counts.inFlight > 0) {
        if (!Process(bus, true)) {
            return 1;
        }
    }
    sd_bus_flush_close_unref(bus);
    std::printf("%d\n", counts.answered);
    return counts.failed == 0 ? 0 : 1;
}
