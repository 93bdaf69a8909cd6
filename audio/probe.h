// The tests' view of the playback core's background work: waits for it and counts of what it
// holds, read from the inside of the playback, its decoder cache and its songs. Linked only into
// what tests and tools use (fmod_probe, and through render.h fmod_inside); the library the
// program ships has none of it.
//
// Ownership: any thread, also while the controlling thread is inside a call or closing. It only
// reads, under the locks of what it reads; the waits add tasks of their own to the cache's queue.
#pragma once

#include <sys/types.h>

#include <chrono>

#include "audio/playback.h"

namespace audio {

class PlaybackProbe {
public:
    // Waits until the cache's thread has done every task asked of it before the call (decoders
    // to make or let go, lengths asked for), or the timeout has passed; true if so, and true when
    // there is no thread (nothing asked yet, or closed).
    static bool WaitForPreparations(Playback& playback, std::chrono::milliseconds timeout);
    // Waits until the cache's thread has done the idle work queued before the call (among it the
    // packing of every song loaded so far), which it begins once nothing else has been asked of it
    // for a while; true if so within the timeout, and true when there is no thread.
    static bool WaitForPacking(Playback& playback, std::chrono::milliseconds timeout);
    // How many songs hold a decoder now, in the cache or taken for playing.
    static int PreparedSongs(Playback& playback);
    // How many loaded songs hold their file packed. Not while the controlling thread loads or
    // frees songs.
    static int PackedSongs(const Playback& playback);
    // Whether the thread `tid` (a system thread id) sleeps until the cache's thread has made a
    // decoder or worked out a length: a Play that waits for its song's decoder. Read from the
    // kernel's view of the thread (the futex it waits on), so it holds only while it sleeps.
    static bool WaitsForTheCache(Playback& playback, pid_t tid);
    // Waits until a Close has dropped the cache's queued work (its thread begins nothing after
    // that), or the timeout has passed; true if it has.
    static bool WaitUntilClosing(Playback& playback, std::chrono::milliseconds timeout);

private:
    // Queues a task of its own behind the others (the idle ones, or the asked ones) and waits
    // until it has run.
    static bool WaitBehindQueue(DecoderCache& cache, bool idle, std::chrono::milliseconds timeout);
};

}  // namespace audio
