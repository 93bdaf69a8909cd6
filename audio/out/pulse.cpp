// Our own output on a PulseAudio-compatible sound server (PulseAudio, or PipeWire's PulseAudio
// service), through its client library's asynchronous interface on a main loop thread of its own.
//
// The server keeps a deep buffer of what we render (few, large requests, so few wake-ups), split
// between the stream's queue and the sink's own buffer, which it leaves at tens of milliseconds as
// music players do. A change of what is to be heard does not wait for either to drain: the output
// asks the server where it plays, takes back from the mixer what is queued beyond that
// (Mixer::Retract), renders it again with the change and writes it over the queue at the same
// place of the stream; the server rewinds its sink for what the sink had already taken.
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <vector>

#include "audio/out/output.h"

namespace audio::out {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the server keeps queued in all, sink included, and how much it asks for at once. The
// server gives the sink about half of what is left after two requests, (200 - 2 * 50) / 2 = 50 ms,
// unless another stream asks for less; a request as large as the whole buffer would leave the sink
// nothing, and the server would then run it at its smallest latency, waking thousands of times a
// second.
constexpr int kBufferMs = 200;
constexpr int kRequestMs = 50;
// A change is written this far ahead of where the server plays, so that it is there before the
// server reaches it.
constexpr int kMarginMs = 8;
// How long a Stop waits for the Play of a song change to join it (see Changed).
constexpr auto kJoinTime = 2ms;

constexpr std::size_t kFrameBytes = sizeof(float) * kOutputChannels;
constexpr auto kOpenStep = 20ms;

class PulseOutput final : public Output {
public:
    PulseOutput(Mixer& mixer, Notify notify) : mixer_(mixer), notify_(std::move(notify)), silence_(mixer_, notify_) {}
    ~PulseOutput() override;

    // Connects and opens the stream; false with the reason on failure.
    bool Open(std::chrono::milliseconds bound, const std::atomic<bool>& calledOff, Failure& failure);

    void Hold(bool held) override;
    void Changed() override;
    bool Lost() const override { return lost_.load(std::memory_order_acquire); }
    std::chrono::milliseconds QueuedAfterChange() const override { return std::chrono::milliseconds(kMarginMs + 20); }

private:
    enum class Step { Waiting, Done, Failed };

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void OnChange(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* self);
    static void OnTiming(pa_stream* stream, int success, void* self);

    // Waits until `step` is no longer Waiting; false if the bound or a call-off came first.
    bool WaitFor(const Step& step, Clock::time_point giveUp, const std::atomic<bool>& calledOff);
    void Report(Step& step, Step value);
    void MarkLost();
    // Main loop thread, with the loop's lock held.
    void Fill(std::size_t bytes);
    void Replace();

    // Immutable after construction.
    Mixer& mixer_;
    const Notify notify_;

    // Set up by Open, on the supervisor thread, before the main loop starts or under its lock;
    // used by the main loop thread; released by the destructor.
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_io_event* changeEvent_ = nullptr;
    pa_io_event* joinEvent_ = nullptr;
    int changeFd_ = -1;
    int joinFd_ = -1;

    // Protected by the loop's lock, which the main loop thread holds while it calls us back.
    bool held_ = false;
    bool ready_ = false;
    bool timingAsked_ = false;
    // Frames written so far: the stream's write index, which nothing else moves.
    std::int64_t written_ = 0;
    Clock::time_point lastFill_;
    SilenceWatch silence_;
    std::vector<float> again_;

    std::atomic<bool> lost_{false};
    // The mixer's change count at the last Changed.
    std::atomic<std::uint64_t> toldChanges_{0};

    // The steps of opening, reported by the main loop thread. Protected by stepLock_.
    std::mutex stepLock_;
    std::condition_variable stepDone_;
    Step connected_ = Step::Waiting;
    Step streamUp_ = Step::Waiting;
};

PulseOutput::~PulseOutput() {
    if (loop_ == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    for (pa_io_event* event : {changeEvent_, joinEvent_}) {
        if (event != nullptr) {
            pa_threaded_mainloop_get_api(loop_)->io_free(event);
        }
    }
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    // Nothing of ours runs on the loop's thread after this; none of it waits for the server.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    for (const int fd : {changeFd_, joinFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PulseOutput::Report(Step& step, Step value) {
    {
        std::lock_guard guard(stepLock_);
        step = value;
    }
    stepDone_.notify_all();
}

bool PulseOutput::WaitFor(const Step& step, Clock::time_point giveUp, const std::atomic<bool>& calledOff) {
    std::unique_lock guard(stepLock_);
    // The call-off is a flag of the supervisor's; it is looked at in short steps while opening.
    while (step == Step::Waiting && !calledOff.load() && Clock::now() < giveUp) {
        stepDone_.wait_for(guard, kOpenStep);
    }
    return step != Step::Waiting;
}

void PulseOutput::MarkLost() {
    if (lost_.exchange(true)) {
        return;
    }
    if (ready_ && !held_) {
        // What the server held and had not played is gone with it: the song goes on from there
        // on the next output. The server kept its queue full at the last request and has played
        // on since.
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastFill_).count();
        const std::int64_t played = since * mixer_.SampleRate() / 1000000;
        const std::int64_t queued = std::min<std::int64_t>(written_, static_cast<std::int64_t>(kBufferMs) * mixer_.SampleRate() / 1000) - played;
        if (queued > 0) {
            mixer_.Retract(static_cast<int>(std::min<std::int64_t>(queued, kRetractFrames)));
        }
    }
    ready_ = false;
    notify_();
}

void PulseOutput::OnContextState(pa_context* context, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        out->Report(out->connected_, Step::Done);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        out->Report(out->connected_, Step::Failed);
        out->Report(out->streamUp_, Step::Failed);
        out->MarkLost();
        break;
    default:
        break;
    }
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        out->ready_ = true;
        out->Report(out->streamUp_, Step::Done);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        out->Report(out->streamUp_, Step::Failed);
        out->MarkLost();
        break;
    default:
        break;
    }
}

void PulseOutput::OnWrite(pa_stream*, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->Fill(bytes);
}

void PulseOutput::Fill(std::size_t bytes) {
    if (held_ || stream_ == nullptr) {
        return;
    }
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) != 0 || data == nullptr || size < kFrameBytes) {
            break;
        }
        const int frames = static_cast<int>(size / kFrameBytes);
        mixer_.Render(static_cast<float*>(data), frames);
        if (pa_stream_write(stream_, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) != 0) {
            break;
        }
        written_ += frames;
        bytes -= frames * kFrameBytes;
    }
    lastFill_ = Clock::now();
    silence_.Rendered();
}

void PulseOutput::OnChange(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    // The change counter, or the timer's count of expiries.
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    // Where the server plays is asked anew for each change, and what is queued beyond it is
    // replaced when the answer comes; changes until then are part of that.
    if (out->ready_ && !out->held_ && !out->timingAsked_) {
        if (pa_operation* op = pa_stream_update_timing_info(out->stream_, OnTiming, out)) {
            out->timingAsked_ = true;
            pa_operation_unref(op);
        }
    }
}

void PulseOutput::OnTiming(pa_stream*, int success, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->timingAsked_ = false;
    if (success) {
        out->Replace();
    }
}

void PulseOutput::Replace() {
    if (held_ || !ready_) {
        return;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->read_index_corrupt) {
        return;
    }
    const double rate = mixer_.SampleRate();
    // The frame the server plays now: what it has taken from the stream, less what it holds in
    // the sink, plus the time since it said so.
    double playing = static_cast<double>(timing->read_index) / kFrameBytes - static_cast<double>(timing->sink_usec) * rate / 1e6;
    if (timing->playing) {
        timeval now{};
        pa_gettimeofday(&now);
        playing += static_cast<double>(pa_timeval_diff(&now, &timing->timestamp)) * rate / 1e6;
    }
    const auto from = static_cast<std::int64_t>(std::ceil(playing)) + kMarginMs * static_cast<std::int64_t>(rate) / 1000;
    if (from >= written_) {
        return;
    }
    const int frames = mixer_.Retract(static_cast<int>(std::min<std::int64_t>(written_ - from, kRetractFrames)));
    if (frames <= 0) {
        return;
    }
    mixer_.Render(again_.data(), frames);
    // The stream's own positions: a server that has already played into this region drops that
    // part, and the rest stays in step with what was queued before.
    pa_stream_write(stream_, again_.data(), frames * kFrameBytes, nullptr, (written_ - frames) * static_cast<std::int64_t>(kFrameBytes),
                    PA_SEEK_ABSOLUTE);
    silence_.Rendered();
}

void PulseOutput::Hold(bool held) {
    pa_threaded_mainloop_lock(loop_);
    held_ = held;
    if (!held && ready_) {
        // What the server asked for while held.
        const std::size_t writable = pa_stream_writable_size(stream_);
        if (writable != static_cast<std::size_t>(-1)) {
            Fill(writable);
        }
    }
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Changed() {
    const std::uint64_t changes = mixer_.Changes();
    if (toldChanges_.exchange(changes) == changes) {
        return;  // a Stop of a stopped song, a Play of a playing one: nothing to rewrite
    }
    // A song change is a Stop and then a Play, each of which tells the output. The Stop only sets a
    // timer, and the Play, which comes right after it on the same thread, clears that and wakes the
    // loop once: one timing round trip and one rewrite for both, whatever the loop and the server
    // are doing meanwhile. A Stop that no Play follows within kJoinTime is taken up when the timer
    // runs out: a Stop alone is heard that much later, and a Play held up for longer (a decoder
    // still being made) is a change of its own after the Stop's, as clean. The wait is bounded
    // because nothing tells a Stop whether a Play follows, and a Stop alone must be heard without
    // any later call.
    if (mixer_.ChangeIsStop()) {
        const itimerspec join{{0, 0}, {0, std::chrono::nanoseconds(kJoinTime).count()}};
        ::timerfd_settime(joinFd_, 0, &join, nullptr);
        return;
    }
    const itimerspec disarm{};
    ::timerfd_settime(joinFd_, 0, &disarm, nullptr);
    const std::uint64_t one = 1;
    // The counter only fails to grow when it is about to overflow, and then the loop is woken anyway.
    [[maybe_unused]] const ssize_t n = ::write(changeFd_, &one, sizeof one);
}

bool PulseOutput::Open(std::chrono::milliseconds bound, const std::atomic<bool>& calledOff, Failure& failure) {
    const Clock::time_point giveUp = Clock::now() + bound;
    failure = Failure::NoAnswer;
    again_.resize(static_cast<std::size_t>(kRetractFrames) * kOutputChannels);
    changeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    joinFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    loop_ = pa_threaded_mainloop_new();
    if (changeFd_ < 0 || joinFd_ < 0 || loop_ == nullptr) {
        return false;
    }
    pa_threaded_mainloop_set_name(loop_, "zoq-pulse");
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);

    pa_proplist* names = pa_proplist_new();
    pa_proplist_sets(names, PA_PROP_APPLICATION_NAME, kAppName);
    context_ = pa_context_new_with_proplist(api, kAppName, names);
    pa_proplist_free(names);
    if (context_ == nullptr) {
        return false;
    }
    pa_context_set_state_callback(context_, OnContextState, this);
    changeEvent_ = api->io_new(api, changeFd_, PA_IO_EVENT_INPUT, OnChange, this);
    joinEvent_ = api->io_new(api, joinFd_, PA_IO_EVENT_INPUT, OnChange, this);
    if (changeEvent_ == nullptr || joinEvent_ == nullptr) {
        return false;
    }
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failure = Failure::NoServer;
        return false;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
        return false;
    }

    const auto ended = [&](const Step& step) {
        if (WaitFor(step, giveUp, calledOff)) {
            return false;
        }
        failure = calledOff.load() ? Failure::CalledOff : Failure::NoAnswer;
        return true;
    };
    if (ended(connected_)) {
        return false;
    }
    bool refused = false;
    {
        std::lock_guard guard(stepLock_);
        refused = connected_ == Step::Failed;
    }
    if (refused) {
        pa_threaded_mainloop_lock(loop_);
        const int error = pa_context_errno(context_);
        pa_threaded_mainloop_unlock(loop_);
        failure = error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER ? Failure::NoServer : Failure::NoAnswer;
        return false;
    }

    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(mixer_.SampleRate()), kOutputChannels};
    const auto bytes = [&](int ms) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(ms) * mixer_.SampleRate() / 1000 * kFrameBytes); };
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytes(kBufferMs);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = bytes(kRequestMs);
    attr.fragsize = static_cast<std::uint32_t>(-1);

    pa_threaded_mainloop_lock(loop_);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, kStreamName);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, kStreamRole);
    pa_stream* stream = pa_stream_new_with_proplist(context_, kStreamName, &spec, nullptr, properties);
    pa_proplist_free(properties);
    stream_ = stream;
    bool started = false;
    if (stream != nullptr) {
        pa_stream_set_state_callback(stream, OnStreamState, this);
        pa_stream_set_write_callback(stream, OnWrite, this);
        started = pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0;
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!started || ended(streamUp_)) {
        return false;
    }
    std::lock_guard guard(stepLock_);
    if (streamUp_ != Step::Done) {
        return false;
    }
    failure = Failure::None;
    return true;
}

// Whether this system runs a PulseAudio-compatible sound server, answering or not: one is named,
// or its socket is where the client library looks.
bool ServerExpected() {
    if (const char* named = std::getenv("PULSE_SERVER"); named != nullptr && *named != '\0') {
        return true;
    }
    std::string socket;
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime != nullptr && *runtime != '\0') {
        socket = std::string(runtime) + "/native";
    } else if (const char* user = std::getenv("XDG_RUNTIME_DIR"); user != nullptr && *user != '\0') {
        socket = std::string(user) + "/pulse/native";
    } else {
        return false;
    }
    return ::access(socket.c_str(), F_OK) == 0;
}

class PulseBackend final : public Backend {
public:
    std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) override {
        auto output = std::make_unique<PulseOutput>(request.mixer, request.notify);
        if (output->Open(request.bound, request.calledOff, failure)) {
            answered_ = true;
            return output;
        }
        // A server that is expected, or that has answered before, is waited for: the next
        // backend is not tried in its place, so that a server that is late or restarting does
        // not leave the song on another device.
        if (failure == Failure::NoServer && (answered_ || ServerExpected())) {
            failure = Failure::NoAnswer;
        }
        return nullptr;
    }

private:
    bool answered_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakePulse(const std::string& /*argument*/) {
    return std::make_unique<PulseBackend>();
}

}  // namespace audio::out
