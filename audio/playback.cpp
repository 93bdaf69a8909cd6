/*
 * Turns handles into songs of the store and moves each song's decoder round a circle: the cache
 * supplies it, Play wraps it in a voice for the mixer, and it goes back to the cache when the song
 * stops, ends or is freed. Play, Stop and Free first collect the voices that ended by themselves,
 * so no decoder stays behind in a finished one. focus_ and unplayable_ hold bare pointers to songs
 * the store owns, so Free clears them before the store lets the song go.
 */
#include "audio/playback.h"

#include <errno.h>

#include <cstdio>
#include <new>
#include <vector>

#include "audio/module_check.h"

namespace audio {

Playback::Playback(std::int32_t sampleRate) : mixer_(std::make_shared<Mixer>(sampleRate)), cache_(sampleRate) {}

Playback::~Playback() {
    Close();
}

void Playback::Close() {
    // Before FreeAll, so the cache's thread begins no more work for songs that are about to go.
    cache_.Stop();
    FreeAll();
}

FMUSIC_MODULE* Playback::Load(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    std::shared_ptr<Song> song = SongStore::Read(path);
    if (!song) {
        return nullptr;
    }
    std::unique_ptr<Decoder> judged;
    if (!song->WithBytes([](std::span<const std::byte> bytes) { return IsSurelyDecodable(bytes); })) {
        // Only the decoder can tell: it decides now, and its work is kept if the song is among
        // those to hold a decoder.
        try {
            judged = cache_.Make(*song);
        } catch (...) {
            return nullptr;  // not a module the decoder accepts
        }
    }
    FMUSIC_MODULE* handle = store_.Add(song);
    if (handle == nullptr) {
        return nullptr;
    }
    mixer_->Reserve(store_.Size());
    if (judged) {
        cache_.Keep(song, std::move(judged));
    }
    cache_.PackLater(song);
    UpdateWanted();
    return handle;
}

void Playback::UpdateWanted() {
    std::size_t focus = 0;
    if (focus_ != nullptr) {
        focus = store_.IndexOf(focus_).value_or(0);
    }
    std::vector<std::shared_ptr<Song>> wanted;
    // The neighbours go first: a Play of the focus makes it itself if need be, in parallel with
    // the thread.
    for (const std::size_t i : {focus + 1, focus - 1, focus}) {
        if (i < store_.Size()) {
            wanted.push_back(store_.Share(store_.At(i)));
        }
    }
    for (std::size_t i = 0; i < store_.Size(); ++i) {
        Song* song = store_.At(i);
        // Skips the three taken above: with focus 4, songs 0 to 2 and those from 6 on are looked
        // at. Written as i + 1 < focus because focus - 1 would wrap at 0.
        if ((i + 1 < focus || i > focus + 1) && mixer_->Plays(*song)) {
            wanted.push_back(store_.Share(song));
        }
    }
    cache_.Want(wanted);
}

void Playback::CollectEnded() {
    for (auto& voice : mixer_->TakeEnded()) {
        // Rewound at its next Play.
        cache_.GiveBack(voice->song(), voice->TakeDecoder());
    }
}

bool Playback::Play(FMUSIC_MODULE* handle) {
    const std::shared_ptr<Song> song = store_.Share(store_.Find(handle));
    if (!song) {
        return false;
    }
    // Comes before Take: if this song ended by itself, its decoder is still in the old voice and
    // must be back in the cache first.
    CollectEnded();
    focus_ = song.get();
    UpdateWanted();
    // A song already in the mix goes on from where it is; it is not started again.
    if (mixer_->Plays(*song)) {
        return true;
    }
    std::string why;
    std::unique_ptr<Decoder> decoder = cache_.Take(song, why);
    if (!decoder) {
        Report(*song, why);
        return false;
    }
    std::unique_ptr<Voice> voice;
    try {
        if (!decoder->AtStart()) {
            decoder->Rewind();
        }
        decoder->Prime(mixer_->SampleRate());
        voice = std::make_unique<Voice>(*song, std::move(decoder), mixer_->SampleRate());
    } catch (const std::exception& e) {
        // The song stays out of the mix, and due for a rewind.
        cache_.GiveBack(*song, std::move(decoder));
        Report(*song, dynamic_cast<const std::bad_alloc*>(&e) ? "not enough memory" : e.what());
        return false;
    }
    mixer_->Add(std::move(voice));
    unplayable_.erase(song.get());
    return true;
}

bool Playback::Stop(FMUSIC_MODULE* handle) {
    Song* song = store_.Find(handle);
    if (song == nullptr) {
        return false;
    }
    CollectEnded();
    // Out of the mix before the rewind below, so the sound thread is not rendering from the
    // decoder while it is moved. No voice means the song was not playing, which counts as success.
    std::unique_ptr<Voice> voice = mixer_->Remove(*song);
    if (!voice) {
        return true;
    }
    std::unique_ptr<Decoder> decoder = voice->TakeDecoder();
    voice.reset();
    bool rewound = true;
    try {
        decoder->Rewind();
    } catch (...) {
        rewound = false;  // rewound at its next Play
    }
    cache_.GiveBack(*song, std::move(decoder));
    return rewound;
}

bool Playback::Free(FMUSIC_MODULE* handle) {
    Song* song = store_.Find(handle);
    if (song == nullptr) {
        return false;
    }
    CollectEnded();
    if (std::unique_ptr<Voice> voice = mixer_->Remove(*song)) {
        cache_.Dispose(voice->TakeDecoder());
    }
    cache_.Forget(*song);
    // A later song may be allocated at the same address; a pointer left here would keep its first
    // failure from being reported.
    unplayable_.erase(song);
    if (focus_ == song) {
        focus_ = nullptr;
    }
    store_.Remove(song);
    return true;
}

void Playback::FreeAll() {
    // From the back, so erasing from the store's vector moves no other song.
    while (store_.Size() > 0) {
        Free(store_.HandleAt(store_.Size() - 1));
    }
}

bool Playback::IsPlaying(FMUSIC_MODULE* handle) {
    const Song* song = store_.Find(handle);
    return song != nullptr && mixer_->Plays(*song);
}

std::int32_t Playback::LengthMs(FMUSIC_MODULE* handle) {
    const std::shared_ptr<Song> song = store_.Share(store_.Find(handle));
    return song ? cache_.LengthMs(song) : 0;
}

std::int32_t Playback::PositionMs(FMUSIC_MODULE* handle) {
    const Song* song = store_.Find(handle);
    return song != nullptr ? mixer_->PositionMs(*song) : 0;
}

void Playback::Report(const Song& song, const std::string& why) {
    if (unplayable_.insert(&song).second) {
        std::fprintf(stderr, "%s: cannot play %s: %s\n", program_invocation_short_name, song.name().c_str(),
                     why.empty() ? "the decoder failed" : why.c_str());
    }
}

}  // namespace audio
