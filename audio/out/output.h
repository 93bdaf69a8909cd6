// What the device supervisor sees of a sound output. Each backend is one file: pulse.cpp talks to
// a PulseAudio-compatible sound server (PulseAudio, PipeWire's PulseAudio service) through its
// client library; sdl.cpp uses SDL's audio output, for systems without such a server and for a
// driver the user names in SDL_AUDIODRIVER. An output pulls from the mixer on a thread of its
// own from its opening until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "audio/mixer.h"

namespace audio::out {

// The names the sound server shows for our output.
inline constexpr char kAppName[] = "ZOQ Sonavell #1";
inline constexpr char kStreamName[] = "Music";
inline constexpr char kStreamRole[] = "music";

// Called from an output's own thread when the supervisor should look again: the output was lost,
// or the mix fell silent. Must return at once.
using Notify = std::function<void()>;

class Output {
public:
    virtual ~Output() = default;
    // The backend's name, for tests and the benchmark: "pulse" or "sdl".
    virtual const char* Name() const = 0;
    // Stops (true) or resumes pulling from the mixer. Once Hold(true) returns, the mixer is not
    // rendered until Hold(false). Supervisor thread only.
    virtual void Hold(bool held) = 0;
    // What is to be heard has changed (a song started, stopped or was freed): the output replaces
    // what it has queued and not yet played. Any thread; never waits.
    virtual void Changed() = 0;
    // True once the device is gone (the sound server went away, the device was unplugged).
    virtual bool Lost() const = 0;
    // How often the supervisor must ask Lost(); zero when the output notifies by itself.
    virtual std::chrono::milliseconds LostCheckInterval() const = 0;
    // How long, at most, until what the mixer renders now is heard.
    virtual std::chrono::milliseconds QueuedAfterChange() const = 0;
};

// Why an opening failed.
enum class Failure {
    None,
    // Nothing answers where a sound server would (no socket, connection refused): another
    // output may be tried.
    NoServer,
    // A server is there but did not answer in time, or refused the stream: try it again later.
    NoAnswer,
    // The opening was called off.
    CalledOff,
};

// Opens a stream "Music" of "ZOQ Sonavell #1" with the role music on the default sound server,
// for at most `bound`, or until `calledOff` turns true. Supervisor thread only.
std::unique_ptr<Output> OpenPulse(Mixer& mixer, Notify notify, std::chrono::milliseconds bound,
                                  const std::atomic<bool>& calledOff, Failure& failure);

// Opens SDL's default output device. With SDL_AUDIODRIVER unset, SDL's drivers for the sound
// servers OpenPulse speaks to are left out. Supervisor thread only.
std::unique_ptr<Output> OpenSdl(Mixer& mixer, Notify notify, Failure& failure);
// Stops SDL's audio driver if this mixer's output left it running after its last device closed
// or after an opening that failed. Supervisor thread only, with no output of SDL's open.
void CloseSdl(const Mixer& mixer);

}  // namespace audio::out
