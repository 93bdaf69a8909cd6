#include "audio/decoder_cache.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace audio {

namespace {

// The thread's name, as the system shows it.
constexpr char kThreadName[] = "zoq-prepare";
// Work ahead of need gives way to the program's own threads (the window being built at
// start-up) wherever they share a processor. A Play that needs a song still queued makes it
// itself, and one that waits for this thread leaves it the processor while it waits.
constexpr int kThreadNice = 10;
// Idle tasks wait until nothing has been asked for this long: packing and handing memory back
// stop the program's other threads for moments.
constexpr std::chrono::milliseconds kSettleDelay{300};
// Decoders queued to be let go on the thread; any more are let go by the caller.
constexpr int kMaxDisposing = 4;

}  // namespace

DecoderCache::DecoderCache(std::int32_t rate) : rate_(rate) {}

DecoderCache::~DecoderCache() {
    Stop();
}

void DecoderCache::Stop() {
    std::deque<Task> dropped, droppedIdle;
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        dropped.swap(tasks_);
        droppedIdle.swap(idle_);
        work_.notify_all();
    }
    // The thread ends after the task it runs; the dropped tasks go here, with what they hold.
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::unique_ptr<Decoder> DecoderCache::Make(const Song& song) const {
    return song.WithBytes([](std::span<const std::byte> bytes) { return std::make_unique<Decoder>(bytes); });
}

bool DecoderCache::PostLocked(Task task, bool idle) {
    if (quit_) {
        return false;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the caller does the work itself, and the next task tries again.
            return false;
        }
    }
    (idle ? idle_ : tasks_).push_back(std::move(task));
    if (!idle) {
        lastAsked_ = std::chrono::steady_clock::now();
    }
    work_.notify_one();
    return true;
}

void DecoderCache::Keep(const std::shared_ptr<Song>& song, std::unique_ptr<Decoder> decoder) {
    std::lock_guard guard(lock_);
    Entry& entry = entries_[song.get()];
    entry.decoder = std::move(decoder);
    entry.state = State::Ready;
    if (song->LengthMs() < 0) {
        LengthLaterLocked(song);
    }
}

void DecoderCache::Want(const std::vector<std::shared_ptr<Song>>& songs) {
    std::vector<std::unique_ptr<Decoder>> letGo;
    {
        std::lock_guard guard(lock_);
        for (auto& [song, entry] : entries_) {
            entry.wanted = false;
        }
        for (const auto& song : songs) {
            entries_[song.get()].wanted = true;
        }
        for (auto& [song, entry] : entries_) {
            if (entry.wanted) {
                continue;
            }
            if (entry.state == State::Queued) {
                entry.state = State::None;  // the thread passes over its task
            } else if (entry.state == State::Ready) {
                letGo.push_back(std::move(entry.decoder));
                entry.state = State::None;
            }
            // One being made is let go when it is done; one lent when it comes back.
        }
        for (const auto& song : songs) {
            Entry& entry = entries_[song.get()];
            if (entry.state == State::None && PostLocked([this, song] { Prepare(song); }, false)) {
                entry.state = State::Queued;
            }
        }
    }
    for (auto& decoder : letGo) {
        Dispose(std::move(decoder));
    }
}

std::unique_ptr<Decoder> DecoderCache::TryMake(const Song& song, std::string& why) const {
    try {
        return Make(song);
    } catch (const std::bad_alloc&) {
        why = "not enough memory";
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "the decoder failed";
    }
    return nullptr;
}

std::unique_ptr<Decoder> DecoderCache::Take(const std::shared_ptr<Song>& song, std::string& why) {
    std::unique_lock guard(lock_);
    Entry& entry = entries_[song.get()];
    entry.wanted = true;
    if (entry.state == State::Running) {
        done_.wait(guard, [&] { return entry.state != State::Running; });
        if (entry.state == State::Failed) {
            why = entry.failure;
            return nullptr;
        }
    }
    if (entry.state == State::Ready) {
        entry.state = State::Lent;
        return std::move(entry.decoder);
    }
    if (entry.state == State::Lent) {
        return nullptr;
    }
    // Not begun: made here rather than after whatever the thread is busy with.
    entry.state = State::Running;
    guard.unlock();
    std::unique_ptr<Decoder> decoder = TryMake(*song, why);
    guard.lock();
    // The entry stays: only Forget, on this thread, removes it.
    entry.state = decoder ? State::Lent : State::Failed;
    if (decoder && song->LengthMs() < 0) {
        LengthLaterLocked(song);
    }
    TrimLaterLocked();
    done_.notify_all();
    return decoder;
}

void DecoderCache::GiveBack(const Song& song, std::unique_ptr<Decoder> decoder) {
    {
        std::lock_guard guard(lock_);
        const auto it = entries_.find(&song);
        if (it != entries_.end() && it->second.state == State::Lent) {
            if (it->second.wanted && decoder) {
                it->second.decoder = std::move(decoder);
                it->second.state = State::Ready;
                done_.notify_all();
                return;
            }
            it->second.state = State::None;
        }
    }
    Dispose(std::move(decoder));
}

void DecoderCache::Forget(const Song& song) {
    std::unique_ptr<Decoder> decoder;
    {
        std::lock_guard guard(lock_);
        const auto it = entries_.find(&song);
        if (it == entries_.end()) {
            return;
        }
        decoder = std::move(it->second.decoder);
        entries_.erase(it);
    }
    Dispose(std::move(decoder));
}

void DecoderCache::Dispose(std::unique_ptr<Decoder> decoder) {
    if (!decoder) {
        return;
    }
    // Once queued, the task alone holds the decoder and frees it on the thread (or, dropped by
    // Stop, the thread that stops the cache frees it). If there is no thread or a few are already
    // waiting, it is freed here, outside the lock. Commands in a flood make decoders faster than
    // the thread, which gives way to the others, can let them go: waiting by the hundred, they
    // would grow the heap by a decoder a command.
    auto held = std::make_shared<std::unique_ptr<Decoder>>(std::move(decoder));
    {
        std::lock_guard guard(lock_);
        Task letGo = [this, held] {
            held->reset();
            std::lock_guard done(lock_);
            --disposing_;
        };
        if (disposing_ < kMaxDisposing && PostLocked(std::move(letGo), false)) {
            ++disposing_;
        } else {
            decoder = std::move(*held);
        }
        TrimLaterLocked();
    }
    decoder.reset();
}

void DecoderCache::PackLater(const std::shared_ptr<Song>& song) {
    std::lock_guard guard(lock_);
    const std::weak_ptr<Song> weak = song;
    PostLocked(
        [weak] {
            if (const auto kept = weak.lock()) {
                kept->Pack();
            }
        },
        true);
}

void DecoderCache::LengthLaterLocked(const std::shared_ptr<Song>& song) {
    const std::weak_ptr<Song> weak = song;
    PostLocked(
        [this, weak] {
            if (const auto kept = weak.lock()) {
                WorkOutLength(kept);
            }
        },
        true);
}

void DecoderCache::TrimLaterLocked() {
    if (trimQueued_) {
        return;
    }
    // Decoders made and let go by the thousand leave the heap in pieces: once things are quiet,
    // what is free goes back to the system.
    trimQueued_ = PostLocked(
        [this] {
            {
                std::lock_guard guard(lock_);
                trimQueued_ = false;
            }
            malloc_trim(0);
        },
        true);
}

void DecoderCache::WorkOutLength(const std::shared_ptr<Song>& song) {
    if (song->LengthMs() >= 0) {
        return;
    }
    try {
        song->KeepLength(Make(*song)->LengthMs());
    } catch (...) {
        // Unknown for now: asked again later.
    }
}

std::int32_t DecoderCache::LengthMs(const std::shared_ptr<Song>& song) {
    if (const std::int32_t known = song->LengthMs(); known >= 0) {
        return known;
    }
    auto finished = std::make_shared<bool>(false);
    std::unique_lock guard(lock_);
    // Ahead of everything else queued: someone waits for it.
    if (PostLocked(
            [this, song, finished] {
                WorkOutLength(song);
                std::lock_guard done(lock_);
                *finished = true;
                done_.notify_all();
            },
            false)) {
        tasks_.push_front(std::move(tasks_.back()));
        tasks_.pop_back();
        done_.wait(guard, [&] { return *finished || quit_; });
    } else {
        guard.unlock();
        WorkOutLength(song);
    }
    return std::max(song->LengthMs(), 0);
}

void DecoderCache::Prepare(const std::shared_ptr<Song>& song) {
    {
        std::lock_guard guard(lock_);
        const auto it = entries_.find(song.get());
        if (it == entries_.end() || it->second.state != State::Queued) {
            return;  // no longer wanted, or taken meanwhile
        }
        it->second.state = State::Running;
    }
    std::string why;
    std::unique_ptr<Decoder> decoder = TryMake(*song, why);
    try {
        if (decoder) {
            // Worked out once, while nobody else can use the decoder.
            if (song->LengthMs() < 0) {
                song->KeepLength(decoder->LengthMs());
            }
            decoder->Prime(rate_);
        }
    } catch (const std::exception& e) {
        why = e.what();
        decoder.reset();
    }
    std::vector<std::unique_ptr<Decoder>> letGo;
    std::lock_guard guard(lock_);
    FinishLocked(*song, std::move(decoder), std::move(why), letGo);
    TrimLaterLocked();
}

void DecoderCache::FinishLocked(const Song& song, std::unique_ptr<Decoder> decoder, std::string failure,
                                std::vector<std::unique_ptr<Decoder>>& letGo) {
    const auto it = entries_.find(&song);
    if (it == entries_.end()) {
        letGo.push_back(std::move(decoder));  // freed meanwhile
    } else if (!decoder) {
        it->second.state = State::Failed;
        it->second.failure = std::move(failure);
    } else if (it->second.wanted) {
        it->second.decoder = std::move(decoder);
        it->second.state = State::Ready;
    } else {
        it->second.state = State::None;
        letGo.push_back(std::move(decoder));
    }
    done_.notify_all();
}

void DecoderCache::Run() {
    pthread_setname_np(pthread_self(), kThreadName);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kThreadNice);
    std::unique_lock guard(lock_);
    for (;;) {
        work_.wait(guard, [this] { return quit_ || !tasks_.empty() || !idle_.empty(); });
        if (quit_) {
            return;
        }
        Task task;
        if (!tasks_.empty()) {
            task = std::move(tasks_.front());
            tasks_.pop_front();
        } else if (work_.wait_until(guard, lastAsked_ + kSettleDelay, [this] { return quit_ || !tasks_.empty(); })) {
            continue;
        } else {
            task = std::move(idle_.front());
            idle_.pop_front();
        }
        guard.unlock();
        task();
        // What the task held (a freed song, a decoder let go) goes here, outside the lock.
        task = nullptr;
        guard.lock();
    }
}

}  // namespace audio
