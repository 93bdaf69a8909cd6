// startup_bench [RUNS]: how long the program takes from exec until its window is mapped, and how
// much memory it holds once idle, with the songs of the build's data/ and with an empty data/.
// Runs itself under tests/with-xvfb.sh (a private X server, no window manager). The two cases
// take turns (ABBA), RUNS times each (default 7), so that a busy machine weighs on both alike;
// the figures are medians, each run a fresh process.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr char kTitle[] = "ZOQ Sonavell #1";
// Once mapped, the program counts as idle when it has used no CPU for this long.
constexpr auto kQuiet = 500ms;
constexpr auto kIdleBound = 15s;
constexpr auto kMapBound = 60s;

struct Run {
    double mapMs = 0;
    // The main thread's time on a processor until the map was seen: what the start-up itself
    // costs, much less swayed by a busy machine than the time it takes.
    double mainCpuMs = 0;
    double rssMb = 0;
};

// The main thread's time on a processor so far, in milliseconds.
double MainThreadCpuMs(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    schedstat >> ns;
    return ns / 1e6;
}

// The process's CPU time so far, in clock ticks (user and system, all threads).
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces; the fields after it are plain numbers.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

double ResidentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

bool IsProgramWindow(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool match = std::strcmp(name, kTitle) == 0;
    XFree(name);
    return match;
}

// Waits for the next event, at most until `deadline`.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

void AskToClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Ends the program: closed like a user closes it, killed if it does not end in time.
void Finish(Display* display, Window window, pid_t pid) {
    if (window != 0) {
        AskToClose(display, window);
    }
    const auto deadline = Clock::now() + 20s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "startup_bench: the program did not end; killing it\n");
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::optional<Run> RunOnce(const fs::path& program, const fs::path& workDir) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: no X display\n");
        return std::nullopt;
    }
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    // Without a window manager the program's own window is mapped straight onto the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's messages (a sound device it does not find, for one) stay out of the figures.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        if (chdir(workDir.c_str()) == 0) {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    if (pid < 0) {
        XCloseDisplay(display);
        return std::nullopt;
    }

    Window window = 0;
    Clock::time_point mapped;
    double mainCpuMs = 0;
    const auto mapDeadline = start + kMapBound;
    XEvent event;
    while (window == 0 && NextEvent(display, event, mapDeadline)) {
        if (event.type == MapNotify && IsProgramWindow(display, event.xmap.window)) {
            mapped = Clock::now();
            mainCpuMs = MainThreadCpuMs(pid);
            window = event.xmap.window;
        }
    }
    if (window == 0) {
        std::fprintf(stderr, "startup_bench: no window in %s\n", workDir.c_str());
        Finish(display, 0, pid);
        XCloseDisplay(display);
        return std::nullopt;
    }

    // Idle: no CPU used for kQuiet in a row, whatever the program still did after the map.
    const auto idleDeadline = Clock::now() + kIdleBound;
    long ticks = CpuTicks(pid);
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < kQuiet && Clock::now() < idleDeadline) {
        std::this_thread::sleep_for(50ms);
        const long now = CpuTicks(pid);
        if (now != ticks) {
            ticks = now;
            quietSince = Clock::now();
        }
    }
    Run run;
    run.mapMs = std::chrono::duration<double, std::milli>(mapped - start).count();
    run.mainCpuMs = mainCpuMs;
    run.rssMb = ResidentMb(pid);
    Finish(display, window, pid);
    XCloseDisplay(display);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Print(const char* name, const std::vector<Run>& runs) {
    std::vector<double> map, cpu, rss;
    for (const Run& r : runs) {
        map.push_back(r.mapMs);
        cpu.push_back(r.mainCpuMs);
        rss.push_back(r.rssMb);
    }
    const auto [mapMin, mapMax] = std::minmax_element(map.begin(), map.end());
    const auto [rssMin, rssMax] = std::minmax_element(rss.begin(), rss.end());
    std::printf("%s\n  exec to window mapped: median %.1f ms (min %.1f, max %.1f); main thread on a processor until "
                "then: median %.1f ms\n  resident once idle: median %.1f MB (min %.1f, max %.1f)\n",
                name, Median(map), *mapMin, *mapMax, Median(cpu), Median(rss), *rssMin, *rssMax);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("ZOQ_XVFB_PID") == nullptr) {
        // Not yet on the private X server: start it, and this program again under it.
        std::vector<char*> args = {const_cast<char*>(ZOQ_WITH_XVFB), const_cast<char*>("--"), argv[0]};
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execv(ZOQ_WITH_XVFB, args.data());
        std::perror("startup_bench: cannot start " ZOQ_WITH_XVFB);
        return 1;
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    if (runs < 1) {
        std::fprintf(stderr, "usage: startup_bench [RUNS]\n");
        return 2;
    }
    const fs::path build = ZOQ_BUILD_DIR;
    const fs::path program = build / "zoq-sonavell";

    // Two working folders: one with a copy of every song in the build's data/, one with data/ empty.
    char pattern[] = "/tmp/startup_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    const fs::path withSongs = work / "songs", empty = work / "empty";
    fs::create_directories(withSongs / "data");
    fs::create_directories(empty / "data");
    std::uintmax_t bytes = 0;
    int songs = 0;
    for (const auto& entry : fs::directory_iterator(build / "data")) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), withSongs / "data" / entry.path().filename());
            bytes += entry.file_size();
            ++songs;
        }
    }
    std::printf("program %s; %d songs, %.0f KB in all; %d runs of each, taking turns\n", program.c_str(), songs,
                bytes / 1024.0, runs);

    std::vector<Run> songRuns, emptyRuns;
    bool failed = false;
    for (int i = 0; i < runs && !failed; ++i) {
        // ABBA: neither case always goes first.
        for (const bool songsTurn : {i % 2 == 0, i % 2 != 0}) {
            const auto run = RunOnce(program, songsTurn ? withSongs : empty);
            if (!run) {
                failed = true;
                break;
            }
            (songsTurn ? songRuns : emptyRuns).push_back(*run);
        }
    }
    fs::remove_all(work);
    if (failed) {
        return 1;
    }
    Print("empty data/:", emptyRuns);
    Print((std::to_string(songs) + " songs in data/:").c_str(), songRuns);
    const auto medianOf = [](const std::vector<Run>& runs, double Run::*field) {
        std::vector<double> values;
        for (const Run& r : runs) {
            values.push_back(r.*field);
        }
        return Median(values);
    };
    std::printf("songs over empty: exec to mapped %.2fx, main thread's processor time %.2fx, resident %.2fx\n",
                medianOf(songRuns, &Run::mapMs) / medianOf(emptyRuns, &Run::mapMs),
                medianOf(songRuns, &Run::mainCpuMs) / medianOf(emptyRuns, &Run::mainCpuMs),
                medianOf(songRuns, &Run::rssMb) / medianOf(emptyRuns, &Run::rssMb));
    return 0;
}
