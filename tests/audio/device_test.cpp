// The library with a real device thread: SDL's disk driver stands in for a sound card and
// writes what the device receives to a file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "audio/fmod.h"
#include "tests/audio/fixtures.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = (dir.path() / "capture.raw").string();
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
    SDL_Delay(400);
    FSOUND_Close();

    const std::vector<float> captured = fixtures::ReadFloats(capture);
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
