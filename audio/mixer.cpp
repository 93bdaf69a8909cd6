#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "audio/module_file.h"

namespace {

// The decoder wants a log stream for load warnings; the player has no use for them.
class DiscardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    DiscardBuffer buffer_;
};

// Work a player never needs at load time: sub-song scanning (only for seeking and durations)
// and plugins (not part of the formats played here).
const std::map<std::string, std::string>& LoadSettings() {
    static const std::map<std::string, std::string> settings = {
        {"load.skip_subsongs_init", "1"},
        {"load.skip_plugins", "1"},
    };
    return settings;
}

// Mix at most this many frames at once.
constexpr int kChunkFrames = 1024;

// Handles are given out once per process: never 0, never the same twice while the program runs.
std::atomic<std::uintptr_t> nextHandle{1};

// The preparation thread's name, as the system shows it.
constexpr char kPreparerName[] = "zoq-prepare";
constexpr int kPreparerNice = 10;
constexpr std::chrono::milliseconds kSettleDelay{300};

}  // namespace

namespace audio {

struct Decoder {
    DiscardStream log;  // outlives `module`, which keeps a reference to it
    std::unique_ptr<openmpt::module> module;
};

enum class Preparation {
    None,     // no decoder, none being made
    Queued,   // waiting for the preparation thread
    Running,  // being created, by that thread or by a Play
    Ready,    // `decoder` is there
    Failed,   // creating it failed; the song stays silent
};

struct Song {
    explicit Song(FileBytes bytes) : file(std::make_shared<const FileBytes>(std::move(bytes))) {}

    // The file as it was at load: every decoder of the song is made from it, so a file deleted or
    // replaced afterwards changes nothing. Kept as read until the start-up's work is done, then
    // packed; a decoder being made from the bytes as read keeps them until it is done.
    std::mutex fileLock;
    std::shared_ptr<const FileBytes> file;      // fileLock
    std::shared_ptr<const PackedBytes> packed;  // fileLock
    // Protected by the mixer's lock.
    bool wanted = false;
    Preparation preparation = Preparation::None;
    // Everything below is used by the audio thread while the song is in the mix, and by the other
    // threads only under the mixer's lock.
    std::unique_ptr<Decoder> decoder;
    // False once the song has played since its last rewind.
    bool atStart = true;
    // The decoder is always read in whole blocks: its output differs in the last bits with the
    // size of each read, and this way the song sounds the same whatever the device asks for.
    std::array<float, kDecodeBlockFrames * kOutputChannels> block{};
    int blockUsed = kDecodeBlockFrames;
    // Sized when the song first plays. The frames it last added to the mix, a ring ending at
    // `historyEnd`; and the frames Retract took back, to be played before the decoder's next,
    // held at the end of `replay` from `replayBegin` on.
    std::vector<float> history;
    int historyEnd = 0;
    int historyFrames = 0;
    std::vector<float> replay;
    int replayBegin = kRetractFrames;
};

Mixer::Mixer(std::int32_t sampleRate) : sampleRate_(sampleRate), scratch_(kChunkFrames * kOutputChannels) {
    for (Tail& tail : tails_) {
        tail.source.resize(static_cast<std::size_t>(kRetractFrames + kFadeFrames) * kOutputChannels);
    }
}

Mixer::~Mixer() {
    StopPreparing();
    FreeAll();
}

void Mixer::InjectFault(DecoderCall call) const {
    if (const DecoderFault fault = fault_.load()) {
        fault(call);
    }
}

std::unique_ptr<Decoder> Mixer::CreateDecoder(Song& song) const {
    auto decoder = std::make_unique<Decoder>();
    InjectFault(DecoderCall::Load);
    std::shared_ptr<const FileBytes> file;
    std::shared_ptr<const PackedBytes> packed;
    {
        std::lock_guard guard(song.fileLock);
        file = song.file;
        packed = song.packed;
    }
    std::optional<FileBytes> unpacked;
    if (!file) {
        unpacked = packed->Unpack();
    }
    const std::span<const std::byte> bytes = file ? file->bytes() : unpacked->bytes();
    decoder->module = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), decoder->log, LoadSettings());
    // At its end a song goes on from its restart position, as a tracker plays it.
    decoder->module->set_repeat_count(-1);
    return decoder;
}

FMUSIC_MODULE* Mixer::Load(const char* path) noexcept {
    if (path == nullptr) {
        return nullptr;
    }
    try {
        auto data = ReadModuleFile(NativePath(path));
        if (!data || IsTruncatedModule(data->bytes())) {
            return nullptr;
        }
        const bool sure = IsSurelyDecodable(data->bytes());
        auto song = std::make_shared<Song>(std::move(*data));
        if (!sure) {
            // Only the decoder can tell: it decides now, and its work is kept if the song is
            // among those to hold a decoder.
            song->decoder = CreateDecoder(*song);
            song->preparation = Preparation::Ready;
        }
        {
            std::lock_guard guard(lock_);
            playing_.reserve(songs_.size() + 1);
            // A song that ends up without a handle drops out of this queue by itself.
            packings_.push_back(song);
        }
        // After the last value the counter stays at 0, and no more songs load.
        std::uintptr_t handle = nextHandle.load();
        do {
            if (handle == 0) {
                return nullptr;
            }
        } while (!nextHandle.compare_exchange_weak(handle, handle + 1));
        songs_.push_back({handle, std::move(song)});
        UpdatePreparations();
        StartPreparing();
        return reinterpret_cast<FMUSIC_MODULE*>(handle);
    } catch (...) {
        // Not a module the decoder accepts, or no memory for it: the song is simply absent.
        return nullptr;
    }
}

void Mixer::UpdatePreparations() {
    try {
        std::size_t focus = 0;
        for (std::size_t i = 0; i < songs_.size(); ++i) {
            if (songs_[i].song.get() == focus_) {
                focus = i;
            }
        }
        {
            std::lock_guard guard(lock_);
            // The neighbours go first: a Play of the focus creates it itself if need be, in
            // parallel with the thread.
            std::vector<std::size_t> order;
            for (const std::size_t i : {focus + 1, focus - 1, focus}) {
                if (i < songs_.size()) {
                    order.push_back(i);
                }
            }
            for (std::size_t i = 0; i < songs_.size(); ++i) {
                Song* song = songs_[i].song.get();
                const bool near = i + 1 >= focus && i <= focus + 1;
                song->wanted = near || std::find(playing_.begin(), playing_.end(), song) != playing_.end();
                if (song->wanted) {
                    continue;
                }
                if (song->preparation == Preparation::Queued) {
                    song->preparation = Preparation::None;  // the thread passes over its entry
                } else if (song->preparation == Preparation::Ready) {
                    disposals_.push_back(std::move(song->decoder));
                    song->preparation = Preparation::None;
                }
                // One being created is let go when it is done.
            }
            for (const std::size_t i : order) {
                const std::shared_ptr<Song>& song = songs_[i].song;
                if (song->wanted && song->preparation == Preparation::None) {
                    preparations_.push_back(song);
                    song->preparation = Preparation::Queued;
                }
            }
        }
    } catch (...) {
        // Nothing is lost: a song without a decoder gets one when it is played.
    }
}

void Mixer::StartPreparing() noexcept {
    try {
        {
            std::lock_guard guard(lock_);
            if (preparations_.empty() && disposals_.empty() && packings_.empty()) {
                return;
            }
            work_.notify_one();
        }
        if (!preparer_.joinable()) {
            preparer_ = std::thread([this] { Prepare(); });
        }
    } catch (...) {
        // No thread: each song's decoder is made when it is played.
    }
}

void Mixer::Prepare() {
    pthread_setname_np(pthread_self(), kPreparerName);
    // Work ahead of need gives way to the program's own threads (the window being built at
    // start-up) wherever they share a processor. A Play that needs a song still queued makes
    // it itself, and one that waits for this thread leaves it the processor while it waits.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kPreparerNice);
    std::unique_lock guard(lock_);
    const auto moreWork = [this] { return quit_ || !preparations_.empty() || !disposals_.empty(); };
    bool trimmed = false;
    for (bool worked = false;; worked = true) {
        busy_ = false;
        prepared_.notify_all();
        // Once the start-up's work is done and the window has had time to come up: the songs'
        // files are packed, and the scratch memory the first decoders left behind is handed
        // back, once. Both stop the program's other threads for moments (handing memory back
        // stops every thread), so they wait until nothing else is asked for a while. Later
        // decoders reuse what the earlier ones freed, which is much quicker than touching
        // memory handed back.
        if ((!packings_.empty() || (worked && !trimmed)) && !work_.wait_for(guard, kSettleDelay, moreWork)) {
            PackLocked(guard, moreWork);
            if (!trimmed && packings_.empty() && !moreWork()) {
                guard.unlock();
                malloc_trim(0);
                guard.lock();
                trimmed = true;
            }
        }
        work_.wait(guard, [&] { return moreWork() || (!packings_.empty() && !packing_); });
        if (quit_) {
            return;
        }
        if (!moreWork()) {
            continue;  // songs to pack, once things are quiet
        }
        busy_ = true;
        if (!disposals_.empty()) {
            std::vector<std::unique_ptr<Decoder>> done;
            done.swap(disposals_);
            guard.unlock();
            done.clear();
            guard.lock();
            continue;
        }
        std::shared_ptr<Song> song = std::move(preparations_.front());
        preparations_.pop_front();
        if (song->preparation == Preparation::Queued) {
            song->preparation = Preparation::Running;
            guard.unlock();
            std::unique_ptr<Decoder> decoder;
            try {
                decoder = CreateDecoder(*song);
            } catch (...) {
            }
            guard.lock();
            FinishPreparationLocked(song.get(), std::move(decoder));
        }
        // A song freed meanwhile ends here, outside the lock.
        guard.unlock();
        song.reset();
        guard.lock();
    }
}

void Mixer::PackLocked(std::unique_lock<std::mutex>& guard, const std::function<bool()>& interrupted) {
    while (!packings_.empty() && !interrupted()) {
        std::shared_ptr<Song> song = packings_.front().lock();
        packings_.pop_front();
        if (!song) {
            continue;  // freed meanwhile
        }
        packing_ = true;
        guard.unlock();
        std::shared_ptr<const FileBytes> file;
        {
            std::lock_guard lock(song->fileLock);
            file = song->file;
        }
        try {
            if (file) {
                auto packed = std::make_shared<const PackedBytes>(file->bytes());
                std::lock_guard lock(song->fileLock);
                song->packed = std::move(packed);
                song->file.reset();
            }
        } catch (...) {
            // Kept as read.
        }
        // The bytes as read go here, or with the last decoder being made from them.
        file.reset();
        song.reset();
        guard.lock();
        packing_ = false;
    }
    prepared_.notify_all();
}

bool Mixer::WaitForPacking(std::chrono::milliseconds timeout) noexcept {
    try {
        std::unique_lock guard(lock_);
        return prepared_.wait_for(guard, timeout, [this] { return packings_.empty() && !packing_; });
    } catch (...) {
        return false;
    }
}

void Mixer::FinishPreparationLocked(Song* song, std::unique_ptr<Decoder> decoder) {
    if (!decoder) {
        song->preparation = Preparation::Failed;
    } else if (song->wanted) {
        song->decoder = std::move(decoder);
        song->preparation = Preparation::Ready;
        song->atStart = true;
        song->blockUsed = kDecodeBlockFrames;
    } else {
        song->preparation = Preparation::None;
        try {
            disposals_.push_back(std::move(decoder));
        } catch (...) {
            // Freed right here instead.
        }
    }
    prepared_.notify_all();
}

bool Mixer::EnsurePreparedLocked(std::unique_lock<std::mutex>& guard, Song* song) noexcept {
    song->wanted = true;
    for (;;) {
        switch (song->preparation) {
        case Preparation::Ready:
            return true;
        case Preparation::Failed:
            return false;
        case Preparation::Running:
            prepared_.wait(guard);
            break;
        case Preparation::None:
        case Preparation::Queued: {
            // Not begun: made here rather than after whatever the thread is busy with.
            song->preparation = Preparation::Running;
            guard.unlock();
            std::unique_ptr<Decoder> decoder;
            try {
                decoder = CreateDecoder(*song);
            } catch (...) {
            }
            guard.lock();
            FinishPreparationLocked(song, std::move(decoder));
            break;
        }
        }
    }
}

void Mixer::StopPreparing() noexcept {
    std::deque<std::shared_ptr<Song>> dropped;
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        dropped.swap(preparations_);
        work_.notify_all();
    }
    // A decoder being created is finished first: the decoder cannot be interrupted.
    if (preparer_.joinable()) {
        preparer_.join();
    }
}

bool Mixer::WaitForPreparations(std::chrono::milliseconds timeout) noexcept {
    try {
        std::unique_lock guard(lock_);
        return prepared_.wait_for(guard, timeout,
                                  [this] { return !busy_ && preparations_.empty() && disposals_.empty(); });
    } catch (...) {
        return false;
    }
}

int Mixer::PreparedSongs() noexcept {
    try {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count_if(songs_.begin(), songs_.end(), [](const HeldSong& held) {
            return held.song->preparation == Preparation::Ready;
        }));
    } catch (...) {
        return 0;
    }
}

int Mixer::PackedSongs() noexcept {
    try {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count_if(songs_.begin(), songs_.end(), [](const HeldSong& held) {
            std::lock_guard file(held.song->fileLock);
            return held.song->packed != nullptr && held.song->file == nullptr;
        }));
    } catch (...) {
        return 0;
    }
}

Song* Mixer::Find(FMUSIC_MODULE* handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto it = std::find_if(songs_.begin(), songs_.end(), [value](const HeldSong& held) { return held.handle == value; });
    return it == songs_.end() ? nullptr : it->song.get();
}

bool Mixer::Play(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        if (song->history.empty()) {
            // Outside the lock: the song is not in the mix before it has them.
            song->history.resize(static_cast<std::size_t>(kRetractFrames) * kOutputChannels);
            song->replay.resize(static_cast<std::size_t>(kRetractFrames) * kOutputChannels);
        }
        focus_ = song;
        UpdatePreparations();
        {
            std::unique_lock guard(lock_);
            if (std::find(playing_.begin(), playing_.end(), song) == playing_.end()) {
                if (!EnsurePreparedLocked(guard, song)) {
                    return false;
                }
                if (!song->atStart) {
                    // Should the rewind fail, the song stays out of the mix and stays due for a rewind.
                    RewindLocked(song);
                }
                song->atStart = false;
                playing_.push_back(song);
            }
        }
        // The songs around it are made once it plays, not before.
        StartPreparing();
        return true;
    } catch (...) {
        return false;
    }
}

bool Mixer::Stop(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        std::lock_guard guard(lock_);
        FadeOutLocked(song);
        if (!song->atStart) {
            RewindLocked(song);
            song->atStart = true;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool Mixer::Free(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return false;
        }
        std::unique_ptr<Decoder> decoder;
        {
            std::lock_guard guard(lock_);
            FadeOutLocked(song);
            // Out of the mix now, so the audio thread cannot reach it any more. One being created
            // is let go by whoever finishes it.
            song->wanted = false;
            if (song->preparation == Preparation::Queued || song->preparation == Preparation::Ready) {
                song->preparation = Preparation::None;
            }
            decoder = std::move(song->decoder);
        }
        if (focus_ == song) {
            focus_ = nullptr;
        }
        decoder.reset();
        songs_.erase(std::find_if(songs_.begin(), songs_.end(), [song](const HeldSong& held) { return held.song.get() == song; }));
        return true;
    } catch (...) {
        return false;
    }
}

void Mixer::FreeAll() noexcept {
    while (!songs_.empty()) {
        const std::size_t before = songs_.size();
        Free(reinterpret_cast<FMUSIC_MODULE*>(songs_.back().handle));
        if (songs_.size() == before) {
            songs_.pop_back();  // only if taking the lock failed; the song cannot be in the mix then
        }
    }
}

bool Mixer::IsPlaying(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        std::lock_guard guard(lock_);
        return song != nullptr && std::find(playing_.begin(), playing_.end(), song) != playing_.end();
    } catch (...) {
        return false;
    }
}

bool Mixer::IsFadingLocked() const {
    return std::any_of(tails_.begin(), tails_.end(), [](const Tail& t) { return t.position < kFadeFrames; });
}

bool Mixer::IsFading() noexcept {
    try {
        std::lock_guard guard(lock_);
        return IsFadingLocked();
    } catch (...) {
        return false;
    }
}

bool Mixer::IsAudible() noexcept {
    try {
        std::lock_guard guard(lock_);
        return !playing_.empty() || IsFadingLocked();
    } catch (...) {
        return false;
    }
}

bool Mixer::WaitForFades(std::chrono::milliseconds timeout) noexcept {
    try {
        std::unique_lock guard(lock_);
        return fadesDone_.wait_for(guard, timeout, [this] { return !IsFadingLocked(); });
    } catch (...) {
        return false;
    }
}

void Mixer::FadeOutLocked(Song* song) noexcept {
    const auto it = std::find(playing_.begin(), playing_.end(), song);
    if (it == playing_.end()) {
        return;
    }
    playing_.erase(it);

    // Take an idle tail, or else the one closest to its end.
    Tail& tail = *std::max_element(tails_.begin(), tails_.end(),
                                   [](const Tail& a, const Tail& b) { return a.position < b.position; });
    // The tail continues the song exactly where the mix left it, so the fade has no seam. What
    // the song last added to the mix is kept too, so that Retract can start the fade earlier.
    const int kept = song->history.empty() ? 0 : song->historyFrames;
    for (int i = 0; i < kept; ++i) {
        const int at = (song->historyEnd - kept + i + kRetractFrames) % kRetractFrames;
        tail.source[i * kOutputChannels] = song->history[at * kOutputChannels];
        tail.source[i * kOutputChannels + 1] = song->history[at * kOutputChannels + 1];
    }
    float* const next = tail.source.data() + static_cast<std::size_t>(kept) * kOutputChannels;
    int got = 0;
    try {
        got = PullLocked(song, next, kFadeFrames);
    } catch (...) {
        got = 0;  // a decoder that fails here leaves no fade: the song just ends
    }
    std::fill(next + got * kOutputChannels, next + kFadeFrames * kOutputChannels, 0.0f);
    tail.fadeStart = kept;
    tail.mixed = 0;
    tail.position = 0;
    ShapeFade(tail);
    // Out of the mix the song needs neither: Retract reaches only songs that play, and the next
    // Play sizes them again. Thirteen songs' worth would otherwise stay for the whole run.
    std::vector<float>().swap(song->history);
    std::vector<float>().swap(song->replay);
    song->historyEnd = 0;
    song->historyFrames = 0;
    song->replayBegin = kRetractFrames;
}

void Mixer::ShapeFade(Tail& tail) noexcept {
    const float* from = tail.source.data() + static_cast<std::size_t>(tail.fadeStart) * kOutputChannels;
    for (int i = 0; i < kFadeFrames; ++i) {
        const float gain = static_cast<float>(kFadeFrames - i) / static_cast<float>(kFadeFrames + 1);
        tail.samples[i * kOutputChannels] = from[i * kOutputChannels] * gain;
        tail.samples[i * kOutputChannels + 1] = from[i * kOutputChannels + 1] * gain;
    }
}

int Mixer::Retract(int frames) noexcept {
    if (frames <= 0) {
        return 0;
    }
    try {
        std::lock_guard guard(lock_);
        frames = std::min(frames, kRetractFrames);
        for (Song* song : playing_) {
            // A song that joined the mix later gives back only what it added since.
            const int back = std::min({frames, song->historyFrames, song->replayBegin});
            for (int i = back - 1; i >= 0; --i) {
                const int at = (song->historyEnd - back + i + kRetractFrames) % kRetractFrames;
                --song->replayBegin;
                song->replay[song->replayBegin * kOutputChannels] = song->history[at * kOutputChannels];
                song->replay[song->replayBegin * kOutputChannels + 1] = song->history[at * kOutputChannels + 1];
            }
            song->historyEnd = (song->historyEnd - back + kRetractFrames) % kRetractFrames;
            song->historyFrames -= back;
        }
        for (Tail& tail : tails_) {
            if (tail.mixed >= frames) {
                tail.mixed -= frames;
                tail.position = static_cast<int>(std::min<std::int64_t>(tail.mixed, kFadeFrames));
            } else {
                // The fade had not begun where the mix goes back to: it begins there now.
                tail.fadeStart = std::max(0, tail.fadeStart - static_cast<int>(frames - tail.mixed));
                tail.mixed = 0;
                tail.position = 0;
                ShapeFade(tail);
            }
        }
        return frames;
    } catch (...) {
        return 0;  // only taking the lock can fail
    }
}

void Mixer::RewindLocked(Song* song) {
    // Whatever was decoded ahead belongs to the old position, also if the seek fails.
    song->blockUsed = kDecodeBlockFrames;
    song->historyFrames = 0;
    song->replayBegin = kRetractFrames;
    if (!song->decoder) {
        return;  // the next decoder starts at the beginning anyway
    }
    InjectFault(DecoderCall::Seek);
    song->decoder->module->set_position_order_row(0, 0);
}

int Mixer::PullLocked(Song* song, float* out, int frames) {
    int done = 0;
    if (song->replayBegin < kRetractFrames) {
        done = std::min(frames, kRetractFrames - song->replayBegin);
        std::copy_n(song->replay.data() + static_cast<std::size_t>(song->replayBegin) * kOutputChannels,
                    done * kOutputChannels, out);
        song->replayBegin += done;
    }
    while (done < frames) {
        if (song->blockUsed == kDecodeBlockFrames) {
            InjectFault(DecoderCall::Read);
            const std::size_t got = song->decoder->module->read_interleaved_stereo(sampleRate_, kDecodeBlockFrames, song->block.data());
            if (got < static_cast<std::size_t>(kDecodeBlockFrames)) {
                break;
            }
            song->blockUsed = 0;
        }
        const int n = std::min(frames - done, kDecodeBlockFrames - song->blockUsed);
        std::copy_n(song->block.data() + song->blockUsed * kOutputChannels, n * kOutputChannels,
                    out + done * kOutputChannels);
        song->blockUsed += n;
        done += n;
    }
    if (!song->history.empty()) {
        for (int i = 0; i < done; ++i) {
            song->history[song->historyEnd * kOutputChannels] = out[i * kOutputChannels];
            song->history[song->historyEnd * kOutputChannels + 1] = out[i * kOutputChannels + 1];
            song->historyEnd = (song->historyEnd + 1) % kRetractFrames;
        }
        song->historyFrames = std::min(song->historyFrames + done, kRetractFrames);
    }
    return done;
}

void Mixer::Render(float* out, int frames) noexcept {
    if (out == nullptr || frames <= 0) {
        return;
    }
    try {
        std::lock_guard guard(lock_);
        const bool wasFading = IsFadingLocked();
        for (int done = 0; done < frames;) {
            const int chunk = std::min(frames - done, kChunkFrames);
            RenderChunkLocked(out + static_cast<std::size_t>(done) * kOutputChannels, chunk);
            done += chunk;
        }
        if (wasFading && !IsFadingLocked()) {
            fadesDone_.notify_all();
        }
    } catch (...) {
        // Only taking the lock can fail here; the device still gets a buffer it can play.
        std::fill(out, out + static_cast<std::size_t>(frames) * kOutputChannels, 0.0f);
    }
}

void Mixer::RenderChunkLocked(float* out, int frames) noexcept {
    const std::size_t samples = static_cast<std::size_t>(frames) * kOutputChannels;
    std::fill(out, out + samples, 0.0f);

    for (std::size_t i = 0; i < playing_.size();) {
        int got = 0;
        try {
            got = PullLocked(playing_[i], scratch_.data(), frames);
        } catch (...) {
            // A decoder that fails is out of the mix: the song stops rather than half-plays.
            playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        for (int s = 0; s < got * kOutputChannels; ++s) {
            out[s] += scratch_[s];
        }
        if (got < frames) {
            // The decoder gave up (it loops at the end otherwise): the song has stopped by itself.
            playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }

    for (Tail& tail : tails_) {
        const int n = std::min(frames, kFadeFrames - tail.position);
        for (int s = 0; s < n * kOutputChannels; ++s) {
            out[s] += tail.samples[tail.position * kOutputChannels + s];
        }
        tail.position += n;
        if (tail.mixed < INT64_MAX / 2) {
            tail.mixed += frames;
        }
    }
}

namespace {

std::int32_t ToMs(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    return seconds >= 2147483.0 ? INT32_MAX : static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
}

}  // namespace

std::int32_t Mixer::LengthMs(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return 0;
        }
        // A song far from the selected one holds no decoder; one is made for the question.
        std::unique_lock guard(lock_);
        if (!EnsurePreparedLocked(guard, song)) {
            return 0;
        }
        return ToMs(song->decoder->module->get_duration_seconds());
    } catch (...) {
        return 0;
    }
}

std::int32_t Mixer::PositionMs(FMUSIC_MODULE* handle) noexcept {
    try {
        Song* song = Find(handle);
        if (song == nullptr) {
            return 0;
        }
        std::lock_guard guard(lock_);
        return song->atStart || !song->decoder ? 0 : ToMs(song->decoder->module->get_position_seconds());
    } catch (...) {
        return 0;
    }
}

}  // namespace audio
