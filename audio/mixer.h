// The mixer behind the playback library: the loaded songs and what plays, rendered on demand.
// Render() is called by the audio device's thread (or by a test); everything else by one
// controlling thread. No method throws: the library's C callers and the device's callback cannot
// take an exception, so each method catches at its edge and reports failure (or renders silence).
#pragma once

#include <array>
#include <atomic>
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

struct Song;

// The decoder calls a test can make fail, through Mixer::SetDecoderFaultForTesting.
enum class DecoderCall { Load, Read, Seek };
using DecoderFault = void (*)(DecoderCall call);

class Mixer {
public:
    explicit Mixer(std::int32_t sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::int32_t SampleRate() const { return sampleRate_; }

    // Reads and decodes a module file; null for anything that is not a complete module.
    // A handle is a number given out once per process, never an address: a freed song's handle
    // matches no later song, whatever the allocator reuses, and neither does one from a mixer
    // that is gone.
    FMUSIC_MODULE* Load(const char* path) noexcept;
    // Each returns false, doing nothing, for a song this mixer does not hold (null, freed, foreign).
    // When the decoder fails (throws) during Play or Stop, the song is left out of the mix, and
    // the call returns false.
    bool Play(FMUSIC_MODULE* song) noexcept;
    bool Stop(FMUSIC_MODULE* song) noexcept;
    bool Free(FMUSIC_MODULE* song) noexcept;
    // Frees every song still held.
    void FreeAll() noexcept;

    bool IsPlaying(FMUSIC_MODULE* song) noexcept;
    // True while a stopped or freed song is still fading out.
    bool IsFading() noexcept;
    // Waits until no fade is left, or the timeout has passed; true if none is left.
    bool WaitForFades(std::chrono::milliseconds timeout) noexcept;
    // True while any song plays or fades: while there is something to hear. Any thread.
    bool IsAudible() noexcept;

    // Mixes `frames` stereo frames of everything that plays into `out` (interleaved, overwritten).
    // A song whose decoder fails is taken out of the mix and adds silence.
    void Render(float* out, int frames) noexcept;

    // One pass through the song from its beginning to where it goes round again, and how long it
    // has played since it was started or rewound, in milliseconds; 0 for a song this mixer does
    // not hold. Working out the length walks through the whole song, holding the audio thread off
    // meanwhile: a caller that needs it often keeps it.
    std::int32_t LengthMs(FMUSIC_MODULE* song) noexcept;
    std::int32_t PositionMs(FMUSIC_MODULE* song) noexcept;

    // Test seam: `fault` runs just before each decoder call (null: none), and an exception it
    // throws stands for one thrown by the decoder.
    void SetDecoderFaultForTesting(DecoderFault fault) noexcept { fault_.store(fault); }

private:
    struct HeldSong {
        std::uintptr_t handle;
        std::unique_ptr<Song> song;
    };
    struct Tail {
        std::array<float, kFadeFrames * kOutputChannels> samples{};
        int position = kFadeFrames;  // kFadeFrames: idle
    };

    // The song behind a handle, or null for one this mixer does not hold.
    Song* Find(FMUSIC_MODULE* handle) const;
    bool IsFadingLocked() const;
    // Moves a playing song out of the mix into a fading tail. Caller holds lock_.
    void FadeOutLocked(Song* song) noexcept;
    void RenderChunkLocked(float* out, int frames) noexcept;
    // Throws what the decoder throws.
    void RewindLocked(Song* song);
    // Copies the song's next frames into out; fewer than asked once the decoder has given up.
    // Throws what the decoder throws.
    int PullLocked(Song* song, float* out, int frames);
    void InjectFault(DecoderCall call) const;

    const std::int32_t sampleRate_;

    // Controlling thread only. The decoder state inside each song is touched by the audio thread
    // only while the song is in playing_, and by the controlling thread only under lock_.
    std::vector<HeldSong> songs_;

    std::mutex lock_;
    // Protected by lock_. Capacity is reserved as songs load, so the audio thread never grows it.
    std::vector<Song*> playing_;
    // Protected by lock_.
    std::array<Tail, 4> tails_{};
    // Signalled by the audio thread when the last fade has been mixed.
    std::condition_variable fadesDone_;
    // Audio thread only (under lock_): one song's frames before they are added to the mix.
    std::vector<float> scratch_;
    // Set by a test; read by both threads.
    std::atomic<DecoderFault> fault_{nullptr};
};

}  // namespace audio
