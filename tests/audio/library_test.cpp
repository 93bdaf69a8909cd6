// The playback library through its C interface, rendering without a sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <libopenmpt/libopenmpt.hpp>
#include <random>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/fmod.h"
#include "audio/render.h"
#include "tests/audio/fixtures.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFadeFrames = 256;

using Samples = std::vector<float>;

Samples Render(int frames) {
    Samples out(static_cast<std::size_t>(frames) * 2, 123.0f);
    fmod_render_frames(out.data(), frames);
    return out;
}

float Peak(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float peak = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
    }
    return peak;
}

using fixtures::Reference;

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No output at all: the library runs without a sound device, and the test renders for it.
        setenv("ZOQ_SOUND_OUTPUT", "none", 1);
        EXPECT_EQ(FSOUND_Init(kRate, 32, 0), 0);
    }
    void TearDown() override { FSOUND_Close(); }

    FMUSIC_MODULE* LoadBytes(const std::vector<std::uint8_t>& bytes, const std::string& name = "song.xm") {
        return FMUSIC_LoadSong(dir.Write(name, bytes).c_str());
    }

    fixtures::TempDir dir;
    const std::vector<std::uint8_t> song = fixtures::TinyModule(1);
    const int songFrames = static_cast<int>(fixtures::TinyModuleSeconds() * kRate);
};

TEST_F(LibraryTest, LoadsOnlyCompleteModules) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(random());
    }
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(song.begin(), song.begin() + size); };
    // The song with a little-endian 16- or 32-bit header field set to `value`.
    auto patched = [&](std::size_t at, int bytes, std::uint32_t value) {
        std::vector<std::uint8_t> copy = song;
        for (int i = 0; i < bytes; ++i) {
            copy[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return copy;
    };
    const std::vector<std::uint8_t> mod = fixtures::TinyMod();
    auto cutMod = [&](std::size_t size) { return std::vector<std::uint8_t>(mod.begin(), mod.begin() + size); };
    std::filesystem::create_directory(dir.path() / "folder.xm");
    const std::string fifo = (dir.path() / "fifo.xm").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", (dir.path() / "missing.xm").string()},
        {"folder", (dir.path() / "folder.xm").string()},
        {"empty", dir.Write("empty.xm", {})},
        {"random bytes", dir.Write("noise.xm", noise)},
        {"text", dir.Write("text.xm", {'h', 'e', 'l', 'l', 'o', '\n'})},
        {"cut in the header", dir.Write("cut1.xm", cut(70))},
        {"cut in the patterns", dir.Write("cut2.xm", cut(400))},
        {"cut in the sample data", dir.Write("cut3.xm", cut(song.size() - 1))},
        {"a FIFO", fifo},
        {"65535 instruments of 65535 samples, header sizes 0",
         dir.Write("endless.xm", fixtures::EndlessInstrumentsModule())},
        {"257 patterns", dir.Write("patterns.xm", patched(70, 2, 257))},
        {"129 instruments", dir.Write("instruments.xm", patched(72, 2, 129))},
        {"header size 0", dir.Write("header.xm", patched(60, 4, 0))},
        {"pattern header size 0", dir.Write("pattern.xm", patched(336, 4, 0))},
        {"MOD cut after its header", dir.Write("cut1.mod", cutMod(fixtures::kTinyModHeaderBytes))},
        {"MOD cut in the patterns", dir.Write("cut2.mod", cutMod(fixtures::kTinyModHeaderBytes + 1500))},
        {"MOD cut in the sample data", dir.Write("cut3.mod", cutMod(mod.size() - 1))},
        // Headers the decoder itself refuses, though the rest of the file is whole.
        {"no channels", dir.Write("channels0.xm", patched(68, 2, 0))},
        {"128 channels", dir.Write("channels128.xm", patched(68, 2, 128))},
        {"an order table longer than the file", dir.Write("orders.xm", patched(64, 2, 65535))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FMUSIC_LoadSong(c.path.c_str()), nullptr) << c.name;
    }
    EXPECT_EQ(FMUSIC_LoadSong(nullptr), nullptr);

    // A handle is a song that plays, whether its decoder is made at once or in the background.
    for (FMUSIC_MODULE* loaded : {LoadBytes(song), LoadBytes(mod, "song.mod"), LoadBytes(patched(68, 2, 127), "127.xm")}) {
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(FMUSIC_PlaySong(loaded), 0);
        EXPECT_NE(FMUSIC_FreeSong(loaded), 0);
    }
    // A '\' in the path separates folders, as in the player's song table.
    std::filesystem::create_directory(dir.path() / "data");
    dir.Write("data/inner.xm", song);
    EXPECT_NE(FMUSIC_LoadSong((dir.path().string() + "\\data\\inner.xm").c_str()), nullptr);
}

bool DecoderAccepts(const std::vector<std::uint8_t>& bytes) {
    try {
        std::ostringstream log;
        openmpt::module module(bytes, log);
        return true;
    } catch (...) {
        return false;
    }
}

TEST_F(LibraryTest, AHandleIsAlwaysASongTheDecoderAccepts) {
    // Damaged headers and cut files by the hundred: a song whose decoder is left for later must be
    // one the decoder takes, since its Play can no longer turn into a null handle.
    std::mt19937 random(11);
    int accepted = 0;
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        std::vector<std::uint8_t> bytes = song;
        for (int n = 0; n < 1 + static_cast<int>(random() % 3); ++n) {
            // Mostly the fixed header and the first pattern and instrument headers.
            const std::size_t at = random() % (i % 4 == 0 ? bytes.size() : 400);
            bytes[at] = static_cast<std::uint8_t>(random() % 5 == 0 ? 0 : random());
        }
        if (i % 3 == 0) {
            bytes.resize(random() % bytes.size());
        }
        FMUSIC_MODULE* mod = LoadBytes(bytes, "mutant" + std::to_string(i) + ".xm");
        if (mod == nullptr) {
            continue;
        }
        ++accepted;
        EXPECT_TRUE(DecoderAccepts(bytes)) << "file " << i;
        EXPECT_NE(FMUSIC_PlaySong(mod), 0) << "file " << i;
        FMUSIC_FreeSong(mod);
        Render(kFadeFrames);
    }
    // The damage leaves enough songs whole for the check to mean something.
    EXPECT_GT(accepted, kFiles / 10);
}

TEST_F(LibraryTest, FilesChangedAfterLoadingStillPlayWhatWasLoaded) {
    std::vector<std::vector<std::uint8_t>> originals;
    std::vector<std::string> paths;
    std::vector<FMUSIC_MODULE*> mods;
    for (int i = 0; i < 5; ++i) {
        originals.push_back(fixtures::TinyModule(20 + i));
        paths.push_back(dir.Write("song" + std::to_string(i) + ".xm", originals.back()));
        mods.push_back(FMUSIC_LoadSong(paths.back().c_str()));
        ASSERT_NE(mods.back(), nullptr);
    }
    // Replaced in place, replaced by another file, deleted, cut short, turned into a folder.
    fixtures::WriteBytes(paths[0], fixtures::TinyModule(99));
    const std::string other = dir.Write("other.xm", fixtures::TinyModule(98));
    std::filesystem::rename(other, paths[1]);
    std::filesystem::remove(paths[2]);
    fixtures::WriteBytes(paths[3], std::vector<std::uint8_t>(originals[3].begin(), originals[3].begin() + 100));
    std::filesystem::remove(paths[4]);
    std::filesystem::create_directory(paths[4]);

    // Played from the last to the first, so that songs lose their decoder and get a new one made
    // from what was loaded.
    for (int round = 0; round < 2; ++round) {
        for (int i = 4; i >= 0; --i) {
            ASSERT_NE(FMUSIC_PlaySong(mods[i]), 0) << "song " << i;
            Reference reference(originals[i]);
            EXPECT_EQ(Render(5000), reference.Render(5000)) << "song " << i << ", round " << round;
            FMUSIC_StopSong(mods[i]);
            Render(kFadeFrames);
        }
    }
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(LibraryTest, HugeFilesAreRefusedUnread) {
    // A real song followed by a hole: sparse, so it takes no disk space, but reading it would
    // take its whole size in memory.
    constexpr std::uint64_t kLimit = 64ull << 20;
    for (const std::uint64_t size : {kLimit + 1, std::uint64_t{3} << 30}) {
        const std::string path = dir.Write("huge.xm", song);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        const long before = PeakResidentKiB();
        EXPECT_EQ(FMUSIC_LoadSong(path.c_str()), nullptr) << size << " bytes";
        EXPECT_LT(PeakResidentKiB() - before, 16 * 1024) << "KiB more at peak after " << size << " bytes";
    }
    // At the limit it is still a song, however much of it is a hole.
    const std::string path = dir.Write("large.xm", song);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLimit)), 0);
    EXPECT_NE(FMUSIC_LoadSong(path.c_str()), nullptr);
}

TEST_F(LibraryTest, AFreedHandleNeverReachesALaterSong) {
    for (int round = 0; round < 50; ++round) {
        FMUSIC_MODULE* old = LoadBytes(song);
        ASSERT_NE(old, nullptr);
        ASSERT_NE(FMUSIC_FreeSong(old), 0);
        FMUSIC_MODULE* later = LoadBytes(song);
        ASSERT_NE(later, nullptr);

        EXPECT_EQ(FMUSIC_PlaySong(old), 0) << "round " << round;
        EXPECT_EQ(FMUSIC_IsPlaying(later), 0) << "round " << round;
        EXPECT_EQ(FMUSIC_StopSong(old), 0) << "round " << round;
        EXPECT_EQ(FMUSIC_FreeSong(old), 0) << "round " << round;
        // The later song is untouched: still held, and it plays when asked.
        ASSERT_NE(FMUSIC_PlaySong(later), 0) << "round " << round;
        ASSERT_NE(FMUSIC_FreeSong(later), 0) << "round " << round;
        Render(kFadeFrames);
    }
}

TEST_F(LibraryTest, PlayingSongIsSampleIdenticalToTheDecoderAcrossItsLoop) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Peak(Render(4096)), 0.0f) << "a loaded song is silent until played";

    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    Reference reference(song);
    // Three times round, so the output crosses the loop back to the restart position twice.
    for (int done = 0; done < 3 * songFrames; done += 4410) {
        ASSERT_EQ(Render(4410), reference.Render(4410)) << "at frame " << done;
    }
}

TEST_F(LibraryTest, OutputDoesNotDependOnHowItIsChunked) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    const int total = songFrames + 5000;
    const Samples whole = Render(total);

    for (int chunk : {11, 117, 313, 1000, 4096}) {
        ASSERT_NE(FMUSIC_StopSong(mod), 0);
        Render(kFadeFrames);
        ASSERT_NE(FMUSIC_PlaySong(mod), 0);
        Samples pieces;
        for (int done = 0; done < total; done += chunk) {
            const Samples part = Render(std::min(chunk, total - done));
            pieces.insert(pieces.end(), part.begin(), part.end());
        }
        EXPECT_EQ(pieces, whole) << "chunks of " << chunk;
    }
}

TEST_F(LibraryTest, StopFadesOutRewindsAndPlayStartsAfresh) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    Reference reference(song);
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    ASSERT_EQ(Render(10000), reference.Render(10000));

    ASSERT_NE(FMUSIC_StopSong(mod), 0);
    EXPECT_EQ(FMUSIC_IsPlaying(mod), 0);
    const Samples fade = Render(kFadeFrames + 1000);
    const Samples wouldHave = reference.Render(kFadeFrames);
    // The fade continues the song where it was, falling steadily to nothing: no step, no click.
    for (int i = 0; i < kFadeFrames; ++i) {
        const float gain = static_cast<float>(kFadeFrames - i) / (kFadeFrames + 1);
        ASSERT_NEAR(fade[2 * i], wouldHave[2 * i] * gain, 1e-6f) << "frame " << i;
    }
    EXPECT_GT(Peak(fade, 0, 64), 0.01f);
    EXPECT_EQ(Peak(fade, 2 * kFadeFrames), 0.0f);

    // A stopped song starts again from its very beginning.
    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    Reference fresh(song);
    for (int done = 0; done < songFrames + 4410; done += 4410) {
        ASSERT_EQ(Render(4410), fresh.Render(4410)) << "at frame " << done;
    }
}

TEST_F(LibraryTest, PlayOnAPlayingSongGoesOnWhereItIs) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    Reference reference(song);
    FMUSIC_PlaySong(mod);
    ASSERT_EQ(Render(20000), reference.Render(20000));
    EXPECT_NE(FMUSIC_PlaySong(mod), 0);
    EXPECT_EQ(Render(20000), reference.Render(20000));
}

TEST_F(LibraryTest, SongsMixAndStopIndependently) {
    const auto other = fixtures::TinyModule(2);
    FMUSIC_MODULE* a = LoadBytes(song, "a.xm");
    FMUSIC_MODULE* b = LoadBytes(other, "b.xm");
    Reference refA(song), refB(other);
    FMUSIC_PlaySong(a);
    FMUSIC_PlaySong(b);
    const Samples both = Render(8000);
    const Samples expectA = refA.Render(8000), expectB = refB.Render(8000);
    for (std::size_t i = 0; i < both.size(); ++i) {
        ASSERT_NEAR(both[i], expectA[i] + expectB[i], 1e-6f);
    }
    FMUSIC_StopSong(a);
    Render(kFadeFrames);
    refB.Render(kFadeFrames);
    EXPECT_EQ(Render(8000), refB.Render(8000));
}

TEST_F(LibraryTest, FreeingAPlayingSongFadesItAndKillsTheHandle) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    FMUSIC_PlaySong(mod);
    Render(5000);
    ASSERT_NE(FMUSIC_FreeSong(mod), 0);
    const Samples after = Render(kFadeFrames + 4000);
    EXPECT_GT(Peak(after, 0, 64), 0.01f);
    EXPECT_EQ(Peak(after, 2 * kFadeFrames), 0.0f);

    EXPECT_EQ(FMUSIC_PlaySong(mod), 0);
    EXPECT_EQ(FMUSIC_StopSong(mod), 0);
    EXPECT_EQ(FMUSIC_FreeSong(mod), 0);
    EXPECT_EQ(Peak(Render(4000)), 0.0f);
}

TEST_F(LibraryTest, NullHandlesAreIgnored) {
    EXPECT_EQ(FMUSIC_PlaySong(nullptr), 0);
    EXPECT_EQ(FMUSIC_StopSong(nullptr), 0);
    EXPECT_EQ(FMUSIC_FreeSong(nullptr), 0);
    EXPECT_EQ(Peak(Render(1000)), 0.0f);
}

TEST(LibraryLifecycle, CallsBeforeInitAndAfterCloseAreHarmless) {
    setenv("ZOQ_SOUND_OUTPUT", "none", 1);
    fixtures::TempDir dir;
    const std::string path = dir.Write("song.xm", fixtures::TinyModule());

    EXPECT_EQ(FMUSIC_LoadSong(path.c_str()), nullptr);
    FSOUND_Close();

    FSOUND_Init(kRate, 32, 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(mod, nullptr);
    FMUSIC_PlaySong(mod);
    FSOUND_Close();  // releases the song it still holds

    EXPECT_EQ(FMUSIC_PlaySong(mod), 0);
    EXPECT_EQ(FMUSIC_StopSong(mod), 0);
    EXPECT_EQ(FMUSIC_FreeSong(mod), 0);
    EXPECT_EQ(FMUSIC_LoadSong(path.c_str()), nullptr);

    // Nor does a handle from before a close reach a song of the next start.
    FSOUND_Init(kRate, 32, 0);
    FMUSIC_MODULE* next = FMUSIC_LoadSong(path.c_str());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(FMUSIC_PlaySong(mod), 0);
    EXPECT_EQ(FMUSIC_IsPlaying(next), 0);
    EXPECT_EQ(FMUSIC_FreeSong(mod), 0);
    EXPECT_NE(FMUSIC_PlaySong(next), 0);
    FSOUND_Close();

    Samples out(200, 1.0f);
    fmod_render_frames(out.data(), 100);
    EXPECT_EQ(Peak(out), 0.0f);
    FSOUND_Close();
}

}  // namespace

namespace {

TEST_F(LibraryTest, QueriesTellWhetherASongPlaysItsLengthAndTimeAndIgnoreDeadHandles) {
    FMUSIC_MODULE* mod = LoadBytes(song);
    ASSERT_NE(mod, nullptr);
    const double lengthMs = fixtures::TinyModuleSeconds() * 1000.0;
    EXPECT_EQ(FMUSIC_IsPlaying(mod), 0);
    EXPECT_NEAR(FMUSIC_GetLength(mod), lengthMs, 1.0);
    EXPECT_EQ(FMUSIC_GetTime(mod), 0);

    ASSERT_NE(FMUSIC_PlaySong(mod), 0);
    EXPECT_NE(FMUSIC_IsPlaying(mod), 0);
    Render(kRate / 2);
    // The decoder runs up to one block of 512 frames (11.6 ms) ahead of what was mixed.
    EXPECT_GE(FMUSIC_GetTime(mod), 500);
    EXPECT_LE(FMUSIC_GetTime(mod), 512);
    EXPECT_NEAR(FMUSIC_GetLength(mod), lengthMs, 1.0) << "the length does not move with the song";

    // Past its end the song goes round again: it still plays, and its time goes on counting.
    Render(songFrames);
    EXPECT_NE(FMUSIC_IsPlaying(mod), 0);
    const double playedMs = (kRate / 2 + songFrames) * 1000.0 / kRate;
    EXPECT_GE(FMUSIC_GetTime(mod), playedMs - 1);
    EXPECT_LE(FMUSIC_GetTime(mod), playedMs + 12);

    ASSERT_NE(FMUSIC_StopSong(mod), 0);
    EXPECT_EQ(FMUSIC_IsPlaying(mod), 0);
    EXPECT_EQ(FMUSIC_GetTime(mod), 0) << "stopping rewinds";

    ASSERT_NE(FMUSIC_FreeSong(mod), 0);
    for (FMUSIC_MODULE* dead : {mod, static_cast<FMUSIC_MODULE*>(nullptr)}) {
        EXPECT_EQ(FMUSIC_IsPlaying(dead), 0);
        EXPECT_EQ(FMUSIC_GetLength(dead), 0);
        EXPECT_EQ(FMUSIC_GetTime(dead), 0);
    }

    FMUSIC_MODULE* held = LoadBytes(song, "held.xm");
    FMUSIC_PlaySong(held);
    FSOUND_Close();
    EXPECT_EQ(FMUSIC_IsPlaying(held), 0) << "after the close";
    EXPECT_EQ(FMUSIC_GetLength(held), 0);
    EXPECT_EQ(FMUSIC_GetTime(held), 0);
}

}  // namespace
