// The loaded songs: each one's file as it was read, its handle, and its length once known.
//
// Ownership: the store itself (the list of songs and their handles) belongs to the controlling
// thread. A Song is shared with the decoder cache's tasks, which may outlive its place in the
// store; its file has a lock of its own (any thread), and its length is written once, by
// whichever thread first works it out (the cache's thread, or the controlling thread when the
// cache has none).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/fmodtypes.h"
#include "audio/file_bytes.h"
#include "audio/packed_bytes.h"

namespace audio {

class Song {
public:
    Song(FileBytes bytes, std::string name);

    // The path it was loaded from, as given.
    const std::string& name() const { return name_; }

    // The file as it was at load: every decoder of the song is made from it, so a file deleted
    // or replaced afterwards changes nothing. Calls `use` with the bytes as read, or unpacked for
    // the call; throws what unpacking throws. Any thread.
    template <typename Use>
    auto WithBytes(Use&& use) const {
        std::shared_ptr<const FileBytes> file;
        std::shared_ptr<const PackedBytes> packed;
        {
            std::lock_guard guard(fileLock_);
            file = file_;
            packed = packed_;
        }
        if (file) {
            return use(file->bytes());
        }
        const FileBytes unpacked = packed->Unpack();
        return use(unpacked.bytes());
    }
    // Packs the file, once; kept as read if packing fails. Any thread.
    void Pack() noexcept;

    // -1 until worked out.
    std::int32_t LengthMs() const { return lengthMs_.load(std::memory_order_acquire); }
    void KeepLength(std::int32_t ms) { lengthMs_.store(ms, std::memory_order_release); }

private:
    // The tests' view of whether the file is packed (probe.h).
    friend class PlaybackProbe;

    const std::string name_;
    mutable std::mutex fileLock_;
    std::shared_ptr<const FileBytes> file_;      // fileLock_; a decoder being made keeps it too
    std::shared_ptr<const PackedBytes> packed_;  // fileLock_
    std::atomic<std::int32_t> lengthMs_{-1};
};

// Controlling thread only.
class SongStore {
public:
    // Reads a module file and checks its structure: null for anything that is not a complete
    // module. Whether the decoder accepts it is for the caller to find out.
    static std::shared_ptr<Song> Read(const char* path);

    // Gives the song its handle: a number given out once per process, never an address, so a
    // freed song's handle matches no later song whatever the allocator reuses, and neither does
    // one from a store that is gone. Null once the numbers have run out.
    FMUSIC_MODULE* Add(std::shared_ptr<Song> song);
    // The song behind a handle, or null for one this store does not hold.
    Song* Find(FMUSIC_MODULE* handle) const;
    std::shared_ptr<Song> Share(const Song* song) const;
    // Takes the song out; false if it was not held.
    bool Remove(const Song* song);
    // In load order.
    std::size_t Size() const { return songs_.size(); }
    Song* At(std::size_t index) const { return songs_[index].song.get(); }
    std::optional<std::size_t> IndexOf(const Song* song) const;
    FMUSIC_MODULE* HandleAt(std::size_t index) const { return reinterpret_cast<FMUSIC_MODULE*>(songs_[index].handle); }

private:
    struct Held {
        std::uintptr_t handle;
        std::shared_ptr<Song> song;
    };
    std::vector<Held> songs_;
};

}  // namespace audio
