// The songs' decoders, made ahead of need on a thread of their own. A decoder is well over a
// megabyte of player state and slow to make on fresh memory, so only the songs that may be played
// next hold one; the cache's thread makes those and lets the others go. The thread runs a plain
// queue of tasks (make a song's decoder, let one go, work out a length asked for), and once
// nothing has been asked for a while, idle tasks (pack a song's file, work out the length of a
// song whose decoder was made elsewhere, hand freed memory back to the system).
//
// Ownership: every method is for the controlling thread, the one that makes the library's calls
// (fmod.h: one thread at a time). The queue and the table of decoders are protected by lock_ and
// shared with the cache's thread, which runs the tasks outside the lock. A decoder taken with
// Take belongs to the caller until it is given back or disposed of.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/decoder.h"
#include "audio/song_store.h"

namespace audio {

class DecoderCache {
public:
    // Decoders are read ahead at `rate`.
    explicit DecoderCache(std::int32_t rate);
    // A decoder being made is finished first (the decoder cannot be interrupted); queued work is
    // dropped.
    ~DecoderCache();
    // Ends the thread as the destructor does; from then on decoders are made and let go by the
    // caller.
    void Stop();
    DecoderCache(const DecoderCache&) = delete;
    DecoderCache& operator=(const DecoderCache&) = delete;

    // Makes the song's decoder here; throws what the decoder throws. For a file only the decoder
    // can judge, at load; the decoder is then kept with Keep.
    std::unique_ptr<Decoder> Make(const Song& song) const;
    void Keep(const std::shared_ptr<Song>& song, std::unique_ptr<Decoder> decoder);
    // The songs that should hold a decoder, the most urgent first (a song taken for playing
    // counts as held): those without one are queued, the others' decoders let go.
    void Want(const std::vector<std::shared_ptr<Song>>& songs);
    // The song's decoder, to play it: the one ready, or the one being made, waited for, or else
    // made here at once. Null if it cannot be made, with `why` said; the next Take tries again.
    std::unique_ptr<Decoder> Take(const std::shared_ptr<Song>& song, std::string& why);
    // A decoder taken and no longer played: kept while its song is wanted, else let go.
    void GiveBack(const Song& song, std::unique_ptr<Decoder> decoder);
    // A freed song: its decoder is let go, one being made as soon as it is done.
    void Forget(const Song& song);
    // Lets a decoder go on the cache's thread (freeing one takes a while too), or here when a
    // few are already waiting for it or there is no thread.
    void Dispose(std::unique_ptr<Decoder> decoder);
    // Packs the song's file once things are quiet.
    void PackLater(const std::shared_ptr<Song>& song);
    // The song's length: kept, or worked out now on the cache's thread. 0 if it cannot be.
    std::int32_t LengthMs(const std::shared_ptr<Song>& song);

private:
    // The tests' view of the queue and the table (probe.h), linked only into what tests and tools
    // use.
    friend class PlaybackProbe;

    enum class State {
        Queued,   // waiting for the thread
        Running,  // being made, by the thread or by a Take
        Ready,    // `decoder` is there
        Lent,     // taken for playing
        Failed,   // making it failed; the next Take tries again
        None,
    };
    struct Entry {
        State state = State::None;
        bool wanted = false;
        std::unique_ptr<Decoder> decoder;
        std::string failure;  // why making it failed
    };
    using Task = std::function<void()>;

    // Caller holds lock_. Queues a task and starts the thread the first time; false (nothing
    // queued) if no thread can be had.
    bool PostLocked(Task task, bool idle);
    // Puts a newly made decoder (null if making it failed) into the song's entry, or lets it go
    // if the song no longer wants one. Caller holds lock_.
    void FinishLocked(const Song& song, std::unique_ptr<Decoder> decoder, std::string failure,
                      std::vector<std::unique_ptr<Decoder>>& letGo);
    void Prepare(const std::shared_ptr<Song>& song);
    // The decoder, made here; null with `why` said if it cannot be.
    std::unique_ptr<Decoder> TryMake(const Song& song, std::string& why) const;
    void WorkOutLength(const std::shared_ptr<Song>& song);
    void LengthLaterLocked(const std::shared_ptr<Song>& song);
    void TrimLaterLocked();
    void Run();

    const std::int32_t rate_;

    std::mutex lock_;
    // Protected by lock_.
    std::unordered_map<const Song*, Entry> entries_;
    std::deque<Task> tasks_;
    std::deque<Task> idle_;
    bool trimQueued_ = false;
    int disposing_ = 0;  // decoders queued to be let go
    bool quit_ = false;
    std::chrono::steady_clock::time_point lastAsked_{};
    // Signalled when there is work for the thread, or it is to end. The thread alone waits on it.
    std::condition_variable work_;
    // Signalled when a decoder is made or given back and when a length asked for is worked out:
    // a Take or a LengthMs waits for it.
    std::condition_variable done_;
    // Controlling thread only: started with the first task, joined by Stop.
    std::thread thread_;
};

}  // namespace audio
