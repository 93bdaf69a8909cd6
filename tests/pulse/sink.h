// What the private sound server (see with-pulse.sh) plays: its playback streams, through pactl,
// and the sink's monitor, recorded with parec.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sink {

using Clock = std::chrono::steady_clock;

inline constexpr int kRate = 44100;

// What a command printed on its standard output; empty when it could not run.
std::string Run(const std::string& command);

struct Stream {
    bool corked = false;
    std::map<std::string, std::string> properties;
};

// The server's playback streams that belong to this process.
std::vector<Stream> OurStreams();

// The latency the null sink is configured to keep, in ms, as `pactl list sinks` shows it; negative
// when it is not shown.
double LatencyMs();

// One thread of a process: its id, its name as the system shows it, its context switches so far
// (voluntary and involuntary), which count its wake-ups, and its processor time so far.
struct Thread {
    std::string id;
    std::string name;
    long switches = 0;
    double cpuMs = 0;
};

// Every thread of this process, or of the process `pid`.
std::vector<Thread> ProcessThreads(const std::string& pid = "self");

// Waits for pred to hold, checking every few milliseconds, for at most bound.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds bound) {
    const Clock::time_point giveUp = Clock::now() + bound;
    while (!pred()) {
        if (Clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Records the sink's monitor (stereo float at kRate) from construction until destruction or
// until the server goes away.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Waits until `frames` frames from the first sound on have been recorded; false if the
    // recording ended or the bound passed first.
    bool WaitForSound(std::size_t frames, std::chrono::milliseconds bound);
    // Everything recorded so far, interleaved.
    std::vector<float> Samples();
    // When the frame at `frame` reached us: the arrival of the piece that held it, less the
    // frames that followed it in that piece.
    Clock::time_point TimeOf(std::size_t frame);

private:
    void Read();

    pid_t pid_ = -1;
    int fd_ = -1;
    std::mutex lock_;
    std::condition_variable grown_;
    // Protected by lock_.
    std::vector<float> samples_;
    struct Piece {
        std::size_t endFrame;
        Clock::time_point arrived;
    };
    std::vector<Piece> pieces_;
    bool ended_ = false;
    std::thread reader_;
};

// The index of the first frame that is not silent, or SIZE_MAX.
std::size_t FirstSoundFrame(const std::vector<float>& samples);

// Where `piece` (interleaved stereo, `frames` long) lies in `within`, matching each sample within
// `tolerance`, starting at a frame in [from, to); the frame index, or SIZE_MAX when it is nowhere.
std::size_t Find(const std::vector<float>& within, const float* piece, std::size_t frames, float tolerance,
                 std::size_t from = 0, std::size_t to = SIZE_MAX);

// How a recording compares with a reference rendering. The server drops what a stream delivers
// late and plays silence instead, so the recording is cut into short pieces, and each piece that
// is not silent is sought in the reference a little after where the last one was found.
struct Match {
    std::size_t pieces = 0;
    std::size_t found = 0;
    // Where the recording's frame `from` lies in the reference, judged by the first piece found
    // there; SIZE_MAX when none is.
    std::size_t firstAt = SIZE_MAX;
};
// The first piece is sought within a second of the reference's frame `near`.
Match MatchPieces(const std::vector<float>& recorded, std::size_t from, std::size_t frames,
                  const std::vector<float>& reference, std::size_t near);

}  // namespace sink
