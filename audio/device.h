// The sound device behind the mixer. It is open only while there is something to hear: opened
// when a song starts, closed once the mix has been silent for a grace time, and opened anew when
// it is lost while a song plays. Where no output can be opened for kDeviceReopenTime, or the one
// named cannot work, it gives up: it says why, and the songs leave the mix, so that none is
// reported playing while nothing can hear it. A supervisor thread does all of that, so the
// controlling thread never waits for the device or the sound server; it opens the first of the
// backends (audio/out/) that answers, in the table's order.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "audio/mixer.h"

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

// The supervisor thread's name, as the system shows it.
inline constexpr char kSupervisorName[] = "zoq-sound";

// An event counter (eventfd) that is raised each time the device gives up on what is to be heard
// (no output could be opened for it, or the one named cannot work) and the songs leave the mix.
// The same descriptor for the whole process, made at the first call; -1 if it cannot be made.
int StopDescriptor();

class Device {
public:
    // Starts the supervisor, which opens the default device to find out whether there is one and
    // keeps it for the grace time; waits for that at most kDeviceStartWait. A supervisor that
    // cannot be started (no threads or memory left) is started again by the next Wake.
    explicit Device(std::shared_ptr<Mixer> mixer);
    // Closes the device. Waits at most kDeviceCloseWait for the supervisor; one held up by a
    // device that does not answer is left to end by itself, owning what it still uses.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Whether the first opening succeeded within kDeviceStartWait.
    bool OpenedAtStart() const { return openedAtStart_; }
    // Whether an output is open, or still closing (its threads not yet gone).
    bool IsOpen() const;
    // How long, at most, until what the mixer renders now is heard; zero while closed.
    std::chrono::milliseconds QueuedAfterChange() const;
    // Something is to be heard: opens the device if it is closed. Returns at once.
    // Controlling thread.
    void Wake();
    // What is to be heard has changed (a song stopped or was freed). Returns at once.
    void Changed();

    struct State;

private:
    // Starts the supervisor unless it runs; false if it cannot be started.
    bool StartSupervisor();

    // Immutable after construction.
    std::shared_ptr<State> state_;
    // Controlling thread only.
    std::thread supervisor_;
    bool openedAtStart_ = false;
};

}  // namespace audio
