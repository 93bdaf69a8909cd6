// The mixer when the decoder fails: every public call still returns, the song leaves the mix, and
// the call reports it. And the decoders made in the background: which songs get one, a Play that
// waits for its own song alone, and freeing or closing while a decoder is being made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "audio/playback.h"
#include "audio/probe.h"
#include "tests/audio/decoder_faults.h"
#include "tests/audio/fixtures.h"

namespace {

using namespace std::chrono_literals;
using audio::PlaybackProbe;
using decoder_faults::Call;

constexpr int kRate = 44100;
constexpr auto kBound = 60s;

// The decoder call to fail, or -1; read by the preparation thread too.
std::atomic<int> failing{-1};

void FailWhenAsked(Call call) {
    if (failing.load() == static_cast<int>(call)) {
        throw std::runtime_error("decoder failure");
    }
}

class MixerFaultTest : public ::testing::Test {
protected:
    MixerFaultTest() { decoder_faults::Set(FailWhenAsked); }
    ~MixerFaultTest() override {
        PlaybackProbe::WaitForPreparations(mixer, kBound);
        failing = -1;
        decoder_faults::Set(nullptr);
    }

    std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * audio::kOutputChannels, 123.0f);
        mixer.mixer().Render(out.data(), frames);
        return out;
    }
    static bool Silent(const std::vector<float>& samples) {
        for (const float s : samples) {
            if (s != 0.0f) {
                return false;
            }
        }
        return true;
    }
    // After a failure clears, the song plays again from its very beginning.
    void ExpectPlaysAfresh(FMUSIC_MODULE* mod) {
        failing = -1;
        ASSERT_TRUE(mixer.Play(mod));
        fixtures::Reference fresh(song);
        EXPECT_EQ(Render(5000), fresh.Render(5000));
    }

    fixtures::TempDir dir;
    const std::vector<std::uint8_t> song = fixtures::TinyModule(3);
    const std::string path = dir.Write("song.xm", song);
    audio::Playback mixer{kRate};
};

TEST_F(MixerFaultTest, FailingLoadGivesNoSongOrASilentOne) {
    // A file only the decoder can judge is decoded at load: its failure gives no song.
    const std::string mod = dir.Write("song.mod", fixtures::TinyMod());
    failing = static_cast<int>(Call::Load);
    EXPECT_EQ(mixer.Load(mod.c_str()), nullptr);
    // One the decoder is sure to accept is decoded later: its failure leaves a song that never
    // sounds, which the caller treats like one that did not load.
    FMUSIC_MODULE* silent = mixer.Load(path.c_str());
    ASSERT_NE(silent, nullptr);
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(mixer, kBound));
    // Each Play tries again; which song cannot be played, and why, is said once.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mixer.Play(silent));
    EXPECT_FALSE(mixer.Play(silent));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string(program_invocation_short_name) + ": cannot play " + path + ": decoder failure\n");
    EXPECT_FALSE(mixer.IsPlaying(silent));
    EXPECT_TRUE(Silent(Render(3000)));
    EXPECT_TRUE(mixer.Stop(silent));
    // Once the decoder can be made, the song plays.
    failing = -1;
    ASSERT_TRUE(mixer.Play(silent));
    EXPECT_FALSE(Silent(Render(3000)));
    EXPECT_TRUE(mixer.Stop(silent));
    Render(audio::kFadeFrames);
    failing = static_cast<int>(Call::Load);
    EXPECT_TRUE(mixer.Free(silent));

    failing = -1;
    EXPECT_NE(mixer.Load(mod.c_str()), nullptr);
    FMUSIC_MODULE* mod2 = mixer.Load(path.c_str());
    ASSERT_NE(mod2, nullptr);
    ExpectPlaysAfresh(mod2);
}

TEST_F(MixerFaultTest, FailingReadWhilePlayingTakesTheSongOutOfTheMix) {
    FMUSIC_MODULE* mod = mixer.Load(path.c_str());
    ASSERT_TRUE(mixer.Play(mod));
    ASSERT_FALSE(Silent(Render(3000)));
    failing = static_cast<int>(Call::Read);
    // At its next read the song leaves the mix; from then on its share is silence.
    Render(audio::kDecodeBlockFrames);
    EXPECT_FALSE(mixer.IsPlaying(mod));
    EXPECT_TRUE(Silent(Render(3000)));

    // Playing it again needs a rewind; when that fails too, it stays out of the mix.
    failing = static_cast<int>(Call::Seek);
    EXPECT_FALSE(mixer.Play(mod));
    EXPECT_FALSE(mixer.IsPlaying(mod));
    EXPECT_TRUE(Silent(Render(3000)));
    ExpectPlaysAfresh(mod);
}

TEST_F(MixerFaultTest, FailingCallsReportFailureAndLeaveTheSongStopped) {
    struct Case {
        const char* name;
        Call failing;
        bool (audio::Playback::*call)(FMUSIC_MODULE*);
        bool result;
    } cases[] = {
        {"stop, rewinding", Call::Seek, &audio::Playback::Stop, false},
        // Without a fade the song just ends; stopping still succeeds.
        {"stop, fading", Call::Read, &audio::Playback::Stop, true},
        {"free, fading", Call::Read, &audio::Playback::Free, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FMUSIC_MODULE* mod = mixer.Load(path.c_str());
        ASSERT_TRUE(mixer.Play(mod));
        Render(3000);
        failing = static_cast<int>(c.failing);
        EXPECT_EQ((mixer.*c.call)(mod), c.result);
        EXPECT_FALSE(mixer.IsPlaying(mod));
        Render(audio::kFadeFrames);
        EXPECT_TRUE(Silent(Render(3000)));
        if (c.call != &audio::Playback::Free) {
            ExpectPlaysAfresh(mod);
            ASSERT_TRUE(mixer.Free(mod));
            Render(audio::kFadeFrames);
        }
        failing = -1;
    }
}

// Holds every decoder the preparation thread begins until it is opened, and counts them.
class Gate {
public:
    static Gate* current;

    static void Hook(Call call) {
        if (call == Call::Load && current != nullptr && std::this_thread::get_id() != current->owner_) {
            current->Pass();
        }
    }
    void Pass() {
        std::unique_lock guard(lock_);
        ++held_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return open_; });
    }
    void Open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until `count` decoders have reached the gate.
    bool WaitForHeld(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kBound, [&] { return held_ >= count; });
    }
    int Held() {
        std::lock_guard guard(lock_);
        return held_;
    }

private:
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    int held_ = 0;
};
Gate* Gate::current = nullptr;

class MixerPreparationTest : public ::testing::Test {
protected:
    MixerPreparationTest() {
        Gate::current = &gate;
        for (int i = 0; i < 6; ++i) {
            songs.push_back(fixtures::TinyModule(10 + i));
            paths.push_back(dir.Write("song" + std::to_string(i) + ".xm", songs.back()));
        }
    }
    ~MixerPreparationTest() override {
        gate.Open();
        mixer.reset();
        decoder_faults::Set(nullptr);
        Gate::current = nullptr;
    }
    std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * audio::kOutputChannels, 123.0f);
        mixer->mixer().Render(out.data(), frames);
        return out;
    }
    void LoadAll(std::vector<FMUSIC_MODULE*>& handles) {
        for (const std::string& path : paths) {
            handles.push_back(mixer->Load(path.c_str()));
            ASSERT_NE(handles.back(), nullptr);
        }
    }
    // Each song plays from its beginning, sample for sample as the decoder renders its file.
    void ExpectPlayedFromTheStart(const std::vector<FMUSIC_MODULE*>& handles, std::initializer_list<std::size_t> which) {
        for (const std::size_t i : which) {
            ASSERT_TRUE(mixer->Play(handles[i]));
            fixtures::Reference reference(songs[i]);
            EXPECT_EQ(Render(6000), reference.Render(6000)) << "song " << i + 1;
            ASSERT_TRUE(mixer->Stop(handles[i]));
            Render(audio::kFadeFrames);
        }
    }
    std::unique_ptr<audio::Playback> NewMixer(bool gated) {
        decoder_faults::Set(gated ? Gate::Hook : nullptr);
        return std::make_unique<audio::Playback>(kRate);
    }

    fixtures::TempDir dir;
    std::vector<std::vector<std::uint8_t>> songs;
    std::vector<std::string> paths;
    Gate gate;
    std::unique_ptr<audio::Playback> mixer;
};

TEST_F(MixerPreparationTest, OnlyTheSongsNearTheOneLastPlayedHoldADecoder) {
    mixer = NewMixer(false);
    std::vector<FMUSIC_MODULE*> handles;
    ASSERT_NO_FATAL_FAILURE(LoadAll(handles));
    // Before any Play: the first song and the one after it.
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 2);

    // Songs 3 to 5 around song 4.
    ASSERT_TRUE(mixer->Play(handles[3]));
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 3);

    // A song that plays keeps its decoder wherever the last Play went: song 1 and song 2 near it,
    // and song 4 still playing.
    ASSERT_TRUE(mixer->Play(handles[0]));
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 3);
    ASSERT_TRUE(mixer->Stop(handles[3]));
    ASSERT_TRUE(mixer->Play(handles[1]));
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 3);  // songs 1 to 3

    // Each song played again after its decoder was let go starts afresh, sample for sample.
    ASSERT_TRUE(mixer->Stop(handles[0]));
    ASSERT_TRUE(mixer->Stop(handles[1]));
    Render(audio::kFadeFrames);
    ExpectPlayedFromTheStart(handles, {5, 3, 0});
}

TEST_F(MixerPreparationTest, SongsPackedOnceThingsAreQuietStillPlayWhatWasLoaded) {
    mixer = NewMixer(false);
    std::vector<FMUSIC_MODULE*> handles;
    ASSERT_NO_FATAL_FAILURE(LoadAll(handles));
    ASSERT_TRUE(PlaybackProbe::WaitForPacking(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PackedSongs(*mixer), static_cast<int>(paths.size()));
    // What is on disk now plays no part.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        dir.Write("song" + std::to_string(i) + ".xm", fixtures::TinyModule(40 + static_cast<int>(i)));
    }
    // Songs 4 and 6 get their decoders from the packed files, song 1 kept the one made at load.
    ExpectPlayedFromTheStart(handles, {5, 3, 0});
    // A song freed before its turn to be packed is simply left out.
    mixer = NewMixer(false);
    FMUSIC_MODULE* kept = mixer->Load(paths[0].c_str());
    FMUSIC_MODULE* freed = mixer->Load(paths[1].c_str());
    ASSERT_TRUE(mixer->Free(freed));
    ASSERT_TRUE(PlaybackProbe::WaitForPacking(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PackedSongs(*mixer), 1);
    ASSERT_TRUE(mixer->Play(kept));
}

TEST_F(MixerPreparationTest, APlayWaitsForItsOwnSongAlone) {
    mixer = NewMixer(true);
    FMUSIC_MODULE* first = mixer->Load(paths[0].c_str());
    ASSERT_TRUE(gate.WaitForHeld(1));  // the thread is making the first song's decoder, held
    FMUSIC_MODULE* second = mixer->Load(paths[1].c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // The second song waits behind the first in the thread's queue: its Play makes it itself.
    ASSERT_TRUE(mixer->Play(second));
    EXPECT_EQ(gate.Held(), 1);
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 1) << "the first song's decoder is still held at the gate";
    fixtures::Reference referenceSecond(songs[1]);
    EXPECT_EQ(Render(5000), referenceSecond.Render(5000));

    // The first song's decoder is being made: its Play waits for it, and for nothing else.
    // Opened only once the Play waits, so that it cannot find the decoder made already.
    std::atomic<bool> opened{false};
    const pid_t player = ::gettid();
    std::thread opener([&] {
        const auto giveUp = std::chrono::steady_clock::now() + kBound;
        while (!PlaybackProbe::WaitsForTheCache(*mixer, player) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        opened = true;
        gate.Open();
    });
    const bool played = mixer->Play(first);
    const bool openedBeforePlayReturned = opened.load();
    opener.join();
    ASSERT_TRUE(played);
    EXPECT_TRUE(openedBeforePlayReturned);
    fixtures::Reference referenceFirst(songs[0]);
    const std::vector<float> both = Render(5000);
    const std::vector<float> expectFirst = referenceFirst.Render(5000), expectSecond = referenceSecond.Render(5000);
    for (std::size_t i = 0; i < both.size(); ++i) {
        ASSERT_NEAR(both[i], expectFirst[i] + expectSecond[i], 1e-6f) << "sample " << i;
    }
}

TEST_F(MixerPreparationTest, FreeingOrClosingWhileADecoderIsBeingMade) {
    // Freed while its decoder is made: the free returns at once, the decoder is let go.
    mixer = NewMixer(true);
    FMUSIC_MODULE* first = mixer->Load(paths[0].c_str());
    ASSERT_TRUE(gate.WaitForHeld(1));
    FMUSIC_MODULE* second = mixer->Load(paths[1].c_str());
    EXPECT_TRUE(mixer->Free(first));
    EXPECT_FALSE(mixer->Play(first));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 0);
    gate.Open();
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 1);  // the second song; the first one's decoder is gone
    EXPECT_TRUE(mixer->Free(second));
    ASSERT_TRUE(PlaybackProbe::WaitForPreparations(*mixer, kBound));
    EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 0);

    // Closed while a decoder is made and others wait: the close waits for that one and drops the
    // rest, freeing everything.
    for (int round = 0; round < 3; ++round) {
        Gate held;
        Gate::current = &held;
        mixer = NewMixer(true);
        for (const std::string& path : paths) {
            ASSERT_NE(mixer->Load(path.c_str()), nullptr);
        }
        ASSERT_TRUE(held.WaitForHeld(1));
        // The gate opens only once the close has dropped the queued work, so the decoder that
        // was held is finished during the close.
        std::thread closer([&] { mixer->Close(); });
        const bool closing = PlaybackProbe::WaitUntilClosing(*mixer, kBound);
        held.Open();
        closer.join();
        ASSERT_TRUE(closing);
        EXPECT_EQ(held.Held(), 1) << "round " << round << ": nothing was begun after the close";
        EXPECT_EQ(PlaybackProbe::PreparedSongs(*mixer), 0) << "round " << round;
        mixer.reset();
        Gate::current = &gate;
    }

    // And with the decoders really being made in the background, closed at any point of it.
    for (int round = 0; round < 10; ++round) {
        mixer = NewMixer(false);
        for (int i = 0; i <= round % 6; ++i) {
            ASSERT_NE(mixer->Load(paths[static_cast<std::size_t>(i)].c_str()), nullptr);
        }
        mixer.reset();
    }
}

}  // namespace

namespace {

// Rendering, taking back and rendering again: what a sound server's output does when it replaces
// what is queued. Each case is played twice: once with `taken` frames taken back after `rendered`
// and the command given before that, once with the command given after `rendered - taken` frames
// and nothing taken back. The two must be the same sample for sample.
enum class Command { None, Stop, Free, PlayOther, StopAndPlayOther };

struct RetractCase {
    const char* name;
    int rendered;
    int taken;
    Command command;
};

class MixerRetractTest : public ::testing::TestWithParam<RetractCase> {
protected:
    struct Run {
        audio::Playback mixer{kRate};
        FMUSIC_MODULE* first = nullptr;
        FMUSIC_MODULE* other = nullptr;
        std::vector<float> heard;

        Run(const std::string& a, const std::string& b) {
            first = mixer.Load(a.c_str());
            other = mixer.Load(b.c_str());
        }
        // Renders in odd pieces, as a server asks.
        std::vector<float> Render(int frames) {
            std::vector<float> out(static_cast<std::size_t>(frames) * audio::kOutputChannels);
            for (int done = 0; done < frames;) {
                const int piece = std::min(frames - done, 313);
                mixer.mixer().Render(out.data() + static_cast<std::size_t>(done) * audio::kOutputChannels, piece);
                done += piece;
            }
            return out;
        }
        void Give(Command command) {
            switch (command) {
            case Command::None:
                mixer.Play(first);  // already playing: goes on
                break;
            case Command::Stop:
                mixer.Stop(first);
                break;
            case Command::Free:
                mixer.Free(first);
                break;
            case Command::PlayOther:
                mixer.Play(other);
                break;
            case Command::StopAndPlayOther:
                mixer.Stop(first);
                mixer.Play(other);
                break;
            }
        }
    };

    fixtures::TempDir dir;
    const std::string a = dir.Write("a.xm", fixtures::TinyModule(3));
    const std::string b = dir.Write("b.xm", fixtures::TinyModule(4));
};

TEST_P(MixerRetractTest, TakingBackAndRenderingAgainIsTheSameAsGivingTheCommandThere) {
    const RetractCase& c = GetParam();
    constexpr int kAfter = 6000;

    Run direct(a, b);
    ASSERT_TRUE(direct.mixer.Play(direct.first));
    std::vector<float> expected = direct.Render(c.rendered - c.taken);
    direct.Give(c.command);
    const std::vector<float> rest = direct.Render(kAfter);
    expected.insert(expected.end(), rest.begin(), rest.end());

    Run retracted(a, b);
    ASSERT_TRUE(retracted.mixer.Play(retracted.first));
    std::vector<float> got = retracted.Render(c.rendered);
    retracted.Give(c.command);
    ASSERT_EQ(retracted.mixer.mixer().Retract(c.taken), c.taken);
    got.resize(static_cast<std::size_t>(c.rendered - c.taken) * audio::kOutputChannels);
    const std::vector<float> again = retracted.Render(kAfter);
    got.insert(got.end(), again.begin(), again.end());

    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
    EXPECT_EQ(retracted.mixer.mixer().IsAudible(), direct.mixer.mixer().IsAudible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerRetractTest,
    ::testing::Values(RetractCase{"PlayingGoesOnUnchanged", 9000, 4410, Command::None},
                      RetractCase{"StopFadesFromTheRetractedPoint", 9000, 6615, Command::Stop},
                      RetractCase{"StopTakingBackLessThanAFade", 9000, 100, Command::Stop},
                      RetractCase{"FreeFadesFromTheRetractedPoint", 9000, 6615, Command::Free},
                      RetractCase{"AnotherSongStartsAtTheRetractedPoint", 9000, 4410, Command::PlayOther},
                      RetractCase{"ForwardFadesTheOldAndStartsTheNewThere", 12000, 8820, Command::StopAndPlayOther},
                      RetractCase{"TakingBackWhatWasRenderedBeforeThePlay", 3000, 3000, Command::StopAndPlayOther}),
    [](const ::testing::TestParamInfo<RetractCase>& info) { return info.param.name; });

TEST(MixerRetract, FadeAlreadyHeardIsNotPlayedAgainAndLimitsHold) {
    fixtures::TempDir dir;
    audio::Playback mixer{kRate};
    FMUSIC_MODULE* mod = mixer.Load(dir.Write("a.xm", fixtures::TinyModule(3)).c_str());
    ASSERT_TRUE(mixer.Play(mod));
    std::vector<float> out(20000 * audio::kOutputChannels);
    mixer.mixer().Render(out.data(), 5000);
    mixer.Stop(mod);
    mixer.mixer().Render(out.data(), 5000);  // the fade and silence after it
    EXPECT_FALSE(mixer.mixer().IsAudible());
    // Taken back to within the silence after the fade: still silent.
    EXPECT_EQ(mixer.mixer().Retract(1000), 1000);
    EXPECT_FALSE(mixer.mixer().IsAudible());
    // Nothing to take back, and never more than the limit.
    EXPECT_EQ(mixer.mixer().Retract(0), 0);
    EXPECT_EQ(mixer.mixer().Retract(-5), 0);
    EXPECT_EQ(mixer.mixer().Retract(audio::kRetractFrames + 1), audio::kRetractFrames);
}

}  // namespace
