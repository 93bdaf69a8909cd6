// The sound device behind the mixer. It is open only while there is something to hear: opened
// when a song starts, closed once the mix has been silent for a grace time, and opened anew when
// it is lost while a song plays. A supervisor thread does all of that, so the controlling thread
// never waits for the device or the sound server; it picks the output (audio/out/) by what
// answers: our own on a PulseAudio-compatible sound server, else SDL's.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "audio/mixer.h"
#include "audio/out/output.h"

namespace audio {

// How long the device stays open after the last sound, so that a quick Stop and Play does not
// reopen it.
inline constexpr std::chrono::milliseconds kDeviceGraceTime{3000};
// How long a lost device, or one a Play did not find, is sought again before the library waits
// for the next Play: long enough for a sound server that restarts on a busy machine.
inline constexpr std::chrono::milliseconds kDeviceReopenTime{10000};
// How long start-up waits to learn whether there is a device, and closing for the device to
// close; the supervisor goes on (or is left behind) after that.
inline constexpr std::chrono::milliseconds kDeviceStartWait{1000};
inline constexpr std::chrono::milliseconds kDeviceCloseWait{1000};
// How long one opening may wait for a sound server's answers.
inline constexpr std::chrono::milliseconds kDeviceOpenBound{3000};

// The names the sound server shows for our output.
inline constexpr const char* kDeviceAppName = out::kAppName;
inline constexpr const char* kDeviceStreamName = out::kStreamName;
inline constexpr const char* kDeviceStreamRole = out::kStreamRole;
// The supervisor thread's name, as the system shows it.
inline constexpr char kSupervisorName[] = "zoq-sound";

class Device {
public:
    // Starts the supervisor, which opens the default device to find out whether there is one and
    // keeps it for the grace time; waits for that at most kDeviceStartWait.
    explicit Device(std::shared_ptr<Mixer> mixer);
    // Closes the device. Waits at most kDeviceCloseWait for the supervisor; one held up by a
    // device that does not answer is left to end by itself, owning what it still uses.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Whether the first opening succeeded within kDeviceStartWait.
    bool OpenedAtStart() const { return openedAtStart_; }
    bool IsOpen() const;
    // The output in use ("pulse" or "sdl"), or empty while closed.
    std::string OutputName() const;
    // How long, at most, until what the mixer renders now is heard; zero while closed.
    std::chrono::milliseconds QueuedAfterChange() const;
    // Something is to be heard: opens the device if it is closed. Returns at once.
    void Wake();
    // What is to be heard has changed (a song stopped or was freed). Returns at once.
    void Changed();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread supervisor_;
    bool openedAtStart_ = false;
};

}  // namespace audio
