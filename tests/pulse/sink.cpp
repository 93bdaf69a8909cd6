/*
 * Watches the sound server from outside the library under test. The text listings of pactl tell
 * which streams belong to this process and what latency the sink keeps, while a parec child
 * records the sink's monitor into a pipe. A reader thread turns those bytes into samples and notes
 * when each batch came, under one lock, so that a test can wait for sound, copy it and ask when a
 * frame was played. MatchPieces then uses Find to place such a copy in a reference rendering,
 * allowing for gaps. Thread names and switch counts come from /proc.
 */
#include "tests/pulse/sink.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/audio/fixtures.h"

// Handed to parec unchanged, so that it reaches the same server as this process through
// PULSE_SERVER.
extern char** environ;

namespace sink {

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // A command that cannot be started looks the same as one that printed nothing.
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

std::vector<Stream> OurStreams() {
    // pactl lists each stream as "Sink Input #N" and then indented "Key: value" lines, the
    // properties as "name = \"value\"".
    std::istringstream listing(Run("LC_ALL=C pactl list sink-inputs 2>/dev/null"));
    std::vector<Stream> all;
    std::string line;
    while (std::getline(listing, line)) {
        if (line.rfind("Sink Input #", 0) == 0) {
            all.emplace_back();
            continue;
        }
        // Lines ahead of the first stream's heading have no stream to belong to.
        if (all.empty()) {
            continue;
        }
        const auto text = line.find_first_not_of(" \t");
        if (text == std::string::npos) {
            continue;
        }
        const std::string entry = line.substr(text);
        if (entry.rfind("Corked: ", 0) == 0) {
            all.back().corked = entry == "Corked: yes";
        }
        const auto equals = entry.find(" = \"");
        if (equals != std::string::npos && entry.back() == '"') {
            // Takes the text between the quotes: in `media.role = "music"` (20 characters)
            // `equals` is 10, so the value starts at 14 and is 20 - 10 - 5 = 5 long.
            all.back().properties[entry.substr(0, equals)] = entry.substr(equals + 4, entry.size() - equals - 5);
        }
    }
    std::vector<Stream> ours;
    const std::string pid = std::to_string(::getpid());
    for (Stream& s : all) {
        // A stream without this property gets an empty one here, which equals no process id.
        if (s.properties["application.process.id"] == pid) {
            ours.push_back(std::move(s));
        }
    }
    return ours;
}

double LatencyMs() {
    // The sink's block of lines, from its "Name: " on, has "Latency: N usec, configured M usec".
    std::istringstream listing(Run("LC_ALL=C pactl list sinks 2>/dev/null"));
    const std::string name = std::string("Name: ") + std::getenv("ZOQ_PULSE_SINK");
    bool ours = false;
    std::string line;
    while (std::getline(listing, line)) {
        const auto text = line.find_first_not_of(" \t");
        if (text == std::string::npos) {
            continue;
        }
        const std::string entry = line.substr(text);
        if (entry.rfind("Name: ", 0) == 0) {
            // Set anew at every sink's name, so a Latency line counts only inside the block of the
            // sink the tests use.
            ours = entry == name;
        } else if (ours && entry.rfind("Latency: ", 0) == 0) {
            const auto configured = entry.find("configured ");
            // "configured 20000 usec" gives 20.0: stod starts after the 11 characters of
            // "configured " and stops at the space. No such word gives -1, as does a sink that is
            // not listed.
            return configured == std::string::npos ? -1 : std::stod(entry.substr(configured + 11)) / 1000.0;
        }
    }
    return -1;
}

Recorder::Recorder() {
    const char* sinkName = std::getenv("ZOQ_PULSE_SINK");
    if (sinkName == nullptr) {
        throw std::runtime_error("no private sound server: run under tests/pulse/with-pulse.sh");
    }
    const std::string device = std::string(sinkName) + ".monitor";
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // Small fragments, so that each piece's arrival time says when its sound was played; as
    // small as the server gives (PipeWire's service returns nothing below about 20 ms).
    const char* smallest = std::getenv("ZOQ_PAREC_LATENCY");
    const std::string latency = std::string("--latency-msec=") + (smallest != nullptr ? smallest : "5");
    const char* argv[] = {"parec", "-d", device.c_str(), "--raw", "--format=float32le", "--rate=44100",
                          "--channels=2", latency.c_str(), "--process-time-msec=5", nullptr};
    const int spawned = ::posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's own write end is closed by now; kept open, it would hold the pipe open after
    // parec's exit and Read would never see the end. The read end is closed by hand on failure, as
    // no destructor runs when a constructor throws.
    if (spawned != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start parec");
    }
    fd_ = fds[0];
    // Started last, since Read uses `fd_` from its first step.
    reader_ = std::thread(&Recorder::Read, this);
}

Recorder::~Recorder() {
    ::kill(pid_, SIGTERM);
    // The signal ends parec, which closes the pipe's last write end, so Read gets 0 and returns.
    // The descriptor is closed only after the join, while nobody reads from it any more.
    reader_.join();
    ::close(fd_);
    ::waitpid(pid_, nullptr, 0);
}

void Recorder::Read() {
    std::vector<std::uint8_t> pending;
    std::uint8_t buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const Clock::time_point now = Clock::now();
        pending.insert(pending.end(), buffer, buffer + got);
        // A read may end in the middle of a frame of 8 bytes. Of 8190 bytes, 1023 frames (8184
        // bytes) are moved to the samples and 6 bytes wait in `pending` for the next read.
        const std::size_t frames = pending.size() / (2 * sizeof(float));
        if (frames == 0) {
            continue;
        }
        std::lock_guard guard(lock_);
        const std::size_t old = samples_.size();
        samples_.resize(old + frames * 2);
        std::memcpy(samples_.data() + old, pending.data(), frames * 2 * sizeof(float));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(frames * 2 * sizeof(float)));
        // Stores the total number of frames so far, so the ends of the pieces only grow and TimeOf
        // can take the first one beyond its frame.
        pieces_.push_back({samples_.size() / 2, now});
        grown_.notify_all();
    }
    std::lock_guard guard(lock_);
    ended_ = true;
    grown_.notify_all();
}

bool Recorder::WaitForSound(std::size_t frames, std::chrono::milliseconds bound) {
    std::unique_lock guard(lock_);
    return grown_.wait_for(guard, bound, [&] {
        // An ended recording stops the wait at once, but the result is then false, however much
        // sound was recorded before.
        if (ended_) {
            return true;
        }
        const std::size_t first = FirstSoundFrame(samples_);
        // SIZE_MAX is ruled out first, as adding `frames` to it would wrap round to a small
        // number.
        return first != SIZE_MAX && samples_.size() / 2 >= first + frames;
    }) && !ended_;
}

std::vector<float> Recorder::Samples() {
    std::lock_guard guard(lock_);
    return samples_;
}

Clock::time_point Recorder::TimeOf(std::size_t frame) {
    std::lock_guard guard(lock_);
    for (const Piece& p : pieces_) {
        if (frame < p.endFrame) {
            // Counts back from the arrival of the piece's last frame: frame 1000 of a piece that
            // ends at 1441 was played 441 frames, or 10 ms at 44100 a second, before that.
            return p.arrived - std::chrono::microseconds((p.endFrame - frame) * 1000000 / kRate);
        }
    }
    // Not recorded yet, so later than any real time.
    return Clock::time_point::max();
}

std::vector<Thread> ProcessThreads(const std::string& pid) {
    std::vector<Thread> threads;
    const std::string tasks = "/proc/" + pid + "/task/";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) {
        return threads;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // A thread may end while it is being looked at; its files then do not open, and it is
        // listed with an empty name and zeros.
        Thread thread{entry->d_name, "", 0, 0};
        if (thread.id[0] == '.') {
            continue;
        }
        std::ifstream comm(tasks + thread.id + "/comm");
        std::getline(comm, thread.name);
        // Nanoseconds on the processor come first.
        std::ifstream schedstat(tasks + thread.id + "/schedstat");
        double ns = 0;
        if (schedstat >> ns) {
            thread.cpuMs = ns / 1e6;
        }
        std::ifstream status(tasks + thread.id + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                // Adds both kinds of switch, so a thread that slept throughout keeps the same sum
                // between two looks.
                thread.switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
        threads.push_back(thread);
    }
    ::closedir(dir);
    return threads;
}

std::size_t FirstSoundFrame(const std::vector<float>& samples) {
    const std::size_t first = fixtures::FirstSound(samples);
    // Samples alternate between the two channels, so sample 2001 belongs to frame 1000.
    return first < samples.size() ? first / 2 : SIZE_MAX;
}

std::size_t Find(const std::vector<float>& within, const float* piece, std::size_t frames, float tolerance,
                 std::size_t from, std::size_t to) {
    const std::size_t samples = frames * 2;
    // `to` limits where a match may start, not where it ends; steps of two samples keep left
    // compared with left.
    for (std::size_t at = from * 2; at + samples <= within.size() && at / 2 < to; at += 2) {
        std::size_t i = 0;
        while (i < samples && std::fabs(within[at + i] - piece[i]) <= tolerance) {
            ++i;
        }
        if (i == samples) {
            return at / 2;
        }
    }
    return SIZE_MAX;
}

Match MatchPieces(const std::vector<float>& recorded, std::size_t from, std::size_t frames,
                  const std::vector<float>& reference, std::size_t near) {
    // Short pieces, so that most fall between the gaps of a busy machine.
    constexpr std::size_t kPiece = 256;
    // A late delivery drops at most this much of the song.
    constexpr std::size_t kDrop = kRate / 2;
    Match match;
    // Starts one second before the expected place, or at 0 where the subtraction would wrap below
    // it.
    std::size_t next = near > static_cast<std::size_t>(kRate) ? near - kRate : 0;
    // Recorded frames since the last piece found: the song may have moved on as far.
    std::size_t slack = 0;
    for (std::size_t at = from; at + kPiece <= from + frames && (at + kPiece) * 2 <= recorded.size(); at += kPiece) {
        const auto begin = recorded.begin() + static_cast<std::ptrdiff_t>(at * 2);
        if (std::all_of(begin, begin + kPiece * 2, [](float v) { return std::fabs(v) < 1e-4f; })) {
            // Silence: the server's filling of a gap, or a quiet moment of the song.
            slack += kPiece;
            // Silence would match any quiet place, so it is not counted as a piece; a recording of
            // nothing else leaves `pieces` at 0.
            continue;
        }
        ++match.pieces;
        // The first piece may lie about a second to either side of `near`. Later ones are sought
        // only onward from the last match: with one at 1000, `next` is 1256, and after two pieces
        // without a match the search ends at 1256 + 512 + 22050 = 23818.
        const std::size_t to = next + slack + (match.found == 0 ? 2 * kRate : kDrop);
        std::size_t found = Find(reference, recorded.data() + at * 2, kPiece, 1e-6f, next, to);
        if (match.found == 0) {
            // A song that repeats itself note for note (a riff looped bar after bar) sounds the
            // same in several places: the first piece is taken where it is nearest to where it
            // was expected, not at the earliest of its copies.
            const std::size_t expected = near + (at - from);
            // Visits each further copy in the window. With 50000 expected and copies at 30000 and
            // 52000, the second wins by 2000 against 20000; a tie keeps the earlier.
            for (std::size_t later = found; later != SIZE_MAX;) {
                const auto distance = [expected](std::size_t f) { return f > expected ? f - expected : expected - f; };
                if (distance(later) < distance(found)) found = later;
                later = Find(reference, recorded.data() + at * 2, kPiece, 1e-6f, later + 1, to);
            }
        }
        if (found != SIZE_MAX && match.found == 0 && found >= at - from) {
            // Carried back to where the recording started: a first match at 60000 for the piece
            // 512 frames after `from` gives 59488.
            match.firstAt = found - (at - from);
        }
        if (found != SIZE_MAX) {
            ++match.found;
            next = found + kPiece;
            slack = 0;
        } else {
            // `next` stays where it is, so one piece that matches nothing does not lose the place
            // in the song.
            slack += kPiece;
        }
    }
    return match;
}

}  // namespace sink
