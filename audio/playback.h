// What the library's calls do with the song store, the decoder cache and the mixer: a song is
// loaded into the store, its decoder comes from the cache, and it plays as a voice in the mixer.
// Every method is for the controlling thread, the one that makes the library's calls (fmod.h:
// one thread at a time); the sound device's thread sees only the mixer, the cache's thread only
// the cache and the songs.
// Errors other than the decoder's (which leave a song silent and a call returning false) are
// thrown, to the library's C interface.
//
// A song's decoder exists only for the songs that may be played next: the song played last (at
// first, the first song loaded), the songs loaded just before and after it, and any song that
// plays. A Play of a song whose decoder is not ready waits for that song alone, making it itself
// if the cache's thread has not begun it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "audio/decoder.h"
#include "audio/decoder_cache.h"
#include "audio/fmodtypes.h"
#include "audio/mixer.h"
#include "audio/song_store.h"

namespace audio {

class Playback {
public:
    explicit Playback(std::int32_t sampleRate);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    Mixer& mixer() { return *mixer_; }
    // For a sound device that may outlive the playback.
    std::shared_ptr<Mixer> SharedMixer() { return mixer_; }

    // Reads a module file and checks it; null for anything that is not a complete module. A file
    // the decoder is sure to accept gets its decoder later; any other is decoded here, and
    // refused if the decoder refuses it. Should a decoder that was sure to come fail after all
    // (no memory), the song stays silent: Play returns false, says once on stderr which song
    // cannot be played and why, and a later Play tries again.
    FMUSIC_MODULE* Load(const char* path);
    // Each returns false, doing nothing, for a song this playback does not hold (null, freed,
    // foreign). When the decoder fails during Play or Stop, the song is left out of the mix, and
    // the call returns false.
    bool Play(FMUSIC_MODULE* handle);
    bool Stop(FMUSIC_MODULE* handle);
    bool Free(FMUSIC_MODULE* handle);
    // Frees every song still held.
    void FreeAll();
    // Ends the background work (a decoder being made is finished first, queued work is
    // dropped, nothing new is begun), then frees every song. The destructor does the same.
    void Close();

    bool IsPlaying(FMUSIC_MODULE* handle);
    // One pass through the song from its beginning to where it goes round again, in
    // milliseconds; worked out once, by the cache's thread. 0 for a song not held.
    std::int32_t LengthMs(FMUSIC_MODULE* handle);
    // How long the song has played since it was started, as far as mixed; 0 when stopped.
    std::int32_t PositionMs(FMUSIC_MODULE* handle);

private:
    // The tests' view of the background work (probe.h), linked only into what tests and tools
    // use.
    friend class PlaybackProbe;

    // Tells the cache which songs should hold a decoder.
    void UpdateWanted();
    // Gives the cache back the decoders of songs that left the mix by themselves.
    void CollectEnded();
    // Says on stderr, once until the song plays again, why it cannot be played.
    void Report(const Song& song, const std::string& why);

    SongStore store_;
    // The song played last; null until the first Play.
    const Song* focus_ = nullptr;
    std::unordered_set<const Song*> unplayable_;  // reported
    std::shared_ptr<Mixer> mixer_;
    DecoderCache cache_;
};

}  // namespace audio
