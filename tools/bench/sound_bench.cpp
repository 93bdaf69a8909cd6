// sound_bench [SONG]: what the playback library costs on a real sound server. Runs itself under
// tests/pulse/with-pulse.sh (a private PulseAudio with a null sink) and prints, for 10 s each:
// idle once the device has closed (CPU and wake-ups), one song playing (CPU) beside libopenmpt
// rendering the same 10 s alone, and the time from Play to the first sound at the sink with the
// device open and with it closed. SONG defaults to the program's first song in the build.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "audio/fmod.h"
#include "audio/render.h"
#include "tests/audio/fixtures.h"
#include "tests/pulse/sink.h"

namespace {

using namespace std::chrono_literals;
using sink::Clock;

constexpr auto kSpan = 10s;

double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every thread of this process but the calling one.
std::vector<sink::Thread> OtherThreads() {
    std::vector<sink::Thread> threads = sink::ProcessThreads();
    const std::string self = std::to_string(gettid());
    std::erase_if(threads, [&](const sink::Thread& t) { return t.id == self; });
    return threads;
}

void PrintWakeUps(const std::vector<sink::Thread>& before, const std::vector<sink::Thread>& after) {
    for (const sink::Thread& a : after) {
        long then = 0;
        for (const sink::Thread& b : before) {
            if (b.id == a.id) {
                then = b.switches;
            }
        }
        std::printf("  wake-ups of thread %s (%s): %ld\n", a.name.c_str(), a.id.c_str(), a.switches - then);
    }
}

// Milliseconds from a Play to the first sound the sink's monitor records.
double PlayToSound(FMUSIC_MODULE* mod) {
    sink::Recorder recorder;
    // Some silence first, so the recording runs before the Play.
    if (!sink::WaitFor([&] { return recorder.Samples().size() >= 2 * 4410; }, 30s)) {
        return -1;
    }
    const Clock::time_point play = Clock::now();
    FMUSIC_PlaySong(mod);
    if (!recorder.WaitForSound(64, 30s)) {
        return -1;
    }
    const std::size_t first = sink::FirstSoundFrame(recorder.Samples());
    return std::chrono::duration<double, std::milli>(recorder.TimeOf(first) - play).count();
}

void PrintSpread(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f, %zu runs)\n", what, ms[ms.size() / 2], ms.front(), ms.back(),
                ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("ZOQ_PULSE_SINK") == nullptr) {
        // Not yet on the private server: start it, and this program again under it.
        std::vector<char*> args = {const_cast<char*>(ZOQ_WITH_PULSE), argv[0]};
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execv(ZOQ_WITH_PULSE, args.data());
        std::perror("sound_bench: cannot start " ZOQ_WITH_PULSE);
        return 1;
    }
    const std::string songPath = argc > 1 ? argv[1] : ZOQ_SONG1;
    const std::vector<std::uint8_t> song = fixtures::ReadBytes(songPath);
    if (song.empty()) {
        std::fprintf(stderr, "sound_bench: cannot read %s\n", songPath.c_str());
        return 1;
    }
    std::printf("song %s, device buffer %d frames (%.1f ms)\n", songPath.c_str(), audio::kDeviceFrames,
                audio::kDeviceFrames * 1000.0 / 44100);

    if (FSOUND_Init(44100, 32, 0) == 0) {
        std::fprintf(stderr, "sound_bench: no sound device\n");
        return 1;
    }
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    if (mod == nullptr) {
        std::fprintf(stderr, "sound_bench: %s is not a module\n", songPath.c_str());
        return 1;
    }

    // Idle, once the grace time after start-up has passed.
    sink::WaitFor([] { return fmod_device_is_open() == 0; }, 60s);
    const auto switchesBefore = OtherThreads();
    double cpu = CpuMs(RUSAGE_SELF);
    std::this_thread::sleep_for(kSpan);
    cpu = CpuMs(RUSAGE_SELF) - cpu;
    const auto switchesAfter = OtherThreads();
    std::printf("idle 10 s: %.1f ms CPU (whole process, this thread's one sleep included)\n", cpu);
    PrintWakeUps(switchesBefore, switchesAfter);

    // Playing one song.
    FMUSIC_PlaySong(mod);
    sink::WaitFor([] { return fmod_device_is_open() != 0; }, 30s);
    const auto playingBefore = OtherThreads();
    cpu = CpuMs(RUSAGE_SELF);
    std::this_thread::sleep_for(kSpan);
    const double playing = CpuMs(RUSAGE_SELF) - cpu;
    const auto playingAfter = OtherThreads();
    FMUSIC_StopSong(mod);
    std::printf("playing 10 s: %.1f ms CPU (whole process)\n", playing);
    PrintWakeUps(playingBefore, playingAfter);

    // libopenmpt alone: in this process, in the blocks the library reads, and openmpt123.
    {
        std::ostringstream log;
        openmpt::module module(song, log);
        module.set_repeat_count(-1);
        std::vector<float> block(audio::kDecodeBlockFrames * 2);
        const double start = ThreadCpuMs();
        for (int done = 0; done < 10 * 44100; done += audio::kDecodeBlockFrames) {
            module.read_interleaved_stereo(44100, audio::kDecodeBlockFrames, block.data());
        }
        const double own = ThreadCpuMs() - start;
        std::printf("libopenmpt rendering the same 10 s in this process: %.1f ms CPU (playing is %.2fx)\n", own,
                    playing / own);
    }
    {
        fixtures::TempDir dir;
        const std::string copy = dir.Write("song.xm", song);
        const std::string command = "openmpt123 --quiet --render --force --end-time 10 --samplerate 44100 --channels 2 "
                                    "--float '" + copy + "' >/dev/null 2>&1";
        const double before = CpuMs(RUSAGE_CHILDREN);
        const int status = std::system(command.c_str());
        const double rendered = CpuMs(RUSAGE_CHILDREN) - before;
        if (status == 0) {
            std::printf("openmpt123 --render of the same 10 s: %.1f ms CPU (playing is %.2fx)\n", rendered,
                        playing / rendered);
        } else {
            std::printf("openmpt123 --render failed (status %d)\n", status);
        }
    }

    // Play to first sound: the device still open from the last Stop, and closed after the grace.
    std::vector<double> open, closed;
    for (int run = 0; run < 5; ++run) {
        FMUSIC_StopSong(mod);
        std::this_thread::sleep_for(200ms);
        open.push_back(PlayToSound(mod));
    }
    for (int run = 0; run < 3; ++run) {
        FMUSIC_StopSong(mod);
        sink::WaitFor([] { return fmod_device_is_open() == 0; }, 60s);
        closed.push_back(PlayToSound(mod));
    }
    PrintSpread("Play to first sound at the sink, device open", open);
    PrintSpread("Play to first sound at the sink, device closed", closed);
    std::printf("(times are when the sink's monitor recording reached this process)\n");
    FSOUND_Close();
    return 0;
}
