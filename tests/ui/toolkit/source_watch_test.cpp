// The thread that watches the loop's descriptors where the loop can wait only on SDL's queue: an
// event on SDL's queue when a descriptor is ready or the deadline has passed, none once the watch
// has ended, and a watch ended early leaves nothing behind that would spoil the next one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/toolkit/source_watch.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough that only a watch that never tells reaches it.
constexpr int kBoundMs = 30000;

struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
    void Put() const {
        const std::uint8_t byte = 1;
        ASSERT_EQ(write(ends[1], &byte, 1), 1);
    }
    void Drain() const {
        std::uint8_t byte = 0;
        while (read(ends[0], &byte, 1) == 1) {
        }
    }
    std::vector<pollfd> Waits() const { return {{ends[0], POLLIN, 0}}; }
    int ends[2] = {-1, -1};
};

// Whether the watch's thread sits in poll() now, as the kernel tells of each thread.
bool WatchPolls() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "source-watch") {
            continue;
        }
        std::string call;
        std::ifstream(task.path() / "syscall") >> call;
        return call == "7" || call == "271";  // poll, ppoll
    }
    return false;
}

// Waits until the watch's thread polls, so that an End comes while it does.
bool UntilTheWatchPolls() {
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kBoundMs);
    while (!WatchPolls()) {
        if (Clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SourceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        type = SDL_RegisterEvents(1);
        ASSERT_NE(type, static_cast<Uint32>(-1));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // Waits for the watch's event; false if none came within the bound.
    bool Told() {
        SDL_Event event{};
        while (SDL_WaitEventTimeout(&event, kBoundMs) != 0) {
            if (event.type == type) {
                return true;
            }
        }
        return false;
    }
    int Queued() {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
    }

    Uint32 type = 0;
};

TEST_F(SourceWatchTest, TellsOfAReadyDescriptorAndOfAPassedDeadline) {
    ui::SourceWatch watch(type);
    Pipe pipe;

    // Ready before the watch begins, and ready while it waits.
    pipe.Put();
    ASSERT_TRUE(watch.Begin(pipe.Waits(), -1));
    EXPECT_TRUE(Told());
    watch.End();
    pipe.Drain();
    ASSERT_TRUE(watch.Begin(pipe.Waits(), -1));
    pipe.Put();
    EXPECT_TRUE(Told());
    watch.End();
    pipe.Drain();

    // Nothing ready: told once the deadline has passed, never before it.
    const Clock::time_point begun = Clock::now();
    ASSERT_TRUE(watch.Begin(pipe.Waits(), 50));
    EXPECT_TRUE(Told());
    EXPECT_GE(Clock::now() - begun, 50ms);
    watch.End();
    EXPECT_EQ(Queued(), 0) << "told more than once";
}

// Watches ended before the thread took them up or while it polls, with the descriptor idle or
// becoming ready just before the end: an idle one tells nothing, a ready one at most once, and
// afterwards the watch still waits for its deadline (a left-over end would stop it at once,
// without a word) and still tells of a ready descriptor.
TEST_F(SourceWatchTest, EndedWatchesTellNothingMoreAndLeaveNothingBehind) {
    ui::SourceWatch watch(type);
    Pipe pipe;
    for (int round = 0; round < 400; ++round) {
        const bool polling = round % 2 == 0;
        const bool ready = round % 4 >= 2;
        ASSERT_TRUE(watch.Begin(pipe.Waits(), -1));
        if (polling) {
            ASSERT_TRUE(UntilTheWatchPolls()) << "round " << round;
        }
        if (ready) {
            pipe.Put();
        }
        watch.End();
        pipe.Drain();
        EXPECT_LE(Queued(), ready ? 1 : 0) << "round " << round;
        SDL_FlushEvent(type);
    }

    const Clock::time_point begun = Clock::now();
    ASSERT_TRUE(watch.Begin(pipe.Waits(), 20));
    EXPECT_TRUE(Told());
    EXPECT_GE(Clock::now() - begun, 20ms);
    watch.End();

    ASSERT_TRUE(watch.Begin(pipe.Waits(), -1));
    pipe.Put();
    EXPECT_TRUE(Told());
    watch.End();
}

}  // namespace
