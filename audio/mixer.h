// The mixer behind the playback library: the loaded songs and what plays, rendered on demand.
// Render() is called by the audio device's thread (or by a test); everything else by one
// controlling thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/fmodtypes.h"

namespace audio {

inline constexpr int kOutputChannels = 2;
// Stop and free fade the song out over this many frames (about 6 ms at 44.1 kHz) instead of
// cutting it, which would click.
inline constexpr int kFadeFrames = 256;
// Songs are decoded this many frames at a time.
inline constexpr int kDecodeBlockFrames = 512;

class Mixer {
public:
    explicit Mixer(std::int32_t sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::int32_t SampleRate() const { return sampleRate_; }

    // Reads and decodes a module file; null for anything that is not a complete module.
    FMUSIC_MODULE* Load(const char* path);
    // Each returns false, doing nothing, for a song this mixer does not hold (null, freed, foreign).
    bool Play(FMUSIC_MODULE* song);
    bool Stop(FMUSIC_MODULE* song);
    bool Free(FMUSIC_MODULE* song);
    // Frees every song still held.
    void FreeAll();

    bool IsPlaying(FMUSIC_MODULE* song);
    // True while a stopped or freed song is still fading out.
    bool IsFading();
    // Waits until no fade is left, or the timeout has passed; true if none is left.
    bool WaitForFades(std::chrono::milliseconds timeout);
    // True while any song plays or fades: while there is something to hear. Any thread.
    bool IsAudible();

    // Mixes `frames` stereo frames of everything that plays into `out` (interleaved, overwritten).
    void Render(float* out, int frames);

private:
    struct Tail {
        std::array<float, kFadeFrames * kOutputChannels> samples{};
        int position = kFadeFrames;  // kFadeFrames: idle
    };

    bool Holds(FMUSIC_MODULE* song) const;
    bool IsFadingLocked() const;
    // Moves a playing song out of the mix into a fading tail. Caller holds lock_.
    void FadeOutLocked(FMUSIC_MODULE* song);
    void RenderChunkLocked(float* out, int frames);
    void RewindLocked(FMUSIC_MODULE* song);
    // Copies the song's next frames into out; fewer than asked once the decoder has given up.
    int PullLocked(FMUSIC_MODULE* song, float* out, int frames);

    const std::int32_t sampleRate_;

    // Controlling thread only. The decoder state inside each song is touched by the audio thread
    // only while the song is in playing_, and by the controlling thread only under lock_.
    std::vector<std::unique_ptr<FMUSIC_MODULE>> songs_;

    std::mutex lock_;
    // Protected by lock_. Capacity is reserved as songs load, so the audio thread never grows it.
    std::vector<FMUSIC_MODULE*> playing_;
    // Protected by lock_.
    std::array<Tail, 4> tails_{};
    // Signalled by the audio thread when the last fade has been mixed.
    std::condition_variable fadesDone_;
    // Audio thread only (under lock_): one song's frames before they are added to the mix.
    std::vector<float> scratch_;
};

}  // namespace audio
