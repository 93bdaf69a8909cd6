#include "audio/mixer.h"

#include <algorithm>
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

}  // namespace

struct FMUSIC_MODULE {
    DiscardStream log;  // outlives `module`, which keeps a reference to it
    // Everything below is used by the audio thread while the song is in the mix, and by the
    // controlling thread only under the mixer's lock.
    std::unique_ptr<openmpt::module> module;
    // False once the song has played since its last rewind.
    bool atStart = true;
    // The decoder is always read in whole blocks: its output differs in the last bits with the
    // size of each read, and this way the song sounds the same whatever the device asks for.
    std::array<float, audio::kDecodeBlockFrames * audio::kOutputChannels> block{};
    int blockUsed = audio::kDecodeBlockFrames;
};

namespace audio {

Mixer::Mixer(std::int32_t sampleRate) : sampleRate_(sampleRate), scratch_(kChunkFrames * kOutputChannels) {}

Mixer::~Mixer() {
    FreeAll();
}

FMUSIC_MODULE* Mixer::Load(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    try {
        const auto data = ReadModuleFile(NativePath(path));
        if (!data || IsTruncatedExtendedModule(*data)) {
            return nullptr;
        }
        auto song = std::make_unique<FMUSIC_MODULE>();
        song->module = std::make_unique<openmpt::module>(data->data(), data->size(), song->log, LoadSettings());
        // At its end a song goes on from its restart position, as a tracker plays it.
        song->module->set_repeat_count(-1);
        {
            std::lock_guard guard(lock_);
            playing_.reserve(songs_.size() + 1);
        }
        songs_.push_back(std::move(song));
        return songs_.back().get();
    } catch (const std::exception&) {
        // Not a module the decoder accepts, or no memory for it: the song is simply absent.
        return nullptr;
    }
}

bool Mixer::Holds(FMUSIC_MODULE* song) const {
    return song != nullptr &&
           std::any_of(songs_.begin(), songs_.end(), [song](const auto& held) { return held.get() == song; });
}

bool Mixer::Play(FMUSIC_MODULE* song) {
    if (!Holds(song)) {
        return false;
    }
    std::lock_guard guard(lock_);
    if (std::find(playing_.begin(), playing_.end(), song) != playing_.end()) {
        return true;
    }
    if (!song->atStart) {
        RewindLocked(song);
    }
    song->atStart = false;
    playing_.push_back(song);
    return true;
}

bool Mixer::Stop(FMUSIC_MODULE* song) {
    if (!Holds(song)) {
        return false;
    }
    std::lock_guard guard(lock_);
    FadeOutLocked(song);
    if (!song->atStart) {
        RewindLocked(song);
        song->atStart = true;
    }
    return true;
}

bool Mixer::Free(FMUSIC_MODULE* song) {
    if (!Holds(song)) {
        return false;
    }
    {
        std::lock_guard guard(lock_);
        FadeOutLocked(song);
    }
    // Out of the mix now, so the audio thread cannot reach it any more.
    songs_.erase(std::find_if(songs_.begin(), songs_.end(), [song](const auto& held) { return held.get() == song; }));
    return true;
}

void Mixer::FreeAll() {
    while (!songs_.empty()) {
        Free(songs_.back().get());
    }
}

bool Mixer::IsPlaying(FMUSIC_MODULE* song) {
    std::lock_guard guard(lock_);
    return std::find(playing_.begin(), playing_.end(), song) != playing_.end();
}

bool Mixer::IsFadingLocked() const {
    return std::any_of(tails_.begin(), tails_.end(), [](const Tail& t) { return t.position < kFadeFrames; });
}

bool Mixer::IsFading() {
    std::lock_guard guard(lock_);
    return IsFadingLocked();
}

bool Mixer::IsAudible() {
    std::lock_guard guard(lock_);
    return !playing_.empty() || IsFadingLocked();
}

bool Mixer::WaitForFades(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return fadesDone_.wait_for(guard, timeout, [this] { return !IsFadingLocked(); });
}

void Mixer::FadeOutLocked(FMUSIC_MODULE* song) {
    const auto it = std::find(playing_.begin(), playing_.end(), song);
    if (it == playing_.end()) {
        return;
    }
    playing_.erase(it);

    // Take an idle tail, or else the one closest to its end.
    Tail& tail = *std::max_element(tails_.begin(), tails_.end(),
                                   [](const Tail& a, const Tail& b) { return a.position < b.position; });
    // The tail continues the song exactly where the mix left it, so the fade has no seam.
    const int got = PullLocked(song, tail.samples.data(), kFadeFrames);
    std::fill(tail.samples.begin() + got * kOutputChannels, tail.samples.end(), 0.0f);
    for (int i = 0; i < kFadeFrames; ++i) {
        const float gain = static_cast<float>(kFadeFrames - i) / static_cast<float>(kFadeFrames + 1);
        tail.samples[i * kOutputChannels] *= gain;
        tail.samples[i * kOutputChannels + 1] *= gain;
    }
    tail.position = 0;
}

void Mixer::RewindLocked(FMUSIC_MODULE* song) {
    song->module->set_position_order_row(0, 0);
    song->blockUsed = kDecodeBlockFrames;
}

int Mixer::PullLocked(FMUSIC_MODULE* song, float* out, int frames) {
    int done = 0;
    while (done < frames) {
        if (song->blockUsed == kDecodeBlockFrames) {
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

void Mixer::Render(float* out, int frames) {
    std::lock_guard guard(lock_);
    const bool wasFading = IsFadingLocked();
    while (frames > 0) {
        const int chunk = std::min(frames, kChunkFrames);
        RenderChunkLocked(out, chunk);
        out += chunk * kOutputChannels;
        frames -= chunk;
    }
    if (wasFading && !IsFadingLocked()) {
        fadesDone_.notify_all();
    }
}

void Mixer::RenderChunkLocked(float* out, int frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * kOutputChannels;
    std::fill(out, out + samples, 0.0f);

    for (std::size_t i = 0; i < playing_.size();) {
        const int got = PullLocked(playing_[i], scratch_.data(), frames);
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

}  // namespace audio
