#include "audio/probe.h"

#include <sys/syscall.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace audio {

bool PlaybackProbe::WaitBehindQueue(DecoderCache& cache, bool idle, std::chrono::milliseconds timeout) {
    std::unique_lock guard(cache.lock_);
    if (cache.quit_ || !cache.thread_.joinable()) {
        return true;
    }
    // Queued as the cache queues its own, without counting as something asked: the idle work
    // still waits for the quiet it waits for.
    auto ran = std::make_shared<bool>(false);
    (idle ? cache.idle_ : cache.tasks_).push_back([&cache, ran] {
        std::lock_guard done(cache.lock_);
        *ran = true;
        cache.done_.notify_all();
    });
    cache.work_.notify_all();
    return cache.done_.wait_for(guard, timeout, [&] { return *ran; });
}

bool PlaybackProbe::WaitForPreparations(Playback& playback, std::chrono::milliseconds timeout) {
    return WaitBehindQueue(playback.cache_, false, timeout);
}

bool PlaybackProbe::WaitForPacking(Playback& playback, std::chrono::milliseconds timeout) {
    return WaitBehindQueue(playback.cache_, true, timeout);
}

int PlaybackProbe::PreparedSongs(Playback& playback) {
    DecoderCache& cache = playback.cache_;
    std::lock_guard guard(cache.lock_);
    int ready = 0;
    for (const auto& [song, entry] : cache.entries_) {
        ready += entry.state == DecoderCache::State::Ready || entry.state == DecoderCache::State::Lent ? 1 : 0;
    }
    return ready;
}

int PlaybackProbe::PackedSongs(const Playback& playback) {
    int packed = 0;
    for (std::size_t i = 0; i < playback.store_.Size(); ++i) {
        const Song& song = *playback.store_.At(i);
        std::lock_guard guard(song.fileLock_);
        packed += song.packed_ != nullptr && song.file_ == nullptr ? 1 : 0;
    }
    return packed;
}

bool PlaybackProbe::WaitsForTheCache(Playback& playback, pid_t tid) {
    // The system call the thread sleeps in and its first argument: a futex wait on a word inside
    // the cache's condition variable.
    std::FILE* file = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/syscall").c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    long call = -1;
    unsigned long address = 0;
    const int got = std::fscanf(file, "%ld %lx", &call, &address);
    std::fclose(file);
    const auto begin = reinterpret_cast<std::uintptr_t>(&playback.cache_.done_);
    return got == 2 && call == SYS_futex && address >= begin &&
           address < begin + sizeof(playback.cache_.done_);
}

bool PlaybackProbe::WaitUntilClosing(Playback& playback, std::chrono::milliseconds timeout) {
    // Close says so to nobody: asked again at short intervals.
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard guard(playback.cache_.lock_);
            if (playback.cache_.quit_) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace audio
