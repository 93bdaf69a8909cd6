// The library with a real device thread: the file output (named in ZOQ_SOUND_OUTPUT) stands in for
// a sound card and writes what the device receives to a WAV file; the table of outputs, which
// picks the named one whatever else is there; and named outputs that cannot work.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>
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

    // The recording goes on in the same file at each opening.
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

struct FailingCase {
    const char* name;
    // What ZOQ_SOUND_OUTPUT says ("FILE" stands for the test's file; empty: unset), and
    // SDL_AUDIODRIVER (empty: unset).
    const char* named;
    const char* driver;
    // Where the file is: in the test's folder under a limit of file size, on a small file system
    // of its own that fills up, or as named.
    enum { AsNamed, SizeLimit, FullFileSystem } where;
    // What stderr says, once.
    const char* said;
};

void PrintTo(const FailingCase& row, std::ostream* out) { *out << row.name; }

class FailingOutputTest : public DeviceTest, public ::testing::WithParamInterface<FailingCase> {
protected:
    void TearDown() override {
        DeviceTest::TearDown();
        if (!mounted.empty()) {
            std::system(("umount " + mounted).c_str());
        }
        if (limited) {
            setrlimit(RLIMIT_FSIZE, &unlimited);
            sigaction(SIGXFSZ, &before, nullptr);
        }
        unsetenv("XDG_RUNTIME_DIR");
        if (!runtimeDir.empty()) {
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        }
    }

    // The recording is kept to the 2 MiB its file may take: 3 s of the silence after the
    // start-up's opening, then the song.
    static constexpr rlim_t kRoom = 2 << 20;
    std::string mounted;
    bool limited = false;
    rlimit unlimited{};
    struct sigaction before {};
    std::string runtimeDir;
};

// A named output that cannot work, or that stops working, is said once with the reason; the songs
// then leave the mix, so that none is reported playing while nothing can hear it, the library's
// descriptor tells of it, and a file keeps what it recorded. A later Play tries again, quietly.
TEST_P(FailingOutputTest, IsSaidOnceAndTheSongDoesNotPlayOnUnheard) {
    const FailingCase& row = GetParam();
    const auto song = fixtures::TinyModule(7);
    const std::string path = dir.Write("song.xm", song);
    if (row.where == FailingCase::FullFileSystem) {
        const std::filesystem::path small = dir.path() / "small";
        std::filesystem::create_directory(small);
        if (std::system(("mount -t tmpfs -o size=" + std::to_string(kRoom) + " zoq-test " + small.string() +
                         " 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "no file system of its own can be mounted here";
        }
        mounted = small.string();
        capture = (small / "capture.wav").string();
    }
    if (row.where == FailingCase::SizeLimit) {
        // Past the limit a write fails instead of ending the process.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        rlimit small = unlimited;
        small.rlim_cur = kRoom;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        limited = true;
    }
    std::string named = row.named;
    if (const auto at = named.find("FILE"); at != std::string::npos) {
        named.replace(at, 4, capture);
    }
    if (named.empty()) {
        unsetenv("ZOQ_SOUND_OUTPUT");
    } else {
        setenv("ZOQ_SOUND_OUTPUT", named.c_str(), 1);
    }
    if (*row.driver != '\0') {
        setenv("SDL_AUDIODRIVER", row.driver, 1);
        // No sound server of any kind: an empty runtime folder of its own.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            runtimeDir = runtime;
        }
        const std::filesystem::path runtime = dir.path() / "runtime";
        std::filesystem::create_directory(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    const int stops = FMUSIC_GetStopDescriptor();
    ASSERT_GE(stops, 0);
    std::uint64_t count = 0;
    while (read(stops, &count, sizeof count) > 0) {
    }

    testing::internal::CaptureStderr();
    FSOUND_Init(44100, 32, 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    const bool stopped = WaitFor([&] { return FMUSIC_IsPlaying(mod) == 0; });
    pollfd told{stops, POLLIN, 0};
    const int stopTold = poll(&told, 1, 0);
    const std::vector<float> recorded = Captured(capture);
    // Tried again: as before, and nothing more is said.
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    const bool stoppedAgain = WaitFor([&] { return FMUSIC_IsPlaying(mod) == 0; });
    FSOUND_Close();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(stopped) << "the song is reported playing, unheard";
    EXPECT_TRUE(stoppedAgain) << "the song is reported playing, unheard, after a second Play";
    EXPECT_EQ(stopTold, 1) << "the stop descriptor did not tell";
    std::size_t lines = 0;
    for (std::size_t at = said.find(row.said); at != std::string::npos; at = said.find(row.said, at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (row.where == FailingCase::AsNamed) {
        return;
    }
    // The file keeps what it recorded, whole buffers up to where there was no room, the song among
    // them from its beginning, and its lengths filled in.
    const std::optional<Wav> wav = ReadWav(capture);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->dataBytes, wav->fileBytes - kWavHeaderBytes);
    EXPECT_GE(wav->samples.size(), recorded.size());
    EXPECT_GE(wav->fileBytes, kRoom - 512 * 2 * sizeof(float) - 4096);
    ASSERT_TRUE(HeardEnough(wav->samples)) << "the song is not in the file";
    ExpectSongFromItsBeginning(wav->samples, song);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingOutputTest,
    ::testing::Values(
        FailingCase{"FileOnDevFull", "file:/dev/full", "", FailingCase::AsNamed,
                    "cannot write the sound output file /dev/full (No space left on device)"},
        FailingCase{"FileInAMissingFolder", "file:/nonexistent/dir/x.wav", "", FailingCase::AsNamed,
                    "cannot open the sound output file /nonexistent/dir/x.wav (No such file or directory)"},
        FailingCase{"FileThatReachesTheSizeLimit", "file:FILE", "", FailingCase::SizeLimit,
                    "has no room left (File too large): it keeps the "},
        FailingCase{"FileOnAFullFileSystem", "file:FILE", "", FailingCase::FullFileSystem,
                    "has no room left (No space left on device): it keeps the "},
        FailingCase{"SdlDriverThatDoesNotExist", "", "garbage", FailingCase::AsNamed,
                    "SDL_AUDIODRIVER names no audio driver SDL has (garbage; SDL has "},
        FailingCase{"PipeWireNamedWithoutAServer", "", "pipewire", FailingCase::AsNamed,
                    "SDL's audio driver pipewire (named in SDL_AUDIODRIVER) does not play: "}),
    [](const ::testing::TestParamInfo<FailingCase>& info) { return info.param.name; });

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
