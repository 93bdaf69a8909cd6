// What the device supervisor sees of the sound outputs: one contract every backend meets, and the
// table of backends (backends.cpp). Each backend is one file: pulse.cpp talks to a
// PulseAudio-compatible sound server (PulseAudio, PipeWire's PulseAudio service) through its
// client library; sdl.cpp uses SDL's audio output; null.cpp is a device that plays nothing at the
// pace of a sound card, and file.cpp one that writes what it plays to a WAV file. An output pulls
// from the mixer on a thread of its own from its opening until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "zoq_product.h"

namespace audio::out {

// The names the sound server shows for our output.
inline constexpr const char* kAppName = product::kName;
inline constexpr char kStreamName[] = "Music";
inline constexpr char kStreamRole[] = "music";

// The outputs that pull the mix a buffer at a time (SDL's, the null and the file ones) take this
// many frames: a power of two, small enough that a stop or a song change is heard within about
// 12 ms at 44.1 kHz.
inline constexpr int kBufferFrames = 512;
// How long until what such an output renders now is heard: the buffer it plays, and the next.
inline std::chrono::milliseconds BufferedTime(std::int32_t rate) {
    return std::chrono::milliseconds(2 * kBufferFrames * 1000 / rate + 1);
}

// Called from an output's own thread (or its backend's) when the supervisor should look again:
// the output was lost, or the mix fell silent. Must return at once.
using Notify = std::function<void()>;

class Output {
public:
    virtual ~Output() = default;
    // Stops (true) or resumes pulling from the mixer. Once Hold(true) returns, the mixer is not
    // rendered until Hold(false). Supervisor thread only.
    virtual void Hold(bool held) = 0;
    // What is to be heard has changed (a song started, stopped or was freed): the output replaces
    // what it has queued and not yet played. Any thread; never waits.
    virtual void Changed() = 0;
    // True once the device is gone (the sound server went away, the device was unplugged, the
    // file could not be written). The output calls its Notify when that happens.
    virtual bool Lost() const = 0;
    // Once lost: why, in words for the user, where the output cannot work again by itself (a
    // file with no room left), so that it is not sought again until the next Play; empty for a
    // device that may come back.
    virtual std::string Reason() const { return {}; }
    // How long, at most, until what the mixer renders now is heard.
    virtual std::chrono::milliseconds QueuedAfterChange() const = 0;
};

// Tells the supervisor when the mix falls silent, so that it closes the device after the grace
// time. The output's own thread only, after each rendering.
class SilenceWatch {
public:
    SilenceWatch(Mixer& mixer, const Notify& notify) : mixer_(mixer), notify_(notify) {}
    void Rendered() {
        const bool audible = mixer_.IsAudible();
        if (audible_ && !audible) {
            notify_();
        }
        audible_ = audible;
    }

private:
    Mixer& mixer_;
    const Notify& notify_;
    bool audible_ = false;
};

// Why an opening failed.
enum class Failure {
    None,
    // Nothing of this backend answers (no server socket, no driver, no device): the next backend
    // in the table may be tried.
    NoServer,
    // The backend is there but did not answer in time, or refused: try it again later, and no
    // other backend meanwhile, so that the song does not land on another device.
    NoAnswer,
    // The opening was called off.
    CalledOff,
    // The output named cannot work (a file that cannot be written, a driver SDL does not have):
    // not tried again until the next Play.
    Unusable,
};

// What an opening is given. Supervisor thread.
struct OpenRequest {
    Mixer& mixer;
    Notify notify;
    // How long the opening may wait for a server's answers, and the flag that calls it off.
    std::chrono::milliseconds bound;
    const std::atomic<bool>& calledOff;
};

// One kind of output. A backend lives as long as the device supervisor that made it, which is the
// only thread that calls it; what it starts for all its outputs (a driver, a connection) it stops
// in Rest() or at the latest in its destructor.
class Backend {
public:
    virtual ~Backend() = default;
    // Opens an output, or returns null with the reason in `failure`.
    virtual std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) = 0;
    // After a failed opening: why, in words for the user, where the output was named and what
    // failed is worth telling; empty otherwise (no sound server there, as on many machines).
    virtual std::string Reason() const { return {}; }
    // No output of this backend is open and none is wanted for now (an opening failed, or gave
    // up): let go of what runs for the backend as a whole.
    virtual void Rest() {}
};

// An entry of the table: the backend's name, whether it is tried without being named, and how it
// is made (`argument` is what follows "name:" where it is named, such as the file backend's path;
// null when the argument does not do).
struct BackendEntry {
    const char* name;
    bool tried;
    std::unique_ptr<Backend> (*make)(const std::string& argument);
};

std::unique_ptr<Backend> MakePulse(const std::string& argument);
std::unique_ptr<Backend> MakeSdl(const std::string& argument);
std::unique_ptr<Backend> MakeNull(const std::string& argument);
std::unique_ptr<Backend> MakeFile(const std::string& argument);

// The backends, in the order they are tried.
inline constexpr BackendEntry kBackends[] = {
    {"pulse", true, MakePulse},
    {"sdl", true, MakeSdl},
    {"null", false, MakeNull},
    {"file", false, MakeFile},
};

// The backends to try, in order: the one named in ZOQ_SOUND_OUTPUT ("pulse", "sdl", "null",
// "file:PATH"), or none at all for "none" (what plays is mixed only by whoever pulls it, as the
// library's inside view does); else SDL's alone when SDL_AUDIODRIVER names one of its drivers;
// else those the table tries.
std::vector<std::unique_ptr<Backend>> ChooseBackends();

}  // namespace audio::out
