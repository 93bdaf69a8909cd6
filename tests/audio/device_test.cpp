// The library with a real device thread: SDL's disk driver stands in for a sound card and
// writes what the device receives to a file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "audio/fmod.h"
#include "audio/render.h"
#include "tests/audio/fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits for pred to hold, for at most a bound that only a stuck library reaches.
template <typename Pred>
bool WaitFor(Pred pred) {
    const Clock::time_point giveUp = Clock::now() + 30s;
    while (!pred()) {
        if (Clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether the capture holds as much of the song as ExpectSongFromItsBeginning compares.
bool HeardEnough(const std::vector<float>& captured) {
    return fixtures::FirstSound(captured) + 8000 * 2 <= captured.size();
}

// Compares the capture from its first sound with the song from its beginning, sample for sample.
void ExpectSongFromItsBeginning(const std::vector<float>& captured, const std::vector<std::uint8_t>& song) {
    const std::vector<float> expected = fixtures::Reference(song).Render(44100);
    // The song starts at a device buffer boundary after some silence; line the two up by their
    // first sound.
    const std::size_t start = fixtures::FirstSound(captured), expectedStart = fixtures::FirstSound(expected);
    ASSERT_LT(start, captured.size()) << "nothing was heard";
    ASSERT_GE(start, expectedStart);
    const std::size_t compared = std::min<std::size_t>(captured.size() - start, 8000 * 2);
    ASSERT_GE(compared, 4000u * 2);
    for (std::size_t i = 0; i < compared; ++i) {
        ASSERT_EQ(captured[start + i], expected[expectedStart + i]) << "sample " << i;
    }
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = (dir.path() / "capture.raw").string();
        // No sound server answers, and the driver named: SDL's output plays.
        setenv("PULSE_SERVER", "unix:/nonexistent/zoq-no-server", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }

    fixtures::TempDir dir;
    std::string capture;
};

TEST_F(DeviceTest, DeviceReceivesTheSongSampleForSample) {
    const auto song = fixtures::TinyModule(3);
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(dir.Write("song.xm", song).c_str());
    ASSERT_NE(mod, nullptr);
    SDL_Delay(50);
    FMUSIC_PlaySong(mod);
    ASSERT_TRUE(WaitFor([&] { return HeardEnough(fixtures::ReadFloats(capture)); })) << "the song was not heard";
    FSOUND_Close();

    ExpectSongFromItsBeginning(fixtures::ReadFloats(capture), song);
}

TEST_F(DeviceTest, IdleDeviceClosesAfterTheGraceTimeAndPlayOpensItAgain) {
    const auto song = fixtures::TinyModule(6);
    const Clock::time_point start = Clock::now();
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(dir.Write("song.xm", song).c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_TRUE(WaitFor([] { return fmod_device_is_open() == 0; })) << "the idle device stayed open";
    EXPECT_GE(Clock::now() - start, audio::kDeviceGraceTime);

    // The driver starts its file afresh with each opening.
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    ASSERT_TRUE(WaitFor([&] { return HeardEnough(fixtures::ReadFloats(capture)); })) << "the song was not heard";
    EXPECT_NE(fmod_device_is_open(), 0);

    // Stopped, it keeps the device for the grace time, then lets it go.
    ASSERT_NE(FMUSIC_StopSong(mod), 0);
    const Clock::time_point stopped = Clock::now();
    ASSERT_TRUE(WaitFor([] { return fmod_device_is_open() == 0; })) << "the device stayed open after Stop";
    EXPECT_GE(Clock::now() - stopped, audio::kDeviceGraceTime);
    const std::vector<float> captured = fixtures::ReadFloats(capture);
    FSOUND_Close();
    ExpectSongFromItsBeginning(captured, song);
}

// Commands racing the device thread; run under ThreadSanitizer this shows any unguarded sharing.
TEST_F(DeviceTest, CommandsWhileTheDeviceRendersAreSafe) {
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* a = FMUSIC_LoadSong(dir.Write("a.xm", fixtures::TinyModule(4)).c_str());
    FMUSIC_MODULE* b = FMUSIC_LoadSong(dir.Write("b.xm", fixtures::TinyModule(5)).c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 200; ++i) {
        FMUSIC_MODULE* now = i % 2 ? a : b;
        FMUSIC_StopSong(i % 2 ? b : a);
        FMUSIC_PlaySong(now);
        if (i % 50 == 49) {
            FMUSIC_FreeSong(now);
            FMUSIC_MODULE* again = FMUSIC_LoadSong((dir.path() / (i % 2 ? "a.xm" : "b.xm")).c_str());
            ASSERT_NE(again, nullptr);
            (i % 2 ? a : b) = again;
        }
        SDL_Delay(1);
    }
    FMUSIC_FreeSong(a);  // frees a playing song
    FMUSIC_FreeSong(b);
    FSOUND_Close();
    EXPECT_FALSE(fixtures::ReadFloats(capture).empty());
}

}  // namespace
