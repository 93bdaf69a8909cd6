// The mixer behind the playback library: the loaded songs and what plays, rendered on demand.
// Render() is called by the audio device's thread (or by a test); everything else by one
// controlling thread. No method throws: the library's C callers and the device's callback cannot
// take an exception, so each method catches at its edge and reports failure (or renders silence).
//
// A loaded song keeps its file's bytes, packed once the start-up's work is done; its decoder (well over a megabyte of player state each,
// slow to create on fresh memory) exists only for the songs that may be played next: the song
// played last (at first, the first song loaded), the songs loaded just before and after it, and
// any song that plays. A preparation thread creates those decoders in the background and lets the
// others go; it sleeps while there is no such work. A Play of a song whose decoder is not ready
// waits for that song alone, creating it itself if the thread has not begun it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/fmodtypes.h"

namespace audio {

inline constexpr int kOutputChannels = 2;
// Stop and free fade the song out over this many frames (about 6 ms at 44.1 kHz) instead of
// cutting it, which would click.
inline constexpr int kFadeFrames = 256;
// Songs are decoded this many frames at a time.
inline constexpr int kDecodeBlockFrames = 512;
// How much of what was rendered Retract can take back (about 370 ms at 44.1 kHz): more than a
// sound server keeps queued.
inline constexpr int kRetractFrames = 16384;

struct Song;
struct Decoder;
class FileBytes;

// The decoder calls a test can make fail, through Mixer::SetDecoderFaultForTesting. Load runs on
// whichever thread creates the decoder.
enum class DecoderCall { Load, Read, Seek };
using DecoderFault = void (*)(DecoderCall call);

class Mixer {
public:
    explicit Mixer(std::int32_t sampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::int32_t SampleRate() const { return sampleRate_; }

    // Reads a module file and checks it; null for anything that is not a complete module. A file
    // the decoder is sure to accept gets its decoder later (see above); any other is decoded here,
    // and refused if the decoder refuses it. Should a decoder that was sure to come fail after all
    // (no memory), the song stays silent: Play returns false.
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

    // Waits until the preparation thread has nothing left to do, or the timeout has passed; true
    // if it is idle.
    bool WaitForPreparations(std::chrono::milliseconds timeout) noexcept;
    // Waits until every loaded song's file is packed, which the preparation thread does once
    // nothing else has been asked of it for a while; true if so within the timeout.
    bool WaitForPacking(std::chrono::milliseconds timeout) noexcept;
    // How many songs hold a decoder now.
    int PreparedSongs() noexcept;
    // How many songs hold their file packed.
    int PackedSongs() noexcept;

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
    // Takes back the last `frames` rendered frames, which were never heard: the next Render
    // renders from there again, as if they had never been rendered, but with the commands given
    // since. A song still playing renders the same frames again; one stopped or freed since fades
    // out from there; one started since starts there. At most kRetractFrames; returns how many
    // were taken back. Called by the thread that renders.
    int Retract(int frames) noexcept;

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
        // Shared with a preparation that is queued or running.
        std::shared_ptr<Song> song;
    };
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

    // The song behind a handle, or null for one this mixer does not hold.
    Song* Find(FMUSIC_MODULE* handle) const;
    bool IsFadingLocked() const;
    // Moves a playing song out of the mix into a fading tail. Caller holds lock_.
    void FadeOutLocked(Song* song) noexcept;
    static void ShapeFade(Tail& tail) noexcept;
    void RenderChunkLocked(float* out, int frames) noexcept;
    // Throws what the decoder throws.
    void RewindLocked(Song* song);
    // Copies the song's next frames into out; fewer than asked once the decoder has given up.
    // Throws what the decoder throws.
    int PullLocked(Song* song, float* out, int frames);
    void InjectFault(DecoderCall call) const;
    // Throws what the decoder throws.
    std::unique_ptr<Decoder> CreateDecoder(Song& song) const;
    // Packs the files of the songs waiting for it until there are none or `interrupted` says
    // so. Preparation thread only; caller holds lock_, released while a file is packed.
    void PackLocked(std::unique_lock<std::mutex>& guard, const std::function<bool()>& interrupted);

    // Marks which songs should hold a decoder, queues those that lack one and lets the others'
    // go; StartPreparing() sets the thread to it. Controlling thread only. Throws nothing.
    void UpdatePreparations();
    // Makes sure the song holds a decoder: waits if the preparation thread is creating it,
    // creates it here if not. False if the decoder cannot be created. Caller holds lock_.
    bool EnsurePreparedLocked(std::unique_lock<std::mutex>& guard, Song* song) noexcept;
    // Puts a newly created decoder (null if creating it failed) into the song, or lets it go if
    // the song no longer wants one. Caller holds lock_.
    void FinishPreparationLocked(Song* song, std::unique_ptr<Decoder> decoder);
    void Prepare();
    // Wakes the preparation thread if there is work, starting it the first time. Controlling
    // thread only.
    void StartPreparing() noexcept;
    void StopPreparing() noexcept;

    const std::int32_t sampleRate_;

    // Controlling thread only. The decoder state inside each song is touched by the audio thread
    // only while the song is in playing_, and by the other threads only under lock_.
    std::vector<HeldSong> songs_;
    // Controlling thread only: the song played last; null until the first Play.
    Song* focus_ = nullptr;

    std::mutex lock_;
    // Protected by lock_. Capacity is reserved as songs load, so the audio thread never grows it.
    std::vector<Song*> playing_;
    // Protected by lock_; each tail's source is sized at construction.
    std::array<Tail, 4> tails_{};
    // Signalled by the audio thread when the last fade has been mixed.
    std::condition_variable fadesDone_;
    // Audio thread only (under lock_): one song's frames before they are added to the mix.
    std::vector<float> scratch_;
    // Protected by lock_: songs waiting for the preparation thread, and decoders it is to let go
    // (freeing a decoder takes a while too).
    std::deque<std::shared_ptr<Song>> preparations_;
    std::vector<std::unique_ptr<Decoder>> disposals_;
    bool busy_ = false;  // the thread is at work on something it took from them
    // Protected by lock_: songs whose files are still to be packed, and whether one is being.
    std::deque<std::weak_ptr<Song>> packings_;
    bool packing_ = false;
    bool quit_ = false;
    // Signalled when there is work for the thread, or it is to end.
    std::condition_variable work_;
    // Signalled by whoever finishes creating a decoder, and by the thread when it has no work.
    std::condition_variable prepared_;
    // Controlling thread only: started with the first work, joined at the end.
    std::thread preparer_;
    // Set by a test; read by every thread.
    std::atomic<DecoderFault> fault_{nullptr};
};

}  // namespace audio
