// The mixer: the songs that play, the fades of those stopped, and what Retract can take back,
// rendered on demand by the sound device's thread.
//
// Ownership: everything here is protected by the one render lock, lock_. Render and Retract are
// called by the thread that renders (the sound device's, or a test's); the other methods by the
// controlling thread, which never does decoder work under the lock: it makes a voice ready
// (decoder made, rewound, first block read) before adding it, and a voice taken out has its fade already
// decoded. A voice's decoder belongs to the mixer from Add until the voice comes back
// from Remove or TakeEnded.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/decoder.h"

namespace audio {

class Song;

// Stop and free fade the song out over this many frames (about 6 ms at 44.1 kHz) instead of
// cutting it, which would click.
inline constexpr int kFadeFrames = 256;
// How much of what was rendered Retract can take back (about 370 ms at 44.1 kHz): more than a
// sound server keeps queued.
inline constexpr int kRetractFrames = 16384;

// One song in the mix.
class Voice {
public:
    // Takes the song's first block (read ahead by Decoder::Prime), so that a fade is ready the
    // moment the voice is in the mix; from then on a fade's worth is always decoded ahead.
    // Throws what the decoder throws.
    Voice(const Song& song, std::unique_ptr<Decoder> decoder, std::int32_t rate);
    const Song& song() const { return song_; }
    // The decoder back, when the voice has left the mix.
    std::unique_ptr<Decoder> TakeDecoder() { return std::move(decoder_); }

private:
    friend class Mixer;
    // Copies the next `frames` frames into out and keeps at least a fade's worth decoded ahead;
    // fewer than asked once the decoder has given up. Throws what the decoder throws.
    int Pull(float* out, int frames);
    // Reads blocks until a fade's worth of frames is ready or the decoder gives up.
    void TopUp();
    // Copies what is ready without taking it: the frames a fade starts with.
    int Peek(float* out, int frames) const;
    int Ready() const { return kRetractFrames - replayBegin_ + decodedEnd_ - decodedBegin_; }
    void UpdatePosition();

    const Song& song_;
    std::unique_ptr<Decoder> decoder_;
    const std::int32_t rate_;
    bool exhausted_ = false;
    // Decoded frames not yet mixed. The decoder is always read in whole blocks: its output differs
    // in the last bits with the size of each read, and this way the song sounds the same whatever
    // the device asks for.
    std::array<float, 2 * kDecodeBlockFrames * kOutputChannels> decoded_{};
    int decodedBegin_ = 0;
    int decodedEnd_ = 0;
    // The frames the voice last added to the mix, a ring ending at `historyEnd_`; and the frames
    // Retract took back, to be played before the decoded ones, held at the end of `replay_` from
    // `replayBegin_` on.
    std::vector<float> history_;
    int historyEnd_ = 0;
    int historyFrames_ = 0;
    std::vector<float> replay_;
    int replayBegin_ = kRetractFrames;
    // Milliseconds played as far as mixed.
    std::int32_t positionMs_ = 0;
};

class Mixer {
public:
    explicit Mixer(std::int32_t sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::int32_t SampleRate() const { return sampleRate_; }

    // Room for this many voices, so that Render never allocates. Controlling thread.
    void Reserve(std::size_t voices);
    // Puts a voice into the mix. Controlling thread.
    void Add(std::unique_ptr<Voice> voice);
    // Takes the song's voice out of the mix, fading it from where the mix is; null if it does
    // not play. Controlling thread.
    std::unique_ptr<Voice> Remove(const Song& song);
    // The voices that left the mix by themselves, their decoder having failed or given up.
    // Controlling thread.
    std::vector<std::unique_ptr<Voice>> TakeEnded();
    // Nothing can hear the mix (no sound output can be opened for it): every song leaves it as one
    // whose decoder gave up, to be taken back with TakeEnded, and the fades still to come are
    // dropped. The sound device's supervisor, while nothing renders.
    void EndAll() noexcept;
    bool Plays(const Song& song);
    // Milliseconds the song has played as far as mixed; 0 when it does not play.
    std::int32_t PositionMs(const Song& song);

    // True while a stopped or freed song is still fading out.
    bool IsFading();
    // Waits until no fade is left, or the timeout has passed; true if none is left.
    bool WaitForFades(std::chrono::milliseconds timeout);
    // True while any song plays or fades: while there is something to hear. Any thread.
    bool IsAudible() noexcept;
    // How often a song was put into the mix or taken out of it so far, and whether the last of
    // those took one out (a Stop or a Free), which the Play of a song change may yet follow. Any
    // thread, without the lock.
    std::uint64_t Changes() const noexcept { return changes_.load(std::memory_order_acquire); }
    bool ChangeIsStop() const noexcept { return lastTookOut_.load(std::memory_order_acquire); }

    // Mixes `frames` stereo frames of everything that plays into `out` (interleaved, overwritten).
    // A voice whose decoder fails leaves the mix and adds silence.
    void Render(float* out, int frames) noexcept;
    // Takes back the last `frames` rendered frames, which were never heard: the next Render
    // renders from there again, as if they had never been rendered, but with the commands given
    // since. A song still playing renders the same frames again; one stopped or freed since fades
    // out from there; one started since starts there. At most kRetractFrames; returns how many
    // were taken back. Called by the thread that renders.
    int Retract(int frames) noexcept;

private:
    struct Tail {
        std::array<float, kFadeFrames * kOutputChannels> samples{};
        int position = kFadeFrames;  // kFadeFrames: idle
        // The song as it would have gone on: its last mixed frames, then the frames it would
        // have played next, un-faded; the fade starts at frame `fadeStart` of it.
        std::vector<float> source;
        int fadeStart = 0;
        // Frames mixed since the fade started, silence after its end included.
        std::int64_t mixed = INT64_MAX;
    };

    bool IsFadingLocked() const;
    void FadeOutLocked(Voice& voice);
    static void ShapeFade(Tail& tail);
    void RenderChunkLocked(float* out, int frames);
    // Moves voice i out of the mix, to the ended ones.
    void EndLocked(std::size_t i);

    const std::int32_t sampleRate_;

    std::mutex lock_;
    std::vector<std::unique_ptr<Voice>> playing_;
    std::vector<std::unique_ptr<Voice>> ended_;
    std::array<Tail, 4> tails_{};  // each tail's source is sized at construction
    // Signalled by the rendering thread when the last fade has been mixed.
    std::condition_variable fadesDone_;
    // One voice's frames before they are added to the mix.
    std::vector<float> scratch_;
    // Written under the lock by the controlling thread.
    std::atomic<std::uint64_t> changes_{0};
    std::atomic<bool> lastTookOut_{false};
};

}  // namespace audio
