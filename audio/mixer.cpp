/*
 * Mixes the playing songs and the fades of removed ones into one stereo buffer, under a single
 * lock. A voice decodes ahead, hands out frames through Pull and remembers the latest of them, so
 * that Retract can take them back and have them mixed again. Removing a voice copies its history
 * and its decoded-ahead frames into a tail, which then fades without the decoder. A voice whose
 * decoder gives up or throws moves to a second list and waits there until TakeEnded hands it to
 * the caller.
 */
#include "audio/mixer.h"

#include <algorithm>

namespace audio {

namespace {

// Mix at most this many frames at once.
constexpr int kChunkFrames = 1024;

void CopyFrames(const float* from, int frames, float* to) {
    std::copy_n(from, static_cast<std::size_t>(frames) * kOutputChannels, to);
}

}  // namespace

Voice::Voice(const Song& song, std::unique_ptr<Decoder> decoder, std::int32_t rate)
    : song_(song), decoder_(std::move(decoder)), rate_(rate),
      history_(static_cast<std::size_t>(kRetractFrames) * kOutputChannels),
      replay_(static_cast<std::size_t>(kRetractFrames) * kOutputChannels) {
    TopUp();
    UpdatePosition();
}

void Voice::TopUp() {
    while (!exhausted_ && Ready() < kFadeFrames) {
        if (decodedBegin_ == decodedEnd_) {
            decodedBegin_ = decodedEnd_ = 0;
        } else if (decodedEnd_ + kDecodeBlockFrames > static_cast<int>(decoded_.size()) / kOutputChannels) {
            // The next block would overrun the buffer, so the unread frames slide to the front;
            // copying forwards suits this overlap because the target lies before the source.
            std::copy(decoded_.begin() + decodedBegin_ * kOutputChannels, decoded_.begin() + decodedEnd_ * kOutputChannels,
                      decoded_.begin());
            decodedEnd_ -= decodedBegin_;
            decodedBegin_ = 0;
        }
        if (!decoder_->ReadBlock(rate_, decoded_.data() + static_cast<std::size_t>(decodedEnd_) * kOutputChannels)) {
            exhausted_ = true;
            break;
        }
        decodedEnd_ += kDecodeBlockFrames;
    }
}

// Reads without consuming. Frames given back by Retract come first, as they are older than the
// decoded ones: with 30 of them left, a request for 100 takes those 30 and up to 70 decoded ones.
int Voice::Peek(float* out, int frames) const {
    const int replayed = std::min(frames, kRetractFrames - replayBegin_);
    CopyFrames(replay_.data() + static_cast<std::size_t>(replayBegin_) * kOutputChannels, replayed, out);
    const int decoded = std::min(frames - replayed, decodedEnd_ - decodedBegin_);
    CopyFrames(decoded_.data() + static_cast<std::size_t>(decodedBegin_) * kOutputChannels, decoded,
               out + static_cast<std::size_t>(replayed) * kOutputChannels);
    return replayed + decoded;
}

int Voice::Pull(float* out, int frames) {
    int done = 0;
    while (done < frames) {
        if (Ready() == 0) {
            TopUp();
            if (Ready() == 0) {
                break;  // the decoder has given up
            }
        }
        const int n = Peek(out + static_cast<std::size_t>(done) * kOutputChannels, std::min(frames - done, Ready()));
        const int replayed = std::min(n, kRetractFrames - replayBegin_);
        replayBegin_ += replayed;
        decodedBegin_ += n - replayed;
        done += n;
    }
    // Replayed frames enter the history again, since Retract took them out of it; so a second
    // Retract can return them once more.
    for (int i = 0; i < done; ++i) {
        history_[historyEnd_ * kOutputChannels] = out[i * kOutputChannels];
        history_[historyEnd_ * kOutputChannels + 1] = out[i * kOutputChannels + 1];
        historyEnd_ = (historyEnd_ + 1) % kRetractFrames;
    }
    historyFrames_ = std::min(historyFrames_ + done, kRetractFrames);
    // A fade is always ready, so that a Stop never has to decode.
    TopUp();
    UpdatePosition();
    return done;
}

void Voice::UpdatePosition() {
    // The decoder is ahead of the mix by the frames still ready: at 2.0 s with 4800 frames ready
    // at 48000 Hz, the song stands at 1.9 s.
    positionMs_ = ToMs(decoder_->PositionSeconds() - static_cast<double>(Ready()) / rate_);
}

Mixer::Mixer(std::int32_t sampleRate) : sampleRate_(sampleRate), scratch_(kChunkFrames * kOutputChannels) {
    for (Tail& tail : tails_) {
        tail.source.resize(static_cast<std::size_t>(kRetractFrames + kFadeFrames) * kOutputChannels);
    }
}

Mixer::~Mixer() = default;

void Mixer::Reserve(std::size_t voices) {
    std::lock_guard guard(lock_);
    playing_.reserve(voices);
    ended_.reserve(voices);
}

void Mixer::Add(std::unique_ptr<Voice> voice) {
    std::lock_guard guard(lock_);
    // Rendering only moves voices from one list to the other: both have room for all.
    playing_.reserve(playing_.size() + ended_.size() + 1);
    ended_.reserve(playing_.size() + ended_.size() + 1);
    playing_.push_back(std::move(voice));
    // Set before the counter is raised, so a thread that reads the new count with acquire order
    // also sees this flag or a later one.
    lastTookOut_.store(false, std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_acq_rel);
}

// Returns null when the song is not playing, also when it has already ended by itself. Otherwise
// its fade is copied first, so the caller may destroy the voice at once and outside the lock.
std::unique_ptr<Voice> Mixer::Remove(const Song& song) {
    std::lock_guard guard(lock_);
    const auto it = std::find_if(playing_.begin(), playing_.end(), [&](const auto& voice) { return &voice->song() == &song; });
    if (it == playing_.end()) {
        return nullptr;
    }
    std::unique_ptr<Voice> voice = std::move(*it);
    playing_.erase(it);
    FadeOutLocked(*voice);
    lastTookOut_.store(true, std::memory_order_release);
    changes_.fetch_add(1, std::memory_order_acq_rel);
    return voice;
}

std::vector<std::unique_ptr<Voice>> Mixer::TakeEnded() {
    std::vector<std::unique_ptr<Voice>> ended;
    std::lock_guard guard(lock_);
    // Moved one by one instead of swapping the vectors, so that ended_ keeps the capacity that
    // rendering relies on.
    for (auto& voice : ended_) {
        ended.push_back(std::move(voice));
    }
    ended_.clear();
    return ended;
}

void Mixer::EndAll() noexcept {
    std::lock_guard guard(lock_);
    while (!playing_.empty()) {
        EndLocked(playing_.size() - 1);
    }
    for (Tail& tail : tails_) {
        tail.position = kFadeFrames;
    }
    fadesDone_.notify_all();
}

bool Mixer::Plays(const Song& song) {
    std::lock_guard guard(lock_);
    return std::any_of(playing_.begin(), playing_.end(), [&](const auto& voice) { return &voice->song() == &song; });
}

std::int32_t Mixer::PositionMs(const Song& song) {
    std::lock_guard guard(lock_);
    for (const auto& voice : playing_) {
        if (&voice->song() == &song) {
            return voice->positionMs_;
        }
    }
    return 0;
}

bool Mixer::IsFadingLocked() const {
    return std::any_of(tails_.begin(), tails_.end(), [](const Tail& t) { return t.position < kFadeFrames; });
}

bool Mixer::IsFading() {
    std::lock_guard guard(lock_);
    return IsFadingLocked();
}

bool Mixer::IsAudible() noexcept {
    std::lock_guard guard(lock_);
    return !playing_.empty() || IsFadingLocked();
}

bool Mixer::WaitForFades(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return fadesDone_.wait_for(guard, timeout, [this] { return !IsFadingLocked(); });
}

void Mixer::FadeOutLocked(Voice& voice) {
    // Take an idle tail, or else the one closest to its end.
    Tail& tail = *std::max_element(tails_.begin(), tails_.end(),
                                   [](const Tail& a, const Tail& b) { return a.position < b.position; });
    // The tail continues the song exactly where the mix left it, so the fade has no seam. What
    // the song last added to the mix is kept too, so that Retract can start the fade earlier.
    const int kept = voice.historyFrames_;
    // Copies the history oldest first. In a ring of 10 with the end at 1 and 3 frames kept, the
    // places read are 8, 9 and 0; adding the ring size keeps the remainder from going negative.
    for (int i = 0; i < kept; ++i) {
        const int at = (voice.historyEnd_ - kept + i + kRetractFrames) % kRetractFrames;
        tail.source[i * kOutputChannels] = voice.history_[at * kOutputChannels];
        tail.source[i * kOutputChannels + 1] = voice.history_[at * kOutputChannels + 1];
    }
    float* const next = tail.source.data() + static_cast<std::size_t>(kept) * kOutputChannels;
    // Decoded already; fewer only from a decoder that has given up.
    const int got = voice.Peek(next, kFadeFrames);
    std::fill(next + got * kOutputChannels, next + kFadeFrames * kOutputChannels, 0.0f);
    // The source now holds the kept frames followed by one fade's length, so a fade can start
    // anywhere from 0 to kept without reading past the end.
    tail.fadeStart = kept;
    tail.mixed = 0;
    tail.position = 0;
    ShapeFade(tail);
}

void Mixer::ShapeFade(Tail& tail) {
    const float* from = tail.source.data() + static_cast<std::size_t>(tail.fadeStart) * kOutputChannels;
    for (int i = 0; i < kFadeFrames; ++i) {
        // Falls in even steps without touching 1 or 0: a fade of 4 frames would have gains of 0.8,
        // 0.6, 0.4 and 0.2.
        const float gain = static_cast<float>(kFadeFrames - i) / static_cast<float>(kFadeFrames + 1);
        tail.samples[i * kOutputChannels] = from[i * kOutputChannels] * gain;
        tail.samples[i * kOutputChannels + 1] = from[i * kOutputChannels + 1] * gain;
    }
}

int Mixer::Retract(int frames) noexcept {
    if (frames <= 0) {
        return 0;
    }
    std::lock_guard guard(lock_);
    frames = std::min(frames, kRetractFrames);
    for (const auto& voice : playing_) {
        Voice& v = *voice;
        // A song that joined the mix later gives back only what it added since.
        const int back = std::min({frames, v.historyFrames_, v.replayBegin_});
        // The replay buffer fills from its end towards its front, so the newest frame is put back
        // first. That leaves the frames in playing order, ahead of those still waiting to be
        // replayed.
        for (int i = back - 1; i >= 0; --i) {
            const int at = (v.historyEnd_ - back + i + kRetractFrames) % kRetractFrames;
            --v.replayBegin_;
            v.replay_[v.replayBegin_ * kOutputChannels] = v.history_[at * kOutputChannels];
            v.replay_[v.replayBegin_ * kOutputChannels + 1] = v.history_[at * kOutputChannels + 1];
        }
        v.historyEnd_ = (v.historyEnd_ - back + kRetractFrames) % kRetractFrames;
        v.historyFrames_ -= back;
        v.UpdatePosition();
    }
    for (Tail& tail : tails_) {
        // mixed counts the frames rendered since the fade began. Going back 100 with 300 mixed
        // resumes the fade at 200, or at its end if it is shorter than that; with 30 mixed and
        // fadeStart 500, it is shaped anew from frame 430 of the source.
        if (tail.mixed >= frames) {
            tail.mixed -= frames;
            tail.position = static_cast<int>(std::min<std::int64_t>(tail.mixed, kFadeFrames));
        } else {
            // The fade had not begun where the mix goes back to: it begins there now.
            tail.fadeStart = std::max(0, tail.fadeStart - static_cast<int>(frames - tail.mixed));
            tail.mixed = 0;
            tail.position = 0;
            ShapeFade(tail);
        }
    }
    return frames;
}

void Mixer::Render(float* out, int frames) noexcept {
    if (out == nullptr || frames <= 0) {
        return;
    }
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
}

// Moves the voice without destroying it, so its decoder is not freed while rendering. The next
// voice slides into place i, so a loop going forwards must not advance after this.
void Mixer::EndLocked(std::size_t i) {
    ended_.push_back(std::move(playing_[i]));
    playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
}

void Mixer::RenderChunkLocked(float* out, int frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * kOutputChannels;
    std::fill(out, out + samples, 0.0f);

    for (std::size_t i = 0; i < playing_.size();) {
        int got = 0;
        try {
            got = playing_[i]->Pull(scratch_.data(), frames);
        } catch (...) {
            // A decoder that fails is out of the mix: the song stops rather than half-plays.
            EndLocked(i);
            continue;
        }
        // A song that ran out partway still has its last frames mixed; after an exception nothing
        // of this chunk is added.
        for (int s = 0; s < got * kOutputChannels; ++s) {
            out[s] += scratch_[s];
        }
        if (got < frames) {
            // The decoder gave up (it loops at the end otherwise): the song has stopped by itself.
            EndLocked(i);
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
        // Counts on after the fade has ended, so that Retract can tell whether going back reaches
        // into it; the bound keeps the count of an idle tail from overflowing.
        if (tail.mixed < INT64_MAX / 2) {
            tail.mixed += frames;
        }
    }
}

}  // namespace audio
