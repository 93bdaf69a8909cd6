// The mixer when the decoder fails: every public call still returns, the song leaves the mix, and
// the call reports it.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "audio/mixer.h"
#include "tests/audio/fixtures.h"

namespace {

constexpr int kRate = 44100;

std::optional<audio::DecoderCall> failing;

void FailWhenAsked(audio::DecoderCall call) {
    if (failing == call) {
        throw std::runtime_error("decoder failure");
    }
}

class MixerFaultTest : public ::testing::Test {
protected:
    MixerFaultTest() { mixer.SetDecoderFaultForTesting(FailWhenAsked); }
    ~MixerFaultTest() override { failing.reset(); }

    std::vector<float> Render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * audio::kOutputChannels, 123.0f);
        mixer.Render(out.data(), frames);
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
        failing.reset();
        ASSERT_TRUE(mixer.Play(mod));
        fixtures::Reference fresh(song);
        EXPECT_EQ(Render(5000), fresh.Render(5000));
    }

    fixtures::TempDir dir;
    const std::vector<std::uint8_t> song = fixtures::TinyModule(3);
    const std::string path = dir.Write("song.xm", song);
    audio::Mixer mixer{kRate};
};

TEST_F(MixerFaultTest, FailingLoadGivesNoSong) {
    failing = audio::DecoderCall::Load;
    EXPECT_EQ(mixer.Load(path.c_str()), nullptr);
    failing.reset();
    EXPECT_NE(mixer.Load(path.c_str()), nullptr);
}

TEST_F(MixerFaultTest, FailingReadWhilePlayingTakesTheSongOutOfTheMix) {
    FMUSIC_MODULE* mod = mixer.Load(path.c_str());
    ASSERT_TRUE(mixer.Play(mod));
    ASSERT_FALSE(Silent(Render(3000)));
    failing = audio::DecoderCall::Read;
    // At its next read the song leaves the mix; from then on its share is silence.
    Render(audio::kDecodeBlockFrames);
    EXPECT_FALSE(mixer.IsPlaying(mod));
    EXPECT_TRUE(Silent(Render(3000)));

    // Playing it again needs a rewind; when that fails too, it stays out of the mix.
    failing = audio::DecoderCall::Seek;
    EXPECT_FALSE(mixer.Play(mod));
    EXPECT_FALSE(mixer.IsPlaying(mod));
    EXPECT_TRUE(Silent(Render(3000)));
    ExpectPlaysAfresh(mod);
}

TEST_F(MixerFaultTest, FailingCallsReportFailureAndLeaveTheSongStopped) {
    struct Case {
        const char* name;
        audio::DecoderCall failing;
        bool (audio::Mixer::*call)(FMUSIC_MODULE*) noexcept;
        bool result;
    } cases[] = {
        {"stop, rewinding", audio::DecoderCall::Seek, &audio::Mixer::Stop, false},
        // Without a fade the song just ends; stopping still succeeds.
        {"stop, fading", audio::DecoderCall::Read, &audio::Mixer::Stop, true},
        {"free, fading", audio::DecoderCall::Read, &audio::Mixer::Free, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FMUSIC_MODULE* mod = mixer.Load(path.c_str());
        ASSERT_TRUE(mixer.Play(mod));
        Render(3000);
        failing = c.failing;
        EXPECT_EQ((mixer.*c.call)(mod), c.result);
        EXPECT_FALSE(mixer.IsPlaying(mod));
        Render(audio::kFadeFrames);
        EXPECT_TRUE(Silent(Render(3000)));
        if (c.call != &audio::Mixer::Free) {
            ExpectPlaysAfresh(mod);
            ASSERT_TRUE(mixer.Free(mod));
            Render(audio::kFadeFrames);
        }
        failing.reset();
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
        audio::Mixer mixer{kRate};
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
                mixer.Render(out.data() + static_cast<std::size_t>(done) * audio::kOutputChannels, piece);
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
    ASSERT_EQ(retracted.mixer.Retract(c.taken), c.taken);
    got.resize(static_cast<std::size_t>(c.rendered - c.taken) * audio::kOutputChannels);
    const std::vector<float> again = retracted.Render(kAfter);
    got.insert(got.end(), again.begin(), again.end());

    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
    EXPECT_EQ(retracted.mixer.IsAudible(), direct.mixer.IsAudible());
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
    audio::Mixer mixer{kRate};
    FMUSIC_MODULE* mod = mixer.Load(dir.Write("a.xm", fixtures::TinyModule(3)).c_str());
    ASSERT_TRUE(mixer.Play(mod));
    std::vector<float> out(20000 * audio::kOutputChannels);
    mixer.Render(out.data(), 5000);
    mixer.Stop(mod);
    mixer.Render(out.data(), 5000);  // the fade and silence after it
    EXPECT_FALSE(mixer.IsAudible());
    // Taken back to within the silence after the fade: still silent.
    EXPECT_EQ(mixer.Retract(1000), 1000);
    EXPECT_FALSE(mixer.IsAudible());
    // Nothing to take back, and never more than the limit.
    EXPECT_EQ(mixer.Retract(0), 0);
    EXPECT_EQ(mixer.Retract(-5), 0);
    EXPECT_EQ(mixer.Retract(audio::kRetractFrames + 1), audio::kRetractFrames);
}

}  // namespace
