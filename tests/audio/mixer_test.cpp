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
