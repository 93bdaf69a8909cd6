#include "audio/song_store.h"

#include <algorithm>

#include "audio/module_check.h"
#include "audio/module_file.h"

namespace audio {

namespace {

// Handles are given out once per process: never 0, never the same twice while the program runs.
std::atomic<std::uintptr_t> nextHandle{1};

}  // namespace

Song::Song(FileBytes bytes, std::string name)
    : name_(std::move(name)), file_(std::make_shared<const FileBytes>(std::move(bytes))) {}

void Song::Pack() noexcept {
    std::shared_ptr<const FileBytes> file;
    {
        std::lock_guard guard(fileLock_);
        file = file_;
    }
    if (!file) {
        return;
    }
    try {
        auto packed = std::make_shared<const PackedBytes>(file->bytes());
        std::lock_guard guard(fileLock_);
        packed_ = std::move(packed);
        file_.reset();
    } catch (...) {
        // Kept as read: packing only saves memory.
    }
    // The bytes as read go here, or with the last decoder being made from them.
}

std::shared_ptr<Song> SongStore::Read(const char* path) {
    auto data = ReadModuleFile(NativePath(path));
    if (!data || IsTruncatedModule(data->bytes())) {
        return nullptr;
    }
    return std::make_shared<Song>(std::move(*data), path);
}

FMUSIC_MODULE* SongStore::Add(std::shared_ptr<Song> song) {
    songs_.reserve(songs_.size() + 1);
    // After the last value the counter stays at 0, and no more songs load.
    std::uintptr_t handle = nextHandle.load();
    do {
        if (handle == 0) {
            return nullptr;
        }
    } while (!nextHandle.compare_exchange_weak(handle, handle + 1));
    songs_.push_back({handle, std::move(song)});
    return reinterpret_cast<FMUSIC_MODULE*>(handle);
}

Song* SongStore::Find(FMUSIC_MODULE* handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto it = std::find_if(songs_.begin(), songs_.end(), [value](const Held& held) { return held.handle == value; });
    return it == songs_.end() ? nullptr : it->song.get();
}

std::shared_ptr<Song> SongStore::Share(const Song* song) const {
    const auto index = IndexOf(song);
    return index ? songs_[*index].song : nullptr;
}

bool SongStore::Remove(const Song* song) {
    const auto index = IndexOf(song);
    if (!index) {
        return false;
    }
    songs_.erase(songs_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

std::optional<std::size_t> SongStore::IndexOf(const Song* song) const {
    for (std::size_t i = 0; i < songs_.size(); ++i) {
        if (songs_[i].song.get() == song) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace audio
