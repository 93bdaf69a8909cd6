// The library with a real device thread: the file output (named in ZOQ_SOUND_OUTPUT) stands in for
// a sound card and writes what the device receives to a WAV file; and the table of outputs, which
// picks the named one whatever else is there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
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

constexpr std::size_t kWavHeaderBytes = 44;

// A WAV file as the file output writes it: its header's fields and its samples.
struct Wav {
    std::size_t fileBytes = 0;
    std::uint32_t riffBytes = 0, dataBytes = 0, rate = 0;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::vector<float> samples;
};

// The file at `path`, or nothing while it has no whole header.
std::optional<Wav> ReadWav(const std::string& path) {
    const std::vector<std::uint8_t> bytes = fixtures::ReadBytes(path);
    if (bytes.size() < kWavHeaderBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 || std::memcmp(bytes.data() + 36, "data", 4) != 0) {
        return std::nullopt;
    }
    Wav wav;
    wav.fileBytes = bytes.size();
    std::memcpy(&wav.riffBytes, bytes.data() + 4, 4);
    std::memcpy(&wav.format, bytes.data() + 20, 2);
    std::memcpy(&wav.channels, bytes.data() + 22, 2);
    std::memcpy(&wav.rate, bytes.data() + 24, 4);
    std::memcpy(&wav.bits, bytes.data() + 34, 2);
    std::memcpy(&wav.dataBytes, bytes.data() + 40, 4);
    wav.samples.resize((bytes.size() - kWavHeaderBytes) / sizeof(float));
    if (!wav.samples.empty()) {
        std::memcpy(wav.samples.data(), bytes.data() + kWavHeaderBytes, wav.samples.size() * sizeof(float));
    }
    return wav;
}

std::vector<float> Captured(const std::string& path) {
    std::optional<Wav> wav = ReadWav(path);
    return wav ? std::move(wav->samples) : std::vector<float>();
}

// Whether the capture holds as much of the song as ExpectSongFrom compares.
bool HeardEnough(const std::vector<float>& captured) {
    return fixtures::FirstSound(captured) + 8000 * 2 <= captured.size();
}

// Compares `captured` from `start` with the song from `songSample` samples after its first sound,
// sample for sample.
void ExpectSongFrom(const std::vector<float>& captured, std::size_t start, const std::vector<std::uint8_t>& song,
                    std::size_t songSample = 0) {
    const std::vector<float> expected = fixtures::Reference(song).Render(static_cast<int>(44100 + songSample / 2));
    const std::size_t expectedStart = fixtures::FirstSound(expected) + songSample;
    ASSERT_LT(start, captured.size()) << "nothing was heard";
    const std::size_t compared = std::min<std::size_t>(captured.size() - start, 8000 * 2);
    ASSERT_GE(compared, 4000u * 2);
    ASSERT_LE(expectedStart + compared, expected.size());
    for (std::size_t i = 0; i < compared; ++i) {
        ASSERT_EQ(captured[start + i], expected[expectedStart + i]) << "sample " << i;
    }
}

// Compares the capture from its first sound with the song from its beginning.
void ExpectSongFromItsBeginning(const std::vector<float>& captured, const std::vector<std::uint8_t>& song) {
    // The song starts at a device buffer boundary after some silence; the two are lined up by
    // their first sound.
    const std::size_t start = fixtures::FirstSound(captured);
    ASSERT_GE(start, fixtures::FirstSound(fixtures::Reference(song).Render(44100)));
    ExpectSongFrom(captured, start, song);
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = (dir.path() / "capture.wav").string();
        // No sound server answers, and whatever else is there, the output named plays.
        setenv("PULSE_SERVER", "unix:/nonexistent/zoq-no-server", 1);
        setenv("ZOQ_SOUND_OUTPUT", ("file:" + capture).c_str(), 1);
    }
    void TearDown() override {
        FSOUND_Close();
        unsetenv("ZOQ_SOUND_OUTPUT");
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    fixtures::TempDir dir;
    std::string capture;
};

TEST_F(DeviceTest, DeviceReceivesTheSongSampleForSampleInAWavFileCompletedAtTheClosing) {
    const auto song = fixtures::TinyModule(3);
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(dir.Write("song.xm", song).c_str());
    ASSERT_NE(mod, nullptr);
    FMUSIC_PlaySong(mod);
    ASSERT_TRUE(WaitFor([&] { return HeardEnough(Captured(capture)); })) << "the song was not heard";
    FSOUND_Close();

    const std::optional<Wav> wav = ReadWav(capture);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format, 3) << "32-bit float";
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->rate, 44100u);
    EXPECT_EQ(wav->bits, 32);
    EXPECT_EQ(wav->dataBytes, wav->fileBytes - kWavHeaderBytes);
    EXPECT_EQ(wav->riffBytes, wav->fileBytes - 8);
    ExpectSongFromItsBeginning(wav->samples, song);
}

TEST_F(DeviceTest, IdleDeviceClosesAfterTheGraceTimeAndPlayOpensItAgain) {
    const auto song = fixtures::TinyModule(6);
    const Clock::time_point start = Clock::now();
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(dir.Write("song.xm", song).c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_TRUE(WaitFor([] { return fmod_device_is_open() == 0; })) << "the idle device stayed open";
    EXPECT_GE(Clock::now() - start, audio::kDeviceGraceTime);

    // The output starts its file afresh with each opening.
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    ASSERT_TRUE(WaitFor([&] { return HeardEnough(Captured(capture)); })) << "the song was not heard";
    EXPECT_NE(fmod_device_is_open(), 0);

    // Stopped, it keeps the device for the grace time, then lets it go.
    ASSERT_NE(FMUSIC_StopSong(mod), 0);
    const Clock::time_point stopped = Clock::now();
    ASSERT_TRUE(WaitFor([] { return fmod_device_is_open() == 0; })) << "the device stayed open after Stop";
    EXPECT_GE(Clock::now() - stopped, audio::kDeviceGraceTime);
    const std::vector<float> captured = Captured(capture);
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
        std::this_thread::sleep_for(1ms);
    }
    FMUSIC_FreeSong(a);  // frees a playing song
    FMUSIC_FreeSong(b);
    FSOUND_Close();
    EXPECT_FALSE(Captured(capture).empty());
}

// A file that can no longer be written on is a lost device: the output says so, the supervisor
// opens the file afresh, and the song goes on there where it was cut off, not a frame skipped.
TEST_F(DeviceTest, AFileThatCannotBeWrittenIsALostDeviceAndTheSongGoesOnWhereItWas) {
    constexpr rlim_t kLimit = 1 << 20;
    const auto song = fixtures::TinyModule(7);
    // Past the limit a write fails instead of ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = kLimit;
    struct Restore {
        const rlimit& limit;
        const struct sigaction& action;
        ~Restore() {
            setrlimit(RLIMIT_FSIZE, &limit);
            sigaction(SIGXFSZ, &action, nullptr);
        }
    } restore{unlimited, before};
    const std::string path = dir.Write("song.xm", song);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    std::vector<float> first;
    ASSERT_TRUE(WaitFor([&] {
        first = Captured(capture);
        return HeardEnough(first);
    })) << "the song was not heard";
    // The second file: once a read finds the file shorter than before, it has been opened
    // afresh (that read may have been cut short by it), and any read after that sees the new one.
    std::size_t longest = first.size();
    bool truncated = false;
    std::vector<float> second;
    ASSERT_TRUE(WaitFor([&] {
        second = Captured(capture);
        if (!truncated) {
            truncated = second.size() < longest;
            longest = std::max(longest, second.size());
            return false;
        }
        return second.size() >= 8000 * 2;
    })) << "the file was not opened afresh";
    setrlimit(RLIMIT_FSIZE, &unlimited);

    // The first file held whole buffers up to the limit, and part of the one that failed, which
    // is played again at the start of the second. Each later file, on a machine too busy to see
    // the second one, goes on from where the one before it stopped, as many buffers further on.
    const std::size_t fileSamples = (kLimit - kWavHeaderBytes) / (512 * 2 * sizeof(float)) * 512 * 2;
    const std::size_t songSample = fileSamples - fixtures::FirstSound(first);
    const std::vector<float> expected = fixtures::Reference(song).Render(static_cast<int>(44100 + 4 * fileSamples / 2));
    const std::size_t expectedStart = fixtures::FirstSound(expected);
    std::size_t file = 0;
    while (file < 3 && !std::equal(second.begin(), second.begin() + 1024,
                                   expected.begin() + static_cast<std::ptrdiff_t>(expectedStart + songSample + file * fileSamples))) {
        ++file;
    }
    ExpectSongFrom(second, 0, song, songSample + file * fileSamples);
}

struct ChoiceCase {
    const char* name;
    // What ZOQ_SOUND_OUTPUT says; "FILE" stands for the test's file.
    const char* named;
    // Where the song is heard: "file", "sdl" (SDL's disk driver, named in SDL_AUDIODRIVER) or
    // "null" (nowhere, at a sound card's pace).
    const char* heard;
    // Whether the library says on stderr that ZOQ_SOUND_OUTPUT names nothing it knows.
    bool complaint;
};

class BackendChoiceTest : public DeviceTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The output named is used even where SDL_AUDIODRIVER names one of SDL's drivers; a name the
// table does not hold is said so, and the output is then chosen as without one.
TEST_P(BackendChoiceTest, TheNamedOutputPlaysWhateverElseIsThere) {
    const ChoiceCase& row = GetParam();
    const std::string disk = (dir.path() / "disk.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
    std::string named = row.named;
    if (const auto at = named.find("FILE"); at != std::string::npos) {
        named.replace(at, 4, capture);
    }
    setenv("ZOQ_SOUND_OUTPUT", named.c_str(), 1);
    const auto song = fixtures::TinyModule(2);
    const std::string path = dir.Write("song.xm", song);

    testing::internal::CaptureStderr();
    const int opened = FSOUND_Init(44100, 32, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(opened, 0);
    EXPECT_EQ(said.find("ZOQ_SOUND_OUTPUT") != std::string::npos, row.complaint) << said;
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(mod, nullptr);
    const Clock::time_point played = Clock::now();
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);

    const std::string heard = row.heard;
    if (heard == "null") {
        // Nothing is written anywhere, and the song is taken at about the pace it plays: never
        // ahead of the time since the Play by more than the decoder reads ahead.
        ASSERT_TRUE(WaitFor([&] { return FMUSIC_GetTime(mod) >= 1000; })) << "the song does not go on";
        const auto position = std::chrono::milliseconds(FMUSIC_GetTime(mod));
        EXPECT_LE(position, Clock::now() - played + 200ms);
        FSOUND_Close();
        EXPECT_FALSE(std::filesystem::exists(capture));
        EXPECT_FALSE(std::filesystem::exists(disk));
        return;
    }
    const bool inFile = heard == "file";
    ASSERT_TRUE(WaitFor([&] { return HeardEnough(inFile ? Captured(capture) : fixtures::ReadFloats(disk)); }))
        << "the song was not heard on " << heard;
    FSOUND_Close();
    EXPECT_FALSE(std::filesystem::exists(inFile ? disk : capture)) << "another output was opened";
    ExpectSongFromItsBeginning(inFile ? Captured(capture) : fixtures::ReadFloats(disk), song);
}

INSTANTIATE_TEST_SUITE_P(Table, BackendChoiceTest,
                         ::testing::Values(ChoiceCase{"FileOverSdlsDriver", "file:FILE", "file", false},
                                           ChoiceCase{"NullOverSdlsDriver", "null", "null", false},
                                           ChoiceCase{"UnknownName", "speaker", "sdl", true},
                                           ChoiceCase{"FileWithoutAPath", "file", "sdl", true}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
