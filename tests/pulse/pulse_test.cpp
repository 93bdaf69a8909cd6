// The library on a real sound server: a private PulseAudio or PipeWire started by with-pulse.sh,
// its null sink recorded through the monitor. ZOQ_SONG1 and ZOQ_SONG2 name the program's first
// two songs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "audio/out/output.h"
#include "audio/fmod.h"
#include "audio/render.h"
#include "tests/audio/fixtures.h"
#include "tests/pulse/sink.h"

namespace {

using namespace std::chrono_literals;
using sink::Clock;

// Bounds for what a loaded machine may take; reaching one is a failure, not a wait.
constexpr std::chrono::milliseconds kBound = 30s;

// The switches of the thread with `id`, or -1 once it has gone.
long Switches(const std::string& id) {
    for (const sink::Thread& thread : sink::ProcessThreads()) {
        if (thread.id == id) {
            return thread.switches;
        }
    }
    return -1;
}

bool NoStreamOfOurs() {
    return sink::OurStreams().empty();
}

// Whether a thread of this process has the given name.
bool HasThread(const std::string& name) {
    for (const sink::Thread& thread : sink::ProcessThreads()) {
        if (thread.name == name) {
            return true;
        }
    }
    return false;
}

bool OneUncorkedStreamOfOurs() {
    const auto streams = sink::OurStreams();
    return streams.size() == 1 && !streams[0].corked;
}

void ControlServer(const char* command) {
    const char* ctl = std::getenv("ZOQ_PULSE_CTL");
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(std::system((std::string(ctl) + " " + command).c_str()), 0) << command;
}

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run under tests/pulse/with-pulse.sh";
        const char* path = std::getenv("ZOQ_SONG1");
        ASSERT_NE(path, nullptr) << "ZOQ_SONG1 names the song to play";
        songPath = path;
        song = fixtures::ReadBytes(songPath);
        ASSERT_FALSE(song.empty()) << songPath;
    }
    void TearDown() override {
        FSOUND_Close();
        // A test that froze the server lets it go on, whatever happened.
        if (frozen) {
            ControlServer("thaw");
        }
    }

    // The reference rendering long enough to hold `frames` frames from the song's first sound.
    std::vector<float> ReferenceFrom(std::size_t frames, std::size_t& firstSound) {
        fixtures::Reference reference(song);
        std::vector<float> out = reference.Render(static_cast<int>(frames) + 8192);
        firstSound = sink::FirstSoundFrame(out);
        return out;
    }

    // Expects `frames` recorded frames from `from` on to be the song, going on from close to
    // `songFrame` frames after its first sound, or up to `later` after that.
    void ExpectSongFromNear(const std::vector<float>& recorded, std::size_t from, std::size_t frames,
                            std::size_t songFrame, double later = 0) {
        std::size_t expectedStart = 0;
        const std::vector<float> expected = ReferenceFrom(songFrame + frames + 2 * sink::kRate, expectedStart);
        const sink::Match match = sink::MatchPieces(recorded, from, frames, expected, expectedStart + songFrame);
        ASSERT_GT(match.pieces, 0u);
        std::printf("%zu of %zu pieces found in the decoder's rendering\n", match.found, match.pieces);
        // On a busy machine the server drops what comes late, so not every piece is found; sound
        // that is not the song would match none.
        EXPECT_GE(match.found * 2, match.pieces) << "the recording is not the song";
        ASSERT_NE(match.firstAt, SIZE_MAX) << "what is heard first is not the song";
        const double offset = (static_cast<double>(match.firstAt) - static_cast<double>(expectedStart + songFrame)) / sink::kRate;
        std::printf("heard from %.3f s after where it was expected\n", offset);
        // The server may drop the first few milliseconds as the sound starts.
        EXPECT_GE(offset, -0.5);
        EXPECT_LE(offset, 0.5 + later);
    }

    std::string songPath;
    std::vector<std::uint8_t> song;
    bool frozen = false;
};

TEST_F(SoundServerTest, IdleLeavesNoStreamAndNoWakeUpsOnceTheGraceTimeHasPassed) {
    std::set<std::string> before;
    for (const sink::Thread& thread : sink::ProcessThreads()) {
        before.insert(thread.id);
    }
    const Clock::time_point start = Clock::now();
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    // The stream opened to find the device stays for the grace time, then goes.
    EXPECT_TRUE(sink::WaitFor([] { return !sink::OurStreams().empty(); }, kBound));
    ASSERT_TRUE(sink::WaitFor(NoStreamOfOurs, kBound)) << "the idle stream never went away";
    EXPECT_GE(Clock::now() - start, audio::kDeviceGraceTime);
    ASSERT_TRUE(sink::WaitFor([] { return fmod_device_is_open() == 0; }, kBound));

    // What is left of the library is one sleeping thread; the driver's threads, which it names,
    // are gone. (A sanitizer may have added a thread of its own, named like the process.)
    const std::vector<sink::Thread> threads = sink::ProcessThreads();
    const std::string mainThread = std::to_string(::getpid());
    const auto main = std::find_if(threads.begin(), threads.end(), [&](const sink::Thread& t) { return t.id == mainThread; });
    ASSERT_NE(main, threads.end());
    const std::string processName = main->name;
    std::string supervisor;
    for (const sink::Thread& thread : threads) {
        if (before.count(thread.id)) {
            continue;
        }
        if (thread.name == audio::kSupervisorName) {
            EXPECT_TRUE(supervisor.empty()) << "two supervisors";
            supervisor = thread.id;
        } else {
            EXPECT_EQ(thread.name, processName) << "a thread of the sound driver is left";
        }
    }
    ASSERT_FALSE(supervisor.empty());
    const long switches = Switches(supervisor);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Switches(supervisor), switches) << "the library's thread woke while idle";
}

TEST_F(SoundServerTest, PlayIsHeardAsSongOneAsMusicAndStopLeavesNoStreamAfterTheGrace) {
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    sink::Recorder recorder;
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    constexpr std::size_t kHeard = 3 * sink::kRate;
    ASSERT_TRUE(recorder.WaitForSound(kHeard, kBound)) << "nothing was heard";

    const auto streams = sink::OurStreams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_FALSE(streams[0].corked);
    // Our own output plays it, not SDL's.
    EXPECT_TRUE(HasThread("zoq-pulse"));
    EXPECT_FALSE(HasThread("SDLAudioP2"));
    const auto& properties = streams[0].properties;
    EXPECT_EQ(properties.at("media.role"), "music");
    EXPECT_EQ(properties.at("media.name"), audio::out::kStreamName);
    EXPECT_EQ(properties.at("application.name"), "ZOQ Sonavell #1");

    ASSERT_NE(FMUSIC_StopSong(mod), 0);
    const Clock::time_point stopped = Clock::now();
    ASSERT_TRUE(sink::WaitFor(NoStreamOfOurs, kBound)) << "the stream stayed after Stop";
    EXPECT_GE(Clock::now() - stopped, audio::kDeviceGraceTime) << "closed before the grace time";

    // The server mixes nothing else and keeps the format, so the recording is the decoder's own
    // rendering, from the song's beginning, placed wherever the server's timing put it.
    const std::vector<float> recorded = recorder.Samples();
    ExpectSongFromNear(recorded, sink::FirstSoundFrame(recorded), kHeard, 0);
}

// A stream whose requests leave the sink no latency of its own makes the server run the sink at
// its smallest latency, waking thousands of times a second while the song plays. No recording runs
// meanwhile, as one asks the sink for a small latency of its own.
TEST_F(SoundServerTest, PlayingLeavesTheSinkTensOfMillisecondsOfLatency) {
    const char* server = std::getenv("ZOQ_SOUND_SERVER");
    if (server != nullptr && std::string(server) == "pipewire") {
        // PipeWire runs its sinks at the graph's period, which `pactl list sinks` does not show.
        GTEST_SKIP() << "PipeWire shows no latency for its sink";
    }
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    ASSERT_TRUE(sink::WaitFor(OneUncorkedStreamOfOurs, kBound));
    double latency = -1;
    sink::WaitFor([&] { return (latency = sink::LatencyMs()) >= 10.0; }, kBound);
    std::printf("the sink keeps %.1f ms while the song plays\n", latency);
    EXPECT_GE(latency, 10.0);
}

TEST_F(SoundServerTest, ServerRestartWhilePlayingIsHeardAgainWhereTheSongWas) {
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    std::size_t heardBefore = 0;
    Clock::time_point killed;
    {
        sink::Recorder recorder;
        ASSERT_NE(FMUSIC_PlaySong(mod), 0);
        ASSERT_TRUE(recorder.WaitForSound(2 * sink::kRate, kBound)) << "nothing was heard";
        killed = Clock::now();
        ControlServer("restart");
        // The recording ended with the server, so it holds what was heard up to the kill, however
        // long the kill took to come.
        const std::vector<float> recorded = recorder.Samples();
        heardBefore = recorded.size() / 2 - sink::FirstSoundFrame(recorded);
    }
    const Clock::time_point back = Clock::now();
    sink::Recorder recorder;
    ASSERT_TRUE(recorder.WaitForSound(sink::kRate, kBound)) << "never heard again";
    const std::vector<float> recorded = recorder.Samples();
    const std::size_t again = sink::FirstSoundFrame(recorded);
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(recorder.TimeOf(again) - back);
    std::printf("heard again %lld ms after the server was back, %lld ms after it was killed\n",
                static_cast<long long>(delay.count()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(recorder.TimeOf(again) - killed).count()));
    EXPECT_LE(delay, 2000ms);
    EXPECT_TRUE(OneUncorkedStreamOfOurs());

    // It goes on close to where it was cut off, not from the beginning. The song may have come
    // back before the recording could (both wait for the server), and played on since.
    const double sinceKill = std::chrono::duration<double>(recorder.TimeOf(again) - killed).count();
    const char* server = std::getenv("ZOQ_SOUND_SERVER");
    if (server != nullptr && std::string(server) == "pipewire") {
        // Seen on PipeWire 0.3.65: after its PulseAudio service restarts, what the monitor
        // records of the new stream is sometimes not the stream's samples bit for bit (in about
        // half the runs), so where the song goes on cannot be read from it there.
        std::printf("PipeWire: where the song goes on is not compared\n");
    } else {
        ExpectSongFromNear(recorded, again, sink::kRate, heardBefore, sinceKill);
    }

    const Clock::time_point closing = Clock::now();
    FSOUND_Close();
    EXPECT_LT(Clock::now() - closing, 5s);
}

TEST_F(SoundServerTest, WithoutAServerAtStartThePlayFindsOne) {
    ControlServer("stop");
    EXPECT_EQ(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    ControlServer("start");
    EXPECT_TRUE(NoStreamOfOurs());

    sink::Recorder recorder;
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    ASSERT_TRUE(recorder.WaitForSound(sink::kRate / 2, kBound)) << "the Play was not heard";
    const std::vector<float> recorded = recorder.Samples();
    ExpectSongFromNear(recorded, sink::FirstSoundFrame(recorded), sink::kRate / 2, 0);
}

TEST_F(SoundServerTest, APlayThatFindsNoServerIsHeardOnceTheServerIsBack) {
    ControlServer("stop");
    EXPECT_EQ(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    // The Play found nothing; the server comes back while the song plays on unheard.
    ControlServer("start");
    sink::Recorder recorder;
    ASSERT_TRUE(recorder.WaitForSound(sink::kRate / 2, kBound)) << "the song was never heard";
    EXPECT_TRUE(OneUncorkedStreamOfOurs());
}

TEST_F(SoundServerTest, ForwardWhilePlayingIsHeardAsTheNextSongFromItsBeginning) {
    const char* second = std::getenv("ZOQ_SONG2");
    ASSERT_NE(second, nullptr) << "ZOQ_SONG2 names the second song";
    const std::vector<std::uint8_t> nextSong = fixtures::ReadBytes(second);
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* first = FMUSIC_LoadSong(songPath.c_str());
    FMUSIC_MODULE* next = FMUSIC_LoadSong(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(next, nullptr);
    {
        sink::Recorder recorder;
        ASSERT_NE(FMUSIC_PlaySong(first), 0);
        ASSERT_TRUE(recorder.WaitForSound(sink::kRate, kBound)) << "the first song was not heard";
    }
    sink::Recorder recorder;
    ASSERT_TRUE(sink::WaitFor([&] { return recorder.Samples().size() >= 2 * 4410; }, kBound));
    const Clock::time_point forward = Clock::now();
    ASSERT_NE(FMUSIC_StopSong(first), 0);
    ASSERT_NE(FMUSIC_PlaySong(next), 0);
    ASSERT_TRUE(sink::WaitFor([&] { return recorder.Samples().size() >= 2 * 3 * sink::kRate; }, kBound));
    const std::vector<float> recorded = recorder.Samples();

    // The next song's beginning is in the recording, after what was queued of the first one
    // and together with its fade; a piece from just after the fade is sought.
    fixtures::Reference reference(nextSong);
    const std::vector<float> expected = reference.Render(2 * sink::kRate);
    const std::size_t firstSound = sink::FirstSoundFrame(expected);
    ASSERT_NE(firstSound, SIZE_MAX);
    const std::size_t expectedStart = std::max<std::size_t>(firstSound, audio::kFadeFrames);
    constexpr std::size_t kPiece = 512;
    const std::size_t at = sink::Find(recorded, expected.data() + expectedStart * 2, kPiece, 1e-6f);
    ASSERT_NE(at, SIZE_MAX) << "the next song's beginning was not heard";
    std::printf("the next song was heard %lld ms after Forward\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           recorder.TimeOf(at - expectedStart) - forward)
                                           .count()));
    // Everything after it is the next song.
    const sink::Match match = sink::MatchPieces(recorded, at, sink::kRate, expected, expectedStart);
    ASSERT_GT(match.pieces, 0u);
    EXPECT_GE(match.found * 2, match.pieces);
}

TEST_F(SoundServerTest, AStoppedServerHoldsNeitherStartNorClose) {
    // A server that accepts and never answers: libpulse itself would wait half a minute.
    ControlServer("freeze");
    frozen = true;
    Clock::time_point start = Clock::now();
    FSOUND_Init(44100, 32, 0);
    const auto init = Clock::now() - start;
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    FMUSIC_PlaySong(mod);
    start = Clock::now();
    FSOUND_Close();
    const auto close = Clock::now() - start;
    std::printf("start-up took %lld ms, closing %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(init).count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(close).count()));
    // About 1 s each, by design; the bounds leave room for a loaded machine.
    EXPECT_LT(init, 10s);
    EXPECT_LT(close, 10s);
}

TEST_F(SoundServerTest, AServerStoppedWhilePlayingDoesNotHoldClose) {
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    {
        sink::Recorder recorder;
        ASSERT_NE(FMUSIC_PlaySong(mod), 0);
        ASSERT_TRUE(recorder.WaitForSound(sink::kRate / 2, kBound)) << "nothing was heard";
    }
    ControlServer("freeze");
    frozen = true;
    FMUSIC_StopSong(mod);
    const Clock::time_point start = Clock::now();
    FSOUND_Close();
    const auto close = Clock::now() - start;
    std::printf("closing took %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(close).count()));
    EXPECT_LT(close, 10s);
}

TEST_F(SoundServerTest, ADriverNamedInSdlAudioDriverIsUsedEvenWithAServer) {
    fixtures::TempDir dir;
    const std::string capture = (dir.path() / "capture.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    const bool heard = sink::WaitFor(
        [&] {
            const std::vector<float> captured = fixtures::ReadFloats(capture);
            return fixtures::FirstSound(captured) + 2 * 4410 <= captured.size();
        },
        kBound);
    const bool streamOnServer = !NoStreamOfOurs();
    FSOUND_Close();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_TRUE(heard) << "SDL's disk driver did not play";
    EXPECT_FALSE(streamOnServer) << "the sound server got a stream";
}

// SDL's own driver for the server, named by the user, is kept running between openings, as
// starting it anew at every Play raced a server dying at that moment. It must still hold no
// stream while silent, stay asleep when the server goes, and find the server again when it is back.
TEST_F(SoundServerTest, SdlsServerDriverNamedByTheUserOutlivesSilenceAndAServerRestart) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    struct Unset {
        ~Unset() { unsetenv("SDL_AUDIODRIVER"); }
    } unset;
    // Right after a test that froze the server, SDL's driver has been seen to find no server at
    // this first probe under the sanitizers; a Play tries again, and each Play below must be heard.
    FSOUND_Init(44100, 32, 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    ASSERT_NE(mod, nullptr);
    const auto playHeard = [&](const char* when) {
        sink::Recorder recorder;
        ASSERT_NE(FMUSIC_PlaySong(mod), 0);
        ASSERT_TRUE(recorder.WaitForSound(sink::kRate / 2, kBound)) << "nothing heard " << when;
        EXPECT_FALSE(HasThread("zoq-pulse")) << "our own output played it, not SDL's";
        ASSERT_NE(FMUSIC_StopSong(mod), 0);
        ASSERT_TRUE(sink::WaitFor(NoStreamOfOurs, kBound)) << "the stream stayed after Stop " << when;
        ASSERT_TRUE(sink::WaitFor([] { return fmod_device_is_open() == 0; }, kBound));
    };
    playHeard("at the first Play");
    playHeard("at a Play after silence");

    ControlServer("restart");
    std::this_thread::sleep_for(1s);
    timespec before{};
    timespec after{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    std::this_thread::sleep_for(1s);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double busy = static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    EXPECT_LT(busy, 0.5) << "the process spun after the server restarted: " << busy << " s of processor time in 1 s";
    playHeard("once the server was back");

    const Clock::time_point closing = Clock::now();
    FSOUND_Close();
    EXPECT_LT(Clock::now() - closing, 5s);
}

}  // namespace
