// A sound card made of software: a thread renders the mix a buffer at a time at the mixer's rate,
// timed by the clock, and hands each buffer to a sink. The null and the file backends are made of it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/out/output.h"

namespace audio::out {

class PacedOutput final : public Output {
public:
    // Takes one buffer of interleaved frames; false when it could not (the output is then lost).
    // The output's thread only.
    using Sink = std::function<bool(const float* samples, int frames)>;

    // Once the sink has refused a buffer: why, where the output cannot work again (see Reason).
    using Why = std::function<std::string()>;

    PacedOutput(Mixer& mixer, Notify notify, Sink sink, Why why = nullptr);
    // Stops the thread; once it returns, the sink is not called again.
    ~PacedOutput() override;

    // Starts the thread; false when it cannot be started.
    bool Start();

    void Hold(bool held) override;
    // The next buffer holds the change.
    void Changed() override {}
    bool Lost() const override;
    std::string Reason() const override { return why_ ? why_() : std::string(); }
    std::chrono::milliseconds QueuedAfterChange() const override;

private:
    void Run();

    // Immutable after construction.
    Mixer& mixer_;
    const Notify notify_;
    const Sink sink_;
    const Why why_;

    // The output's thread only.
    std::vector<float> buffer_;
    SilenceWatch silence_;

    // Protected by lock_; the thread renders and hands over a buffer under it, so Hold(true)
    // returns only once no rendering runs.
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool held_ = false;
    bool lost_ = false;

    std::thread thread_;
};

}  // namespace audio::out
