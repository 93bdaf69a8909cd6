// sound_bench [SONG [NEXT]]: what the playback library costs on a real sound server, beside two
// console players on the same server. Runs itself twice, under tests/pulse/with-pulse.sh: on a
// private PulseAudio and on a private PipeWire with its PulseAudio service, each with a null sink.
// On each it prints, for 10 s each: idle once the device has closed, one song playing (CPU of
// the whole process and context switches of all its threads) beside `openmpt123 --batch --driver
// pulseaudio` and `xmp -d pulseaudio` playing the same song live, each with what the sound server's
// processes did meanwhile and the sink's latency, then the time from Play to the first sound at the
// sink (device open and silent, after a Stop) and from Forward to the next song. SONG and NEXT default to the program's first two songs in the build.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// CPU time (ms) and context switches of all threads of a process, from /proc.
struct Cost {
    double cpuMs = 0;
    long switches = 0;
};

Cost CostOf(pid_t pid) {
    Cost cost;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) {
                cost.cpuMs += std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
            }
        }
    }
    std::string out = sink::Run("cat " + base + "/task/*/status 2>/dev/null | grep ctxt_switches");
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        cost.switches += std::stol(line.substr(line.find(':') + 1));
    }
    return cost;
}

// This process, less the calling thread (the benchmark's own, which only sleeps and reads).
Cost OwnCost() {
    Cost cost;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    const std::string self = std::to_string(gettid());
    for (const sink::Thread& t : sink::ProcessThreads()) {
        if (t.id != self) {
            cost.switches += t.switches;
        }
    }
    return cost;
}

void PrintCost(const char* what, const Cost& before, const Cost& after) {
    const double seconds = std::chrono::duration<double>(kSpan).count();
    std::printf("  %-44s %7.1f ms CPU, %6ld wake-ups (%.0f a second)\n", what, after.cpuMs - before.cpuMs,
                after.switches - before.switches, (after.switches - before.switches) / seconds);
}

// The sound server's processes (PulseAudio's; or PipeWire's and its PulseAudio service's), as
// with-pulse.sh names them.
std::vector<std::string> ServerPids() {
    std::vector<std::string> pids;
    std::istringstream lines(sink::Run(std::string(std::getenv("ZOQ_PULSE_CTL")) + " pids"));
    std::string name, pid;
    while (lines >> name >> pid) {
        pids.push_back(pid);
    }
    return pids;
}

// Processor time and context switches of every thread of the sound server.
Cost ServerCost() {
    Cost cost;
    for (const std::string& pid : ServerPids()) {
        for (const sink::Thread& t : sink::ProcessThreads(pid)) {
            cost.cpuMs += t.cpuMs;
            cost.switches += t.switches;
        }
    }
    return cost;
}

// What the server did while a player played (from `before` to `after`), the sink's latency
// (read just after, the player still playing: pactl is work for the server too), and the player
// and server together.
void PrintServer(const Cost& player, const Cost& before, const Cost& after) {
    const double seconds = std::chrono::duration<double>(kSpan).count();
    const double sinkMs = sink::LatencyMs();
    char latency[64] = "not shown";
    if (sinkMs > 0) {
        std::snprintf(latency, sizeof latency, "%.1f ms", sinkMs);
    }
    std::printf("    %-42s %7.1f ms CPU, %6ld wake-ups (%.0f a second); sink latency %s\n", "the server meanwhile",
                after.cpuMs - before.cpuMs, after.switches - before.switches, (after.switches - before.switches) / seconds, latency);
    std::printf("    %-42s %7.1f ms CPU, %6ld wake-ups (%.0f a second)\n", "player + server", player.cpuMs + after.cpuMs - before.cpuMs,
                player.switches + after.switches - before.switches,
                (player.switches + after.switches - before.switches) / seconds);
}

// A peer playing `file` live: its cost over kSpan, from 1 s after its start.
void Peer(const char* what, std::vector<std::string> args) {
    std::fflush(stdout);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "r", stdin);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    std::this_thread::sleep_for(1s);
    const Cost before = CostOf(pid);
    const Cost serverBefore = ServerCost();
    std::this_thread::sleep_for(kSpan);
    const Cost after = CostOf(pid);
    const Cost serverAfter = ServerCost();
    if (after.switches == 0) {
        std::printf("  %-44s did not run\n", what);
    } else {
        PrintCost(what, before, after);
        PrintServer({after.cpuMs - before.cpuMs, after.switches - before.switches}, serverBefore, serverAfter);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

double Median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void PrintSpread(const char* what, std::vector<double> ms) {
    std::erase_if(ms, [](double v) { return v < -1e6; });
    if (ms.empty()) {
        std::printf("  %s: no measurement\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s median %.1f ms (min %.1f, max %.1f, %zu runs)\n", what, Median(ms), ms.front(), ms.back(), ms.size());
}

// Milliseconds from a Play to the first sound the sink's monitor records.
double PlayToSound(FMUSIC_MODULE* mod) {
    sink::Recorder recorder;
    // Some silence first, so the recording runs before the Play.
    if (!sink::WaitFor([&] { return recorder.Samples().size() >= 2 * 4410; }, 30s)) {
        return -1e9;
    }
    const Clock::time_point play = Clock::now();
    FMUSIC_PlaySong(mod);
    if (!recorder.WaitForSound(64, 30s)) {
        return -1e9;
    }
    const std::size_t first = sink::FirstSoundFrame(recorder.Samples());
    return std::chrono::duration<double, std::milli>(recorder.TimeOf(first) - play).count();
}

// How a change sounded where it reached the sink's monitor.
enum class Seam { Clean, Cut, Unknown };

// Whether the recording around `changeAt`, where the next song starts, is what a clean change
// gives: the first song going on unbroken, then fading out over the fade under the next song.
// A rewrite that reached the server after it had taken that stretch cuts into the first song
// or its fade instead, which clicks. Unknown when the recording has a gap of its own there.
Seam SeamAt(const std::vector<float>& recorded, std::size_t changeAt, const std::vector<float>& fromReference,
            const std::vector<float>& toReference) {
    constexpr std::size_t kPiece = 512;
    constexpr std::size_t kBefore = 4096;
    constexpr float kExact = 1e-6f;
    constexpr float kTolerance = 1e-5f;
    constexpr float kAudible = 1e-3f;
    if (changeAt < kBefore + kPiece || (changeAt + audio::kFadeFrames + 64) * 2 > recorded.size()) {
        return Seam::Unknown;
    }
    const std::size_t w0 = changeAt - kBefore - kPiece;
    const std::size_t end = changeAt + audio::kFadeFrames + 64;
    if ((end - changeAt) * 2 > toReference.size()) {
        return Seam::Unknown;
    }
    // The first song is found in its reference by the last piece before the change that has
    // sound in it: a rest of the song matches any other rest. The recording need not hold the
    // song's first frames (the monitor may start late), and a piece can recur, so each place the
    // piece is found counts only if the song goes on from there exactly as recorded up to w0.
    const auto audible = [&](std::size_t p) {
        return std::any_of(recorded.begin() + static_cast<std::ptrdiff_t>(p * 2),
                           recorded.begin() + static_cast<std::ptrdiff_t>((p + kPiece) * 2),
                           [&](float v) { return std::fabs(v) > kAudible; });
    };
    std::size_t anchor = w0;
    while (!audible(anchor)) {
        if (anchor == 0) {
            return Seam::Unknown;
        }
        anchor -= std::min(anchor, kPiece / 2);
    }
    // Whether the recording from the anchor up to the change is the song from frame m on.
    const auto goesOn = [&](std::size_t m) {
        for (std::size_t j = anchor * 2; j < (w0 + kPiece) * 2; ++j) {
            if (std::fabs(recorded[j] - fromReference[m * 2 + (j - anchor * 2)]) > kExact) {
                return false;
            }
        }
        return true;
    };
    // Where `w0` lies in the first song's reference, for each reading of the anchor.
    std::vector<std::size_t> olds;
    for (std::size_t m = 0; (m = sink::Find(fromReference, recorded.data() + anchor * 2, kPiece, kExact, m)) != SIZE_MAX; ++m) {
        if ((m + (end - anchor)) * 2 <= fromReference.size() && goesOn(m)) {
            olds.push_back(m + (w0 - anchor));
        }
    }
    if (olds.empty()) {
        return Seam::Unknown;
    }
    const auto fits = [&](std::size_t old, std::size_t fadeStart) {
        for (std::size_t j = w0 + kPiece; j < end; ++j) {
            float gain = 1.0f;
            if (j >= fadeStart) {
                const std::size_t i = j - fadeStart;
                gain = i < static_cast<std::size_t>(audio::kFadeFrames)
                           ? static_cast<float>(audio::kFadeFrames - static_cast<int>(i)) / static_cast<float>(audio::kFadeFrames + 1)
                           : 0.0f;
            }
            for (std::size_t c = 0; c < 2; ++c) {
                const float then = fromReference[(old + (j - w0)) * 2 + c] * gain;
                const float now = j >= changeAt ? toReference[(j - changeAt) * 2 + c] : 0.0f;
                if (std::fabs(recorded[j * 2 + c] - (then + now)) > kTolerance) {
                    return false;
                }
            }
        }
        return true;
    };
    for (const std::size_t old : olds) {
        // The fade begins with the new song, or before it when the Stop reached the output on its
        // own. The first frame that leaves the first song is where it shows; it began up to a
        // fade before that, where the song was quiet enough for the fade to leave it unchanged.
        std::size_t leaves = w0 + kPiece;
        while (leaves < changeAt &&
               std::fabs(recorded[leaves * 2] - fromReference[(old + (leaves - w0)) * 2]) <= kTolerance &&
               std::fabs(recorded[leaves * 2 + 1] - fromReference[(old + (leaves - w0)) * 2 + 1]) <= kTolerance) {
            ++leaves;
        }
        for (std::size_t fadeStart = std::max(leaves - std::min<std::size_t>(leaves, audio::kFadeFrames), w0 + kPiece);
             fadeStart <= leaves; ++fadeStart) {
            if (fits(old, fadeStart)) {
                return Seam::Clean;
            }
        }
    }
    return Seam::Cut;
}

// Milliseconds from Forward (Stop of `from`, Play of `to`) to the first frames of `to` at the sink.
double ForwardToSound(FMUSIC_MODULE* from, FMUSIC_MODULE* to, const std::vector<float>& fromReference,
                      const std::vector<float>& toReference, Seam& seam) {
    seam = Seam::Unknown;
    sink::Recorder recorder;
    FMUSIC_PlaySong(from);
    if (!recorder.WaitForSound(sink::kRate / 2, 30s)) {
        return -1e9;
    }
    const std::size_t firstSound = sink::FirstSoundFrame(toReference);
    // The new song's start is mixed with the old one's fade; a piece after the fade is sought.
    const std::size_t start = std::max<std::size_t>(firstSound, audio::kFadeFrames);
    const Clock::time_point forward = Clock::now();
    FMUSIC_StopSong(from);
    FMUSIC_PlaySong(to);
    std::size_t at = SIZE_MAX;
    sink::WaitFor([&] {
        at = sink::Find(recorder.Samples(), toReference.data() + start * 2, 512, 1e-6f);
        return at != SIZE_MAX;
    }, 30s);
    sink::WaitFor([&] { return recorder.Samples().size() >= (at + 1024) * 2; }, 30s);
    FMUSIC_StopSong(to);
    if (at == SIZE_MAX || at < start) {
        return -1e9;
    }
    seam = SeamAt(recorder.Samples(), at - start, fromReference, toReference);
    return std::chrono::duration<double, std::milli>(recorder.TimeOf(at - start) - forward).count();
}

int OnServer(const std::string& songPath, const std::string& nextPath) {
    const std::vector<std::uint8_t> nextSong = fixtures::ReadBytes(nextPath);
    std::printf("%s (%s)\n", std::getenv("ZOQ_SOUND_SERVER"), sink::Run("pactl info | grep 'Server Name' | cut -d: -f2- | xargs | tr -d '\\n'").c_str());
    std::fflush(stdout);
    if (FSOUND_Init(44100, 32, 0) == 0) {
        std::fprintf(stderr, "sound_bench: no sound device\n");
        return 1;
    }
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(songPath.c_str());
    FMUSIC_MODULE* next = FMUSIC_LoadSong(nextPath.c_str());
    if (mod == nullptr || next == nullptr || nextSong.empty()) {
        std::fprintf(stderr, "sound_bench: %s or %s is not a module\n", songPath.c_str(), nextPath.c_str());
        return 1;
    }

    // Idle, once the grace time after start-up has passed.
    sink::WaitFor([] { return fmod_device_is_open() == 0; }, 60s);
    // The output's own thread ends just after; its last steps are not idle.
    std::this_thread::sleep_for(1s);
    Cost before = OwnCost();
    Cost serverBefore = ServerCost();
    std::this_thread::sleep_for(kSpan);
    Cost after = OwnCost();
    Cost serverAfter = ServerCost();
    PrintCost("idle after the grace time, 10 s", before, after);
    PrintCost("  the server meanwhile (no stream of ours)", serverBefore, serverAfter);

    // Playing one song, from 1 s after the Play, like the peers.
    FMUSIC_PlaySong(mod);
    std::this_thread::sleep_for(1s);
    before = OwnCost();
    serverBefore = ServerCost();
    std::this_thread::sleep_for(kSpan);
    after = OwnCost();
    serverAfter = ServerCost();
    PrintCost("this player, playing 10 s", before, after);
    PrintServer({after.cpuMs - before.cpuMs, after.switches - before.switches}, serverBefore, serverAfter);
    FMUSIC_StopSong(mod);
    std::fflush(stdout);
    // The peers play with no stream of ours left, which would change the sink and the server's work.
    sink::WaitFor([] { return fmod_device_is_open() == 0; }, 60s);
    std::this_thread::sleep_for(1s);
    Peer("openmpt123 --batch --driver pulseaudio, 10 s", {"openmpt123", "--batch", "--driver", "pulseaudio", songPath});
    Peer("xmp -d pulseaudio, 10 s", {"xmp", "-d", "pulseaudio", songPath});
    std::fflush(stdout);

    // Play to first sound with the device open and silent, after a Stop.
    std::vector<double> play, forward;
    for (int run = 0; run < 9; ++run) {
        FMUSIC_StopSong(mod);
        std::this_thread::sleep_for(300ms);
        play.push_back(PlayToSound(mod));
    }
    FMUSIC_StopSong(mod);
    fixtures::Reference reference(nextSong);
    const std::vector<float> nextFrames = reference.Render(sink::kRate);
    fixtures::Reference firstReference(fixtures::ReadBytes(songPath));
    const std::vector<float> firstFrames = firstReference.Render(60 * sink::kRate);
    int seams[3] = {0, 0, 0};
    for (int run = 0; run < 9; ++run) {
        Seam seam = Seam::Unknown;
        forward.push_back(ForwardToSound(mod, next, firstFrames, nextFrames, seam));
        ++seams[static_cast<int>(seam)];
        std::this_thread::sleep_for(300ms);
    }
    PrintSpread("Play -> first sound, device open and silent", play);
    PrintSpread("Forward while playing -> next song heard", forward);
    std::printf("  Forward heard as a clean change (no cut into the first song or its fade): %d of %d"
                " (%d cut, %d not told by a gap in the recording)\n",
                seams[0], seams[0] + seams[1] + seams[2], seams[1], seams[2]);
    std::fflush(stdout);
    FSOUND_Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string songPath = argc > 1 ? argv[1] : ZOQ_SONG1;
    const std::string nextPath = argc > 2 ? argv[2] : ZOQ_SONG2;
    if (std::getenv("ZOQ_PULSE_SINK") != nullptr) {
        return OnServer(songPath, nextPath);
    }
    // Not yet on a private server: this program again, under each.
    std::printf("song %s, next %s; times are when the sink's monitor recording reached this process\n",
                songPath.c_str(), nextPath.c_str());
    std::fflush(stdout);
    int failed = 0;
    for (const char* server : {"pulseaudio", "pipewire"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl(ZOQ_WITH_PULSE, ZOQ_WITH_PULSE, "--server", server, argv[0], songPath.c_str(), nextPath.c_str(),
                  static_cast<char*>(nullptr));
            std::perror("sound_bench: cannot start " ZOQ_WITH_PULSE);
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed == 0 ? 0 : 1;
}
