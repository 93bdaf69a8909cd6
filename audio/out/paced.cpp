#include "audio/out/paced.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace audio::out {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PacedOutput::PacedOutput(Mixer& mixer, Notify notify, Sink sink, Why why)
    : mixer_(mixer),
      notify_(std::move(notify)),
      sink_(std::move(sink)),
      why_(std::move(why)),
      buffer_(static_cast<std::size_t>(kBufferFrames) * kOutputChannels),
      silence_(mixer_, notify_) {}

PacedOutput::~PacedOutput() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool PacedOutput::Start() {
    try {
        thread_ = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void PacedOutput::Hold(bool held) {
    std::lock_guard guard(lock_);
    held_ = held;
}

bool PacedOutput::Lost() const {
    std::lock_guard guard(lock_);
    return lost_;
}

std::chrono::milliseconds PacedOutput::QueuedAfterChange() const {
    return BufferedTime(mixer_.SampleRate());
}

void PacedOutput::Run() {
    pthread_setname_np(pthread_self(), "zoq-paced");
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kBufferFrames) / mixer_.SampleRate()));
    Clock::time_point next = Clock::now();
    std::unique_lock guard(lock_);
    while (!quit_) {
        if (wake_.wait_until(guard, next, [this] { return quit_; })) {
            break;
        }
        if (!held_ && !lost_) {
            mixer_.Render(buffer_.data(), kBufferFrames);
            const bool taken = sink_(buffer_.data(), kBufferFrames);
            if (!taken) {
                // Not heard: the song goes on from there on the next output.
                mixer_.Retract(kBufferFrames);
                lost_ = true;
            }
            // The supervisor's lock is never taken under this one.
            guard.unlock();
            if (taken) {
                silence_.Rendered();
            } else {
                notify_();
            }
            guard.lock();
        }
        // A thread held up for longer than a buffer goes on from now rather than catch up at once.
        next = std::max(next + period, Clock::now() - period);
    }
}

}  // namespace audio::out
