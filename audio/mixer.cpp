#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>

#include "audio/module_file.h"

namespace {

// The decoder wants a log stream for load warnings; the player has no use for them.
class DiscardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    DiscardBuffer buffer_;
};

// Work a player never needs at load time: sub-song scanning (only for seeking and durations)
// and plugins (not part of the formats played here).
const std::map<std::string, std::string>& LoadSettings() {
    static const std::map<std::string, std::string> settings = {
        {"load.skip_subsongs_init", "1"},
        {"load.skip_plugins", "1"},
    };
    return settings;
}

// Mix at most this many frames at once.
constexpr int kChunkFrames = 1024;

// Handles are given out once per process: never 0, never the same twice while the program runs.
std::atomic<std::uintptr_t> nextHandle{1};

}  // namespace

namespace audio {

struct Song {
    DiscardStream log;  // outlives `module`, which keeps a reference to it
    // Everything below is used by the audio thread while the song is in the mix, and by the
    // controlling thread only under the mixer's lock.
    std::unique_ptr<openmpt::module> module;
    // False once the song has played since its last rewind.
    bool atStart = true;
    // The decoder is always read in whole blocks: its output differs in the last bits with the
    // size of each read, and this way the song sounds the same whatever the device asks for.
    std::array<float, kDecodeBlockFrames * kOutputChannels> block{};
    int blockUsed = kDecodeBlockFrames;
};

Mixer::Mixer(std::int32_t sampleRate) : sampleRate_(sampleRate), scratch_(kChunkFrames * kOutputChannels) {}

Mixer::~Mixer() {
    FreeAll();
}

void Mixer::InjectFault(DecoderCall call) const {
    if (const DecoderFault fault = fault_.load()) {
        fault(call);
    }
}

FMUSIC_MODULE* Mixer::Load(const char* path) noexcept {
    if (path == nullptr) {
        return nullptr;
    }
    try {
        const auto data = ReadModuleFile(NativePath(path));
        if (!data || IsTruncatedModule(*data)) {
            return nullptr;
        }
        auto song = std::make_unique<Song>();
        InjectFault(DecoderCall::Load);
        song->module = std::make_unique<openmpt::module>(data->data(), data->size(), song->log, LoadSettings());
        // At its end a song goes on from its restart position, as a tracker plays it.
        song->module->set_repeat_count(-1);
        {
            std::lock_guard guard(lock_);
            playing_.reserve(songs_.size() + 1);
        }
        // After the last value the counter stays at 0, and no more songs load.
        std::uintptr_t handle = nextHandle.load();
        do {
            if (handle == 0) {
                return nullptr;
            }
        } while (!nextHandle.compare_exchange_weak(handle, handle + 1));
        songs_.push_back({handle, std::move(song)});
        return reinterpret_cast<FMUSIC_MODULE*>(handle);
    } catch (...) {
        // Not a module the decoder accepts, or no memory for it: the song is simply absent.
        return nullptr;
    }
}

Song* Mixer::Find(FMUSIC_MODULE* handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto it = std::find_if(songs_.begin(), songs_.end(), [value](const HeldSong& held) { return held.handle == value; });
    return it == songs_.end() ? nullptr : it->song.get();
}

bool Mixer::Play(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        std::lock_guard guard(lock_);
        if (std::find(playing_.begin(), playing_.end(), song) != playing_.end()) {
            return true;
        }
        if (!song->atStart) {
            // Should the rewind fail, the song stays out of the mix and stays due for a rewind.
            RewindLocked(song);
        }
        song->atStart = false;
        playing_.push_back(song);
        return true;
    } catch (...) {
        return false;
    }
}

bool Mixer::Stop(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        std::lock_guard guard(lock_);
        FadeOutLocked(song);
        if (!song->atStart) {
            RewindLocked(song);
            song->atStart = true;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool Mixer::Free(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        {
            std::lock_guard guard(lock_);
            FadeOutLocked(song);
        }
        // Out of the mix now, so the audio thread cannot reach it any more.
        songs_.erase(std::find_if(songs_.begin(), songs_.end(), [song](const HeldSong& held) { return held.song.get() == song; }));
        return true;
    } catch (...) {
        return false;
    }
}

void Mixer::FreeAll() noexcept {
    while (!songs_.empty()) {
        const std::size_t before = songs_.size();
        Free(reinterpret_cast<FMUSIC_MODULE*>(songs_.back().handle));
        if (songs_.size() == before) {
            songs_.pop_back();  // only if taking the lock failed; the song cannot be in the mix then
        }
    }
}

bool Mixer::IsPlaying(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        std::lock_guard guard(lock_);
        return song != nullptr && std::find(playing_.begin(), playing_.end(), song) != playing_.end();
    } catch (...) {
        return false;
    }
}

bool Mixer::IsFadingLocked() const {
    return std::any_of(tails_.begin(), tails_.end(), [](const Tail& t) { return t.position < kFadeFrames; });
}

bool Mixer::IsFading() noexcept {
    try {
        std::lock_guard guard(lock_);
        return IsFadingLocked();
    } catch (...) {
        return false;
    }
}

bool Mixer::IsAudible() noexcept {
    try {
        std::lock_guard guard(lock_);
        return !playing_.empty() || IsFadingLocked();
    } catch (...) {
        return false;
    }
}

bool Mixer::WaitForFades(std::chrono::milliseconds timeout) noexcept {
    try {
        std::unique_lock guard(lock_);
        return fadesDone_.wait_for(guard, timeout, [this] { return !IsFadingLocked(); });
    } catch (...) {
        return false;
    }
}

void Mixer::FadeOutLocked(Song* song) noexcept {
    const auto it = std::find(playing_.begin(), playing_.end(), song);
    if (it == playing_.end()) {
        return;
    }
    playing_.erase(it);

    // Take an idle tail, or else the one closest to its end.
    Tail& tail = *std::max_element(tails_.begin(), tails_.end(),
                                   [](const Tail& a, const Tail& b) { return a.position < b.position; });
    // The tail continues the song exactly where the mix left it, so the fade has no seam.
    int got = 0;
    try {
        got = PullLocked(song, tail.samples.data(), kFadeFrames);
    } catch (...) {
        got = 0;  // a decoder that fails here leaves no fade: the song just ends
    }
    std::fill(tail.samples.begin() + got * kOutputChannels, tail.samples.end(), 0.0f);
    for (int i = 0; i < kFadeFrames; ++i) {
        const float gain = static_cast<float>(kFadeFrames - i) / static_cast<float>(kFadeFrames + 1);
        tail.samples[i * kOutputChannels] *= gain;
        tail.samples[i * kOutputChannels + 1] *= gain;
    }
    tail.position = 0;
}

void Mixer::RewindLocked(Song* song) {
    // Whatever was decoded ahead belongs to the old position, also if the seek fails.
    song->blockUsed = kDecodeBlockFrames;
    InjectFault(DecoderCall::Seek);
    song->module->set_position_order_row(0, 0);
}

int Mixer::PullLocked(Song* song, float* out, int frames) {
    int done = 0;
    while (done < frames) {
        if (song->blockUsed == kDecodeBlockFrames) {
            InjectFault(DecoderCall::Read);
            const std::size_t got = song->module->read_interleaved_stereo(sampleRate_, kDecodeBlockFrames, song->block.data());
            if (got < static_cast<std::size_t>(kDecodeBlockFrames)) {
                break;
            }
            song->blockUsed = 0;
        }
        const int n = std::min(frames - done, kDecodeBlockFrames - song->blockUsed);
        std::copy_n(song->block.data() + song->blockUsed * kOutputChannels, n * kOutputChannels,
                    out + done * kOutputChannels);
        song->blockUsed += n;
        done += n;
    }
    return done;
}

void Mixer::Render(float* out, int frames) noexcept {
    if (out == nullptr || frames <= 0) {
        return;
    }
    try {
        std::lock_guard guard(lock_);
        const bool wasFading = IsFadingLocked();
        for (int done = 0; done < frames;) {
            const int chunk = std::min(frames - done, kChunkFrames);
            RenderChunkLocked(out + static_cast<std::size_t>(done) * kOutputChannels, chunk);
            done += chunk;
        }
        if (wasFading && !IsFadingLocked()) {
            fadesDone_.notify_all();
        }
    } catch (...) {
        // Only taking the lock can fail here; the device still gets a buffer it can play.
        std::fill(out, out + static_cast<std::size_t>(frames) * kOutputChannels, 0.0f);
    }
}

void Mixer::RenderChunkLocked(float* out, int frames) noexcept {
    const std::size_t samples = static_cast<std::size_t>(frames) * kOutputChannels;
    std::fill(out, out + samples, 0.0f);

    for (std::size_t i = 0; i < playing_.size();) {
        int got = 0;
        try {
            got = PullLocked(playing_[i], scratch_.data(), frames);
        } catch (...) {
            // A decoder that fails is out of the mix: the song stops rather than half-plays.
            playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (int s = 0; s < got * kOutputChannels; ++s) {
            out[s] += scratch_[s];
        }
        if (got < frames) {
            // The decoder gave up (it loops at the end otherwise): the song has stopped by itself.
            playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }

    for (Tail& tail : tails_) {
        const int n = std::min(frames, kFadeFrames - tail.position);
        for (int s = 0; s < n * kOutputChannels; ++s) {
            out[s] += tail.samples[tail.position * kOutputChannels + s];
        }
        tail.position += n;
    }
}

namespace {

std::int32_t ToMs(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    return seconds >= 2147483.0 ? INT32_MAX : static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
}

}  // namespace

std::int32_t Mixer::LengthMs(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return 0;
        }
        std::lock_guard guard(lock_);
        return ToMs(song->module->get_duration_seconds());
    } catch (...) {
        return 0;
    }
}

std::int32_t Mixer::PositionMs(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return 0;
        }
        std::lock_guard guard(lock_);
        return song->atStart ? 0 : ToMs(song->module->get_position_seconds());
    } catch (...) {
        return 0;
    }
}

}  // namespace audio
