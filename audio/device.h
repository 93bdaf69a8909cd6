// The sound device behind the mixer. It is open only while there is something to hear: opened
// when a song starts, closed once the mix has been silent for a grace time, and opened anew when
// it is lost while a song plays. A supervisor thread does all of that, so the controlling thread
// never waits for the device.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/mixer.h"

namespace audio {

// How long the device stays open after the last sound, so that a quick Stop and Play does not
// reopen it.
inline constexpr std::chrono::milliseconds kDeviceGraceTime{3000};
// How long a lost device is sought again before the library waits for the next Play: long
// enough for a sound server that restarts on a busy machine.
inline constexpr std::chrono::milliseconds kDeviceReopenTime{10000};
// A power of two; 512 frames keep stop and song changes prompt (about 12 ms at 44.1 kHz).
inline constexpr Uint16 kDeviceFrames = 512;

// The names the sound server shows for our output.
inline constexpr char kDeviceAppName[] = "ZOQ Sonavell #1";
inline constexpr char kDeviceStreamName[] = "Music";
inline constexpr char kDeviceStreamRole[] = "music";
// The supervisor thread's name, as the system shows it.
inline constexpr char kSupervisorName[] = "zoq-sound";

class Device {
public:
    // Opens the default device to find out whether there is one, and keeps it for the grace time.
    // The mixer must outlive the device.
    explicit Device(Mixer& mixer);
    // Closes the device; returns once every thread of ours and of the driver has ended.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Whether the first opening, at construction, succeeded.
    bool OpenedAtStart() const { return openedAtStart_; }
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    // Something is to be heard: opens the device if it is closed. Returns at once.
    void Wake();

private:
    // Supervisor thread only (and the constructor, before that thread starts).
    bool Open();
    void Close();
    // Closes the device for good if the mix is silent; false if something came to be heard.
    bool CloseIfSilent();
    void Supervise();

    Mixer& mixer_;
    bool openedAtStart_ = false;

    // Supervisor thread only (and the constructor, before that thread starts).
    SDL_AudioDeviceID device_ = 0;
    bool driver_ = false;

    // Written by the supervisor thread, read by anyone.
    std::atomic<bool> open_{false};

    std::mutex lock_;
    // Protected by lock_.
    bool openWanted_ = false;
    bool quit_ = false;
    std::condition_variable wake_;

    std::thread supervisor_;
};

}  // namespace audio
