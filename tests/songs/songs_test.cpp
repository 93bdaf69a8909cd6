// Checks on the thirteen composed songs, read back from the composer's output files.
#include "tests/songs/song_measures.h"
#include "tests/songs/song_targets.h"
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/bars.h"
#include "tools/xm/compose/written.h"
#include "tools/xm/songs.h"
#include "tools/xm/synth/synth.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the bytes unchanged, or an empty vector when the file cannot be opened. The suite's
// setup relies on that: it skips analysis of an empty song, and the byte comparison then reports
// the missing file by name.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the composer into a fresh directory and returns it.
fs::path run_composer(const std::string& leaf) {
    // The process id keeps test processes running at the same time apart, and the leaf keeps the
    // two runs within one process apart.
    const fs::path dir = fs::temp_directory_path() / ("zoq-songs-test-" + std::to_string(::getpid()) + "-" + leaf);
    // A leftover folder from an earlier process with the same id would otherwise add files to the
    // listing that one test compares with the expected names.
    fs::remove_all(dir);
    // Both paths are quoted so that spaces in them do not split the shell command into more
    // arguments.
    const std::string command = std::string("\"") + ZOQ_COMPOSE_PATH + "\" \"" + dir.string() + "\"";
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one. A failed run is recorded, and setup goes on with whatever files
    // exist.
    EXPECT_EQ(0, std::system(command.c_str()));
    return dir;
}

// One channel's cell: note, instrument, volume, effect, parameter (as libxmp reads them).
using CellKey = std::array<int, 7>;

// What the checks know about one song, gathered once from four sources: the file's bytes, the
// composer's plan, and the readings of libopenmpt and libxmp. The defaults matter: when a reading
// fails its fields keep them, and many are chosen so that the check on them then fails.
struct SongData {
    std::string file;
    std::vector<std::uint8_t> bytes;
    // What the composer meant to write. Tests compare it with what the readers find in the file,
    // such as speed, tempo and key.
    songs::SongPlan plan;
    // libopenmpt
    std::string warnings, title;
    // Kept apart from the libxmp length so the two players can be checked against each other.
    double openmpt_seconds = 0;
    int channels = 0, instruments = 0;
    // -999 stands for "not measured". It lies far below the lower bounds on level, so a song that
    // could not be rendered fails those checks instead of slipping through.
    double peak_db = -999, rms_db = -999;
    // Both stay at -999 when playback never left the last order or left it within its first
    // quarter second.
    double before_loop_db = -999, after_loop_db = -999;  // the quarter seconds either side of the loop
    double side_mid_db = -999;  // energy of L-R over energy of L+R: 0 dB wide, very low nearly mono
    // libxmp
    bool xmp_loaded = false;
    // Filled only when xmp_loaded is true, like the rest of this group.
    double xmp_seconds = 0;
    int speed = 0, bpm = 0;
    // The pieces by which two songs are compared for shared material. Whole cells are kept, with
    // volume and effects, so the same tune with other effects counts as a different piece.
    std::vector<std::vector<CellKey>> channel_chunks;  // 16 rows of one channel that strike two notes or more
    std::vector<std::pair<int, int>> notes;  // (instrument, cell note as libxmp numbers it)
    std::vector<std::pair<int, int>> restart_row_notes;  // the same, on the first row the song loops back to
    // A set, so it tells which effects occur and not how often. The offsets keep the three kinds
    // of command from falling on the same number.
    std::set<int> effects;  // effect numbers; extended effects as 0xE0 + sub-command, volume column as 0x100 + type
    int orders = 0;
    // The name of the sample goes with it so that a failure can say which one to look at.
    double worst_dc = 0;  // the largest offset of a sample (whole, or its loop) as a fraction of its peak
    std::string worst_dc_sample;
    // Starts huge so that the first loop found replaces it. A song whose pitched instruments have
    // no looped samples keeps 1e9 and passes the check on loop length.
    double shortest_melodic_loop_s = 1e9;  // seconds at C-4, over the looped samples of pitched instruments
    std::string shortest_loop_sample;
    // The measures of what gives a composed set away (song_measures.h); the audio ones only where
    // kMeasureAudio.
    measures::SongMeasures measured;
};

// Rendered analysis of thirteen songs takes about half a minute here and many times that under
// the sanitizers, which have nothing to find in it that the measures' own tests do not: there the
// checks of the audio figures are skipped.
#ifdef ZOQ_SONGS_MEASURE_AUDIO
constexpr bool kMeasureAudio = true;
#else
// Tests on audio figures skip themselves in this case. The constant is used in plain if
// statements, so both branches are compiled in either build and neither can go stale unnoticed.
constexpr bool kMeasureAudio = false;
#endif

// Mean over peak of frames [first, first + count) of a sample as libxmp holds it.
double offset_of(const xmp_sample& s, int first, int count) {
    double sum = 0, peak = 0;
    for (int i = first; i < first + count && i < s.len; ++i) {
        // The data pointer is to bytes, so the sample's flag decides how to read it. Scaling by
        // 32768 or 128 brings both widths to the range from -1 to 1.
        const double v = (s.flg & XMP_SAMPLE_16BIT) ? reinterpret_cast<const std::int16_t*>(s.data)[i] / 32768.0
                                                    : reinterpret_cast<const std::int8_t*>(s.data)[i] / 128.0;
        sum += v;
        peak = std::max(peak, std::fabs(v));
    }
    return count > 0 && peak > 0 ? std::fabs(sum / count) / peak : 0;
}

// Takes two kinds of reading from one module: figures of a single pass through the song, and the
// level on either side of the loop point. The second needs playback that repeats, so it comes last
// and moves the module's position.
void read_with_libopenmpt(SongData& song) {
    openmpt::module mod(song.bytes);
    // Holds the loader's complaints about the file. The loading test wants this to be empty, which
    // makes it a check on the format as well as on the sound.
    song.warnings = mod.get_metadata("warnings");
    song.title = mod.get_metadata("title");
    song.openmpt_seconds = mod.get_duration_seconds();
    song.channels = mod.get_num_channels();
    song.instruments = mod.get_num_instruments();

    const std::optional<measures::Render> render = measures::render_once(song.bytes);
    // Without a render the levels keep their -999 and the measures their defaults. The fields set
    // above are still valid.
    if (!render) return;
    double sum = 0, peak = 0, side = 0, mid = 0;
    const std::vector<float>& sound = render->stereo;
    for (float v : sound) {
        // Widened before squaring so that the sum over millions of samples is built in double
        // precision.
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    }
    const std::size_t frames = render->frames();
    for (std::size_t i = 0; i < frames; ++i) {
        // Left and right alternate in the buffer, so frame i takes elements 2i and 2i + 1.
        const double l = sound[2 * i], r = sound[2 * i + 1];
        // Equal channels cancel here and add in the next line, so a mono song ends up far below 0
        // dB. A song on one side only has the same energy in both sums and reads 0 dB.
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    // The render made above is passed on, so the song is not rendered a second time. The other
    // branch reads only the module's data, and the figures that need sound then keep their
    // defaults, which is why the tests on them must skip.
    if (kMeasureAudio) {
        if (const auto m = measures::measure_song(song.bytes, *render)) song.measured = *m;
    } else if (const auto module = measures::read_xm(song.bytes)) {
        song.measured = measures::measure_data(*module);
    }
    // A mean over both channels, hence twice the frames. The tiny addend keeps log10 away from 0,
    // so silence gives -300 dB and not minus infinity.
    if (frames) song.rms_db = 10 * std::log10(sum / (2.0 * frames) + 1e-30);
    // An amplitude, so 20 and not 10 before the logarithm: a peak of 0.5 reads about -6 dBFS.
    song.peak_db = 20 * std::log10(peak + 1e-30);
    // The addend on both sides makes the ratio defined for silence too, where it comes to 0 dB.
    song.side_mid_db = 10 * std::log10((side + 1e-30) / (mid + 1e-30));

    // Play the last pattern on into the loop.
    std::vector<float> buffer(2 * 4096);
    // -1 repeats without end. Otherwise reading would stop at the end of the song and there would
    // be nothing to measure after the loop point.
    mod.set_repeat_count(-1);
    const int last = mod.get_num_orders() - 1;
    // Starting at the last order saves playing the whole song again. Notes that began earlier are
    // not sounding here, so the level before the loop comes from what this order plays.
    mod.set_position_order_row(last, 0);
    // Counted in frames: 11025 at 44100 Hz. The buffers hold two floats for each frame, hence the
    // factors of two below.
    constexpr std::size_t kQuarter = 44100 / 4;
    std::vector<float> played;
    std::size_t loop_frame = 0;
    // A ceiling of one minute of stereo, so a song that stays in its last order cannot keep the
    // loop running.
    while (played.size() < 2 * 44100 * 60) {
        // Small blocks, because the change of order is noticed only between reads: 64 frames place
        // the loop point to within about 1.5 ms.
        const std::size_t n = mod.read_interleaved_stereo(44100, 64, buffer.data());
        if (n == 0) break;
        // Must come before the insert: the size so far is the start of the block in which the
        // order changed. 0 means "not found yet", so only the first change is recorded.
        if (loop_frame == 0 && mod.get_current_order() != last) loop_frame = played.size() / 2;
        played.insert(played.end(), buffer.begin(), buffer.begin() + 2 * n);
        // A quarter second past the loop point is all that is measured, so playing stops there.
        if (loop_frame && played.size() / 2 >= loop_frame + kQuarter) break;
    }
    auto level = [&](std::size_t first, std::size_t count) {
        double s = 0;
        for (std::size_t i = 2 * first; i < 2 * (first + count) && i < played.size(); ++i) s += played[i] * played[i];
        return 10 * std::log10(s / (2.0 * count) + 1e-30);
    };
    // A full quarter second must exist before the loop point. This also rules out 0, the case in
    // which no loop was seen, and leaves the -999 values to fail the test.
    if (loop_frame > kQuarter) {
        song.before_loop_db = level(loop_frame - kQuarter, kQuarter);
        song.after_loop_db = level(loop_frame, kQuarter);
    }
}

// Fills the libxmp half of the song. Everything is copied out of the module's own structures
// before it is released, because the pointers into it do not outlive that.
void read_with_libxmp(SongData& song) {
    xmp_context ctx = xmp_create_context();
    // The call returns 0 on success. On failure only this flag is set, and the loading test
    // reports it.
    song.xmp_loaded = xmp_load_module_from_memory(ctx, song.bytes.data(), static_cast<long>(song.bytes.size())) == 0;
    if (song.xmp_loaded) {
        xmp_module_info info{};
        xmp_get_module_info(ctx, &info);
        const xmp_module& mod = *info.mod;
        // The library gives milliseconds and may find several play sequences in a module; the
        // first is the one that starts at the beginning.
        song.xmp_seconds = info.seq_data[0].duration / 1000.0;
        // The values at the start of the song. Later tempo changes do not show here, so they are
        // comparable with the plan's.
        song.speed = mod.spd;
        song.bpm = mod.bpm;
        // Follows three tables: the restart position is an order, the order names a pattern, and
        // the pattern lists one track for each channel.
        const xmp_pattern& restart = *mod.xxp[mod.xxo[mod.rst]];
        for (int ch = 0; ch < mod.chn; ++ch) {
            const xmp_event& e = mod.xxt[restart.index[ch]]->event[0];
            // 0 is an empty cell, and numbers from XMP_MAX_KEYS up are special events such as key
            // off, so only struck notes pass. The instrument is needed too, since the key test
            // must know whether the note is pitched.
            if (e.note && e.note < XMP_MAX_KEYS && e.ins) song.restart_row_notes.push_back({e.ins, e.note});
        }
        song.orders = mod.len;
        for (int i = 0; i < mod.smp; ++i) {
            const xmp_sample& s = mod.xxs[i];
            // Empty slots have no data to read and are passed over.
            if (!s.data || s.len <= 0) continue;
            double dc = offset_of(s, 0, s.len);
            // The loop is measured by itself as well: a held note repeats only that part, so an
            // offset there can stay audible although the whole sample averages out.
            if (s.flg & XMP_SAMPLE_LOOP) dc = std::max(dc, offset_of(s, s.lps, s.lpe - s.lps));
            if (dc > song.worst_dc) {
                song.worst_dc = dc;
                song.worst_dc_sample = s.name;
            }
        }
        for (int i : song.plan.pitched_instruments) {
            // Instruments are numbered from 1 in the plan and in pattern cells, while the
            // library's array starts at 0.
            const xmp_instrument& ins = mod.xxi[i - 1];
            for (int k = 0; k < ins.nsm; ++k) {
                const xmp_sample& s = mod.xxs[ins.sub[k].sid];
                if (!(s.flg & XMP_SAMPLE_LOOP)) continue;
                // libxmp keeps relative note and finetune per instrument's sample map entry.
                const double rate = 8363.0 * std::pow(2.0, (ins.sub[k].xpo + ins.sub[k].fin / 128.0) / 12);
                // Seconds and not frames, so loops at different rates compare fairly: 8363 frames
                // last 1 s at 8363 Hz but half a second at 16726 Hz.
                const double seconds = (s.lpe - s.lps) / rate;
                if (seconds >= song.shortest_melodic_loop_s) continue;
                song.shortest_melodic_loop_s = seconds;
                song.shortest_loop_sample = s.name;
            }
        }
        // Orders may name a pattern many times; the set reads each one once, so a repeated chorus
        // does not weigh more in the notes and pieces. Patterns that no order plays are left out.
        std::set<int> used_patterns(mod.xxo, mod.xxo + mod.len);
        for (int p : used_patterns) {
            const xmp_pattern& pattern = *mod.xxp[p];
            for (int ch = 0; ch < mod.chn; ++ch) {
                const xmp_track& track = *mod.xxt[pattern.index[ch]];
                // Pieces start at rows 0, 16, 32 and so on, so equal material is found only at the
                // same place within its sixteen rows.
                for (int start = 0; start < track.rows; start += 16) {
                    std::vector<CellKey> chunk;
                    int struck = 0;
                    // The last piece of a track may be short: 40 rows give pieces of 16, 16 and 8.
                    for (int row = start; row < std::min(start + 16, track.rows); ++row) {
                        const xmp_event& e = track.event[row];
                        chunk.push_back({e.note, e.ins, e.vol, e.fxt, e.fxp, e.f2t, e.f2p});
                        // Counts struck notes even when they name no instrument, whereas the list
                        // of notes in the next line wants both.
                        if (e.note && e.note < XMP_MAX_KEYS) ++struck;
                        if (e.note && e.note < XMP_MAX_KEYS && e.ins) song.notes.push_back({e.ins, e.note});
                        // Effect 0 with a parameter is an arpeggio, while 0 with 0 is an empty
                        // cell, so both fields are tested. For extended effects the upper half of
                        // the parameter is the sub-command: E with 0xD2 is recorded as 0xED.
                        if (e.fxt || e.fxp) song.effects.insert(e.fxt == 0x0E ? 0xE0 + (e.fxp >> 4) : e.fxt);
                        // The second effect slot is where volume column commands arrive. Adding
                        // 0x100 keeps a slide there distinct from the same slide in the effect
                        // column.
                        if (e.f2t) song.effects.insert(0x100 + e.f2t);
                    }
                    // Fewer than two notes say too little about a song to be compared, and would
                    // make unrelated songs look alike. The piece is moved, as it is not used
                    // again.
                    if (struck >= 2) song.channel_chunks.push_back(std::move(chunk));
                }
            }
        }
        // Only a loaded module may be released, so this stays inside the branch. The context is
        // freed in either case, and after the release.
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
}

// The composer's files, read once by every check.
class Songs : public testing::Test {
protected:
    // Runs once before the first test of the suite, since composing twice and analysing the songs
    // is far too slow to repeat. The results are heap objects behind static pointers because no
    // fixture object exists yet.
    static void SetUpTestSuite() {
        first_run_ = new fs::path(run_composer("a"));
        // Serves only the test that compares the two runs byte for byte; the other checks read the
        // first run.
        second_run_ = new fs::path(run_composer("b"));
        songs_ = new std::vector<SongData>();
        for (std::size_t i = 0; i < songs::kSongCount; ++i) {
            SongData song;
            song.file = songs::file_name_of(i);
            song.bytes = read_bytes(*first_run_ / song.file);
            // Composed again inside the test process, because the plan is not in the file. The
            // comparison of plan and file therefore also ties the composer program to this library
            // code.
            song.plan = songs::compose(i).plan;
            // A missing file gets no analysis but still gets its entry below, so that index i
            // means the same song here and in the composer's tables.
            if (!song.bytes.empty()) {
                read_with_libopenmpt(song);
                read_with_libxmp(song);
            }
            songs_->push_back(std::move(song));
        }
    }
    // The folders go first, as their paths are needed for it, and then the objects that hold the
    // paths.
    static void TearDownTestSuite() {
        fs::remove_all(*first_run_);
        fs::remove_all(*second_run_);
        delete first_run_;
        delete second_run_;
        delete songs_;
    }
    // The way into the shared data for the tests. It is const, so no test can change what a later
    // one sees.
    static const std::vector<SongData>& all() { return *songs_; }

    static fs::path* first_run_;
    static fs::path* second_run_;
    static std::vector<SongData>* songs_;
};

fs::path* Songs::first_run_ = nullptr;
fs::path* Songs::second_run_ = nullptr;
std::vector<SongData>* Songs::songs_ = nullptr;

TEST_F(Songs, ComposerWritesThirteenFilesUnderTheirNames) {
    // The disk's song table names them: the file the player loads, and the title whose ASCII
    // fold is the module's name.
    std::set<std::string> written;
    // Compares as sets, so the order in which the folder lists its files does not matter, and a
    // surplus file fails as much as a missing one.
    for (const auto& entry : fs::directory_iterator(*first_run_)) written.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (std::size_t i = 0; i < songs::kSongCount; ++i) {
        // The table stores paths with a backslash, so the expected path is built as text and not
        // through the filesystem library, which would use this platform's separator.
        EXPECT_EQ(std::string("data\\") + songs::file_name_of(i), disk::kSongs[i].path);
        expected.insert(songs::file_name_of(i));
    }
    EXPECT_EQ(expected, written);
    // The number is written out on purpose: the comparisons around it follow kSongCount, and would
    // still pass if that constant changed.
    EXPECT_EQ(13u, written.size());
    for (std::size_t i = 0; i < songs::kSongCount; ++i) {
        EXPECT_EQ(songs::file_name_of(i), all()[i].plan.file_name);
        // The title as libopenmpt reads it from the file, against the folded form of the full
        // title.
        EXPECT_EQ(songs::module_name(songs::title_of(i)), all()[i].title) << all()[i].file;
    }
    // Windows-1252 titles reach the composer in UTF-8.
    EXPECT_EQ("vintu - rostiga r\xc3\xa4" "cken", songs::title_of(0));
    // The count itself is the first index that is out of range.
    EXPECT_THROW(songs::title_of(songs::kSongCount), std::out_of_range);
}

TEST_F(Songs, TwoRunsWriteTheSameBytes) {
    for (const SongData& song : all()) {
        // Stops the test if nothing was read; otherwise two missing files would compare as equal.
        ASSERT_FALSE(song.bytes.empty()) << song.file;
        // Written as a plain comparison inside EXPECT_TRUE so that a difference does not print two
        // whole files.
        EXPECT_TRUE(song.bytes == read_bytes(*second_run_ / song.file)) << song.file;
    }
}

TEST_F(Songs, BothReadersLoadEverySongAndAgreeOnItsLength) {
    // Prints a line for each song before judging it, so the figures are there to read even when
    // the checks pass.
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        std::printf("%-30s %6.1f KB %6.1f s (libxmp %6.1f s)  peak %6.2f dBFS  rms %6.2f dBFS  loop %6.1f|%6.1f dB\n",
                    song.file.c_str(), song.bytes.size() / 1024.0, song.openmpt_seconds, song.xmp_seconds, song.peak_db,
                    song.rms_db, song.before_loop_db, song.after_loop_db);
        EXPECT_EQ("", song.warnings);
        // The libxmp length below means nothing if loading failed, so the test ends here in that
        // case.
        ASSERT_TRUE(song.xmp_loaded);
        // The players may differ by 1 percent, which is 2 s for a song of 200 s. A wider gap would
        // mean that they read a jump, break or tempo command differently.
        EXPECT_NEAR(song.openmpt_seconds, song.xmp_seconds, song.openmpt_seconds * 0.01);
        // The bounds of any song the disk would carry; the set's own are among the targets below.
        EXPECT_GE(song.openmpt_seconds, 85.0);
        EXPECT_LE(song.openmpt_seconds, targets::kMaxSeconds);
        EXPECT_GE(song.channels, targets::kMinChannels);
        EXPECT_GE(song.instruments, 5);
    }
}

using measures::median;

// Judges the median, so a few short songs are allowed. The bounds on a single song's length are
// checked elsewhere.
TEST_F(Songs, TheSetIsLongEnoughToListenTo) {
    std::vector<double> seconds;
    for (const SongData& song : all()) {
        std::printf("%-30s %3d orders %2d instruments\n", song.file.c_str(), song.orders, song.instruments);
        seconds.push_back(song.openmpt_seconds);
    }
    // Choruses come back note for note by their patterns, so copies are no fault; the set runs
    // long, as a music disk's songs do.
    EXPECT_GE(median(seconds), targets::kMinMedianSeconds);
}

TEST_F(Songs, TheSetIsMixedInStereo) {
    // Some songs may be mono, as Amiga songs often are; most of the set is not.
    std::vector<double> side_mid;
    for (const SongData& song : all()) {
        std::printf("%-30s side/mid %6.1f dB\n", song.file.c_str(), song.side_mid_db);
        side_mid.push_back(song.side_mid_db);
    }
    // Half the songs may fall below this. A strictly mono song reads hundreds of dB down, yet it
    // moves the median no more than one just under the limit.
    EXPECT_GE(median(side_mid), -22.0);
}

// The figure is the worst of each song's samples and their loops, so one bad sample fails its
// song. An offset clicks when a note starts or stops and uses up headroom.
TEST_F(Songs, NoSampleCarriesAnOffset) {
    for (const SongData& song : all()) {
        EXPECT_LE(song.worst_dc, 0.01) << song.file << ": sample \"" << song.worst_dc_sample << "\"";
    }
}

TEST_F(Songs, HeldNotesKeepMoving) {
    // A melodic sample that loops a single cycle freezes its timbre once the attack is over; the
    // loops hold a fifth of a second or more played at C-4 (two octaves above a bass's home),
    // whatever rate the sample is at.
    for (const SongData& song : all()) {
        // The value is the shortest loop of the song's pitched instruments. A song without such
        // loops still holds the starting 1e9 and passes.
        EXPECT_GE(song.shortest_melodic_loop_s, 0.2) << song.file << ": sample \"" << song.shortest_loop_sample << "\"";
    }
}

TEST_F(Songs, LevelsSitTogetherWithoutClipping) {
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        // Leaves half a decibel below full scale. The two lines after it hold the average level
        // between bounds, so songs do not jump in loudness when played in a row.
        EXPECT_LT(song.peak_db, -0.5);
        EXPECT_GE(song.rms_db, -26.0);
        EXPECT_LE(song.rms_db, -11.0);
    }
}

// Wants sound on both sides of the loop point, so a song neither fades out before it nor returns
// to a gap. A loop that was not found leaves -999 and fails here.
TEST_F(Songs, MusicPlaysOnAcrossTheLoop) {
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        EXPECT_GT(song.before_loop_db, -40.0);
        EXPECT_GT(song.after_loop_db, -40.0);
    }
}

TEST_F(Songs, EachSongHasATempoAndKeyOfItsOwn) {
    std::map<int, std::string> by_rows_per_minute;  // 24 * bpm / speed, times 10 to keep a decimal
    std::map<std::pair<int, songs::Mode>, std::string> by_key;
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        // The speed is a divisor below, so a song without one has to end the test.
        ASSERT_GT(song.speed, 0);
        EXPECT_EQ(song.plan.speed, song.speed);
        EXPECT_EQ(song.plan.bpm, song.bpm);
        // A row lasts speed ticks, and there are 24 * bpm ticks a minute. 125 BPM at speed 6 gives
        // 5000, that is 500.0 rows. 150 BPM at speed 6 and 75 at speed 3 both give 6000, so they
        // count as the same tempo although the numbers differ.
        const int rows_per_minute = 240 * song.bpm / song.speed;
        // emplace leaves an existing entry alone and returns false in second, so the map still
        // names the earlier song for the message.
        EXPECT_TRUE(by_rows_per_minute.emplace(rows_per_minute, song.file).second)
            << "same tempo as " << by_rows_per_minute[rows_per_minute];
        // Tonic and mode together make the key, so C major and C minor may both occur in the set.
        const std::pair key{song.plan.tonic, song.plan.mode};
        EXPECT_TRUE(by_key.emplace(key, song.file).second) << "same key as " << by_key[key];
    }
}

TEST_F(Songs, PitchedNotesKeepToThePlannedKey) {
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        const std::array<int, 7> scale = songs::scale_of(song.plan.mode);
        const auto& pitched_instruments = song.plan.pitched_instruments;
        auto is_pitched = [&](int instrument) {
            return std::find(pitched_instruments.begin(), pitched_instruments.end(), instrument) != pitched_instruments.end();
        };
        // Note numbers start at 1 for a C, so 1 is taken off before counting from the tonic. In
        // C++ the remainder of a negative number is negative; adding 12 and reducing again brings
        // it into 0 to 11. Note 1 with tonic 2 gives -2 and then 10.
        auto from_tonic = [&](int note) { return ((note - 1 - song.plan.tonic) % 12 + 12) % 12; };
        int pitched = 0, in_key = 0;
        // Drums are left out, since their note numbers set a playing speed and say nothing about
        // the key.
        for (const auto& [instrument, note] : song.notes) {
            if (!is_pitched(instrument)) continue;
            ++pitched;
            if (std::find(scale.begin(), scale.end(), from_tonic(note)) != scale.end()) ++in_key;
        }
        std::printf("%-30s %4d of %4d pitched notes in the key\n", song.file.c_str(), in_key, pitched);
        // With few or no pitched notes the share below would pass for want of evidence.
        ASSERT_GT(pitched, 100);
        // Borrowed chords, secondary dominants and a key change take some notes out of the key;
        // the song still lives in it.
        EXPECT_GE(in_key, pitched * 4 / 5);
        // Notes alone do not tell a mode from its relatives (F lydian has the notes of C major); the
        // tonic does: the main part, where the song loops back to, opens on it in its lowest voice.
        int lowest = 0;
        for (const auto& [instrument, note] : song.restart_row_notes)
            if (is_pitched(instrument) && (lowest == 0 || note < lowest)) lowest = note;
        // A restart row without a pitched note fails here, so 0 is never taken for a note in the
        // check that follows.
        ASSERT_NE(0, lowest);
        EXPECT_EQ(0, from_tonic(lowest));
    }
}

TEST_F(Songs, NoTwoSongsShareMoreThanAFifthOfTheirPatternData) {
    // Pattern data is compared in pieces of sixteen rows of one channel that strike at least two
    // notes (a single held note or a lone release says little about a song); a piece is shared
    // when the other song holds the same piece on any of its channels.
    for (std::size_t a = 0; a < all().size(); ++a) {
        // As a set, repeats within a song count once, so a riff played fifty times neither raises
        // nor lowers the share.
        const std::set<std::vector<CellKey>> mine(all()[a].channel_chunks.begin(), all()[a].channel_chunks.end());
        // Without pieces the comparison would be 0 against 0 and pass while proving nothing.
        ASSERT_FALSE(mine.empty()) << all()[a].file;
        // Each pair is compared both ways because the share is taken of the first song's pieces.
        // Ten shared pieces are a tenth of 100 but half of 20.
        for (std::size_t b = 0; b < all().size(); ++b) {
            if (a == b) continue;
            const std::set<std::vector<CellKey>> theirs(all()[b].channel_chunks.begin(), all()[b].channel_chunks.end());
            std::size_t shared = 0;
            for (const auto& chunk : mine) shared += theirs.count(chunk);
            // Multiplying avoids a fraction: with 40 pieces, 8 shared ones pass (40 <= 40) and 9
            // do not.
            EXPECT_LE(shared * 5, mine.size()) << all()[a].file << " shares " << shared << " of " << mine.size()
                                               << " pieces with " << all()[b].file;
        }
    }
}

TEST(ModuleName, FoldsTitlesToTwentyAsciiBytes) {
    // Input beside expected output. Each accented letter is two bytes in UTF-8 and becomes one
    // plain letter; the snowflake is three bytes and vanishes, leaving the spaces on both sides of
    // it.
    const std::pair<const char*, const char*> cases[] = {
        {"vintu - rostiga r\xc3\xa4" "cken", "vintu - rostiga rack"},
        {"\xc3\x85ngstr\xc3\xb6m \xc3\xa9t\xc3\xa9", "Angstrom ete"},
        {"snow \xe2\x9d\x84 flake", "snow  flake"},  // a character with no plain form is left out
        {"exactly twenty chars", "exactly twenty chars"},
        {"", ""},
        {"cut \xc3", "cut "},  // a sequence cut short at the end
    };
    for (const auto& [title, expected] : cases) EXPECT_EQ(expected, songs::module_name(title)) << title;
}

TEST(Composer, RefusesBadArguments) {
    // The process id keeps tests that run at the same time from removing each other's file.
    const fs::path file = fs::temp_directory_path() / ("zoq-songs-test-file-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // composer runs.
    std::ofstream(file) << "not a folder";
    const std::string compose = std::string("\"") + ZOQ_COMPOSE_PATH + "\"";
    // 2 is the status for wrong usage and 1 for a folder that cannot be made. In the last case a
    // path component is an ordinary file, which fails whatever rights the user has.
    const std::pair<std::string, int> cases[] = {
        {compose, 2},                                    // no output folder
        {compose + " a b", 2},                           // two
        {compose + " \"" + file.string() + "/data\"", 1},  // below a file: cannot be made
    };
    for (const auto& [command, status] : cases) {
        // The error text is expected here, so it is kept out of the test's own output.
        const int result = std::system((command + " 2>/dev/null").c_str());
        // system returns a wait status, not the exit code. The code can be extracted only if the
        // program ended normally, and a crash must not pass for a refusal.
        ASSERT_TRUE(WIFEXITED(result)) << command;
        EXPECT_EQ(status, WEXITSTATUS(result)) << command;
    }
    fs::remove(file);
}

TEST(Arrangement, ChordTokensNameBorrowedAndAlteredChords) {
    songs::Arrangement a({.file_name = "t.xm", .title = "t", .tonic = 0, .mode = songs::Mode::Major}, 1);
    // Four chord tokens for four bars: a lowered seventh, a major seventh chord on the second
    // step, an altered fourth and the plain first.
    EXPECT_EQ(4, a.section(4, "b7 2M7 4m5s 1").bars);
    EXPECT_EQ(4, a.bars());
    // Each is refused for its own reason, among them a step past 7, an unknown letter and a flat
    // with no step after it.
    for (const char* bad : {"8", "123", "x", "b", "1q"}) EXPECT_THROW(a.section(1, bad), std::invalid_argument) << bad;
    // The length must still be that of the one good section, so a refused call may not leave a
    // half-added one behind.
    EXPECT_EQ(4, a.bars()) << "a refused section adds no bars";
}

// Sets up one small song in which the channels differ in what moves them: place, swing, key change
// or sway. It then checks the built module cell by cell. Arranging is finished before build, and
// the checks read only the module and the row count.
TEST(Arrangement, PlaysNotesPlacedSwungAndInTheirKey) {
    songs::Arrangement a({.file_name = "t.xm", .title = "t", .tonic = 0, .mode = songs::Mode::Major, .speed = 6}, 4);
    // The last argument marks the instrument as pitched. The drums below pass false, and the key
    // change is expected to leave them alone.
    const int tone = a.add(synth::instrument("tone", synth::tone_sample("tone", {}), synth::adsr(0, 4, 40), 0x100), 40, true);
    const int drum = a.add(synth::knock("knock", 400, 0.02, 0.1, 1), 40, false);
    const int other = a.add(synth::knock("other", 300, 0.02, 0.1, 2), 40, false);
    a.place(0, 40);
    a.place(1, 200);
    a.swing(2, 2);
    const songs::Section home = a.section(4, "1");
    const songs::Section away = a.section(4, "1");
    // Channel 0 was placed at 40 for the whole song; this gives its second section another place,
    // which is what should produce a second copy of the instrument.
    a.place(away, 0, 220);
    // Two semitones up, for the second section only. The first one stays as the reference for the
    // comparison further down.
    a.modulate(away, 2);
    const std::vector<songs::written::Hit> kit = {{.mark = 'x', .instrument = drum}, {.mark = 'y', .instrument = other}};
    // Both sections get the same music, so differences between them in the module come from the
    // placing and the key change.
    for (const songs::Section& s : {home, away}) {
        songs::written::beat(a, s, 1, kit, songs::written::times(4, "x.x.x.x.x.x.x.x."));
        songs::written::beat(a, s, 2, kit, songs::written::times(4, "y.y.y.y.y.y.y.y."));
        a.tune(s, 0, tone, songs::written::times(4, "4C4 4C4 4C4 4C4"), {.tail_slide = 0});
    }
    // Sways channel 3 between 0 and 240, whose middle, 120, is the panning expected below.
    a.wander(3, 0, 240, 4);
    songs::written::beat(a, home, 3, kit, songs::written::times(4, "y...y...y...y..."));
    const xm::Module m = a.build();
    // Turns a bar and row of the song into an order and a row within its pattern. With 16 rows to
    // the bar and patterns of 64, bar 4 row 0 is row 64, so order 1 row 0. It assumes that all
    // patterns are as long as the first. The at calls throw when a position lies past the end.
    auto cell = [&](int bar, int row, int channel) {
        const int rows = a.rows_per_bar() * bar + row;
        const xm::Pattern& p = m.patterns.at(m.orders.at(rows / m.patterns[0].rows));
        return p.at(rows % p.rows, channel);
    };
    // Channel 0 moves from the left to the right: the part gets a copy of its instrument for each
    // place, so the notes need no panning command.
    auto panning_of = [&](const xm::Cell& c) { return m.instruments.at(c.instrument - 1).samples.at(0).panning; };
    // Bar 0 lies in the first section and bar 4 opens the second, so these two cells should point
    // to different copies of the tone.
    EXPECT_EQ(40, panning_of(cell(0, 0, 0)));
    EXPECT_EQ(220, panning_of(cell(4, 0, 0)));
    // The effect slot has to be free of panning, as a cell carries just one effect there and swing
    // or vibrato may need it.
    EXPECT_NE(xm::fx::kSetPanning, cell(0, 0, 0).effect);
    EXPECT_NE(xm::fx::kSetPanning, cell(4, 0, 0).effect);
    // The key change moves the pitched notes a tone up and leaves the drums where they were.
    EXPECT_EQ(cell(0, 0, 0).note + 2, cell(4, 0, 0).note);
    EXPECT_EQ(cell(0, 0, 1).note, cell(4, 0, 1).note);
    // Channel 1's drum always sounds at 200: that is its own panning, and its notes are free to
    // swing; channel 2's notes swing too. The downbeat is not swung.
    EXPECT_EQ(200, m.instruments.at(drum - 1).samples.at(0).panning);
    // Row 0 is on the beat and stays bare. Row 2 is the off-beat, delayed by the extended command
    // D with 2 ticks, hence 0xD2.
    for (int channel : {1, 2}) {
        EXPECT_EQ(0, cell(0, 0, channel).effect) << channel;
        EXPECT_EQ(xm::fx::kExtended, cell(0, 2, channel).effect) << channel;
        EXPECT_EQ(0xD2, cell(0, 2, channel).param) << channel;
    }
    // Channel 3 sways from left to right: the instrument it plays carries the sway in its panning
    // envelope, centred between the two places, and no note there has a panning command.
    const xm::Instrument& swaying = m.instruments.at(other - 1);
    EXPECT_TRUE(swaying.panning_envelope.enabled);
    EXPECT_EQ(120, swaying.samples.at(0).panning);
    // Counts beats over the first two bars: beat 5 is bar 1, row 4. Those are the rows where the
    // pattern "y..." strikes.
    for (int beat = 0; beat < 8; ++beat) EXPECT_NE(xm::fx::kSetPanning, cell(beat / 4, 4 * (beat % 4), 3).effect) << beat;
    // Plain notes leave the volume column to the instrument's own volume.
    EXPECT_EQ(0, cell(0, 0, 2).volume);
    EXPECT_EQ(0, cell(2, 4, 2).volume);
}

// kSongCount is one past the last valid index.
TEST(Composer, RefusesASongPastTheLast) { EXPECT_THROW(songs::compose(songs::kSongCount), std::out_of_range); }

TEST(Arrangement, WrittenTunesPlayExactlyAsWritten) {
    // D minor: scale steps count from D, and nothing is moved to fit the chord (C major here).
    songs::Arrangement a({.file_name = "t.xm", .title = "t", .tonic = 2, .mode = songs::Mode::Minor}, 2);
    const int lead = a.add(synth::instrument("tone", synth::tone_sample("tone", {}), synth::adsr(0, 4, 40), 0x100), 40, true);
    // Three bars over the seventh step's chord, C major in this key. The tune clashes with it on
    // purpose, with a C sharp for one, to show that notes are not bent to the harmony.
    const songs::Section s = a.section(3, "7");
    // Each token starts with its length in rows, followed by a note name or, after a colon, a step
    // of the scale. The bars have to fill up exactly: 4 + 2 + 2 + 8, then four times 4, then 2 + 2
    // + 12, each making 16. The marks add a tie, a slide, an accent, an octave, a volume, softness
    // and a shake.
    a.tune(s, 0, lead, "4E5 2D5 2C#5 8r | 4:3 4_ 4~:5, 4:b7! | 2:1' 2:2v20 12:4?*", {.tail_slide = 0});
    struct Expected {
        int row, note, instrument, volume, effect;
    };
    // Rows follow from the lengths in the tune: the second bar starts at 16, the third at 32.
    // Notes count semitones with C4 at 49, so E5 is 49 + 12 + 4 = 65. In the volume column 0x10
    // stands for volume 0, so 0x10 + 50 sets 50, louder than the instrument's own 40, and 0x10 +
    // 26 is softer.
    const Expected cases[] = {
        {0, 65, lead, 0, 0},         // E5
        {4, 63, lead, 0, 0},         // D5
        {6, 62, lead, 0, 0},         // C#5
        {8, xm::kKeyOff, 0, 0, 0},   // the rest releases it
        {16, 54, lead, 0, 0},        // the third of D minor, F4
        {20, 0, 0, 0, 0},            // tied: nothing struck
        {24, 46, 0, 0, xm::fx::kTonePorta},  // slid down into the fifth below, A3
        {28, 60, lead, 0x10 + 50, 0},  // the seventh (C) lowered a semitone, B4, accented
        {32, 63, lead, 0, 0},        // the tonic an octave up, D5
        {34, 53, lead, 0x10 + 20, 0},  // E4 at volume 20
        {36, 56, lead, 0x10 + 26, 0},  // G4, soft
    };
    for (const Expected& e : cases) {
        const xm::Cell& c = a.cell(e.row, 0);
        EXPECT_EQ(e.note, c.note) << "row " << e.row;
        EXPECT_EQ(e.instrument, c.instrument) << "row " << e.row;
        EXPECT_EQ(e.volume, c.volume) << "row " << e.row;
        EXPECT_EQ(e.effect, c.effect) << "row " << e.row;
    }
    // The marked note shakes on its last row only.
    EXPECT_EQ(xm::fx::kVibrato, a.cell(47, 0).effect);
    EXPECT_NE(xm::fx::kVibrato, a.cell(46, 0).effect);
    EXPECT_EQ(49, a.note_named("C4"));
    // Flats are read as well: C5 is 61, and B flat lies 10 semitones above it.
    EXPECT_EQ(71, a.note_named("Bb5"));

    // Each text breaks one rule of the notation or of the song's limits. Two fail through the
    // style alone: bars count from 0, so bar 3 lies past a section of three, and row -2 comes
    // before the song starts.
    const std::pair<const char*, songs::TuneStyle> bad[] = {
        {"4E5 |", {}},             // a bar line inside a bar
        {"32E5 32E5", {}},         // past the end of the section
        {"4H5", {}},               // no such note
        {"4:8", {}},               // no such scale step
        {"4_ 4E5", {}},            // a tie after nothing
        {"4E5x", {}},              // an unknown mark
        {"4E5", {.bar = 3}},       // starts past the section
        {"4E5", {.row = -2}},      // before the song
        {"4C9", {}},               // above the tracker's range
    };
    // Written to channel 1, so that the tune checked above on channel 0 does not get in the way.
    for (const auto& [text, style] : bad) EXPECT_THROW(a.tune(s, 1, lead, text, style), std::invalid_argument) << text;
}

TEST(Arrangement, EachPitchedInstrumentIsTunedOnItsOwn) {
    // Gives the pipe a waveform unlike the tone's, so the two are really separate instruments.
    synth::ToneSpec hollow;
    hollow.odd_only = true;
    // Builds the same song each time with nothing but the tuning changed, so two modules can be
    // compared instrument by instrument.
    auto build = [&](double reference, double tone_cents, double pipe_cents) {
        songs::Arrangement a({.file_name = "t.xm", .title = "t", .tonic = 0, .mode = songs::Mode::Major, .tuning_cents = reference}, 4);
        const int tone = a.add(synth::instrument("tone", synth::tone_sample("tone", {}), synth::adsr(0, 4, 40), 0x100), 40, true, tone_cents);
        const int pipe = a.add(synth::instrument("pipe", synth::tone_sample("pipe", hollow), synth::adsr(0, 4, 40), 0x100), 40,
                               true, pipe_cents);
        // Not pitched, yet given 30 cents of its own. That value is the same in each build, so the
        // drum should come out identical while the reference moves.
        const int drum = a.add(synth::knock("knock", 400, 0.02, 0.1, 1), 40, false, 30);
        const songs::Section s = a.section(4, "1");
        a.tune(s, 0, tone, songs::written::times(4, "4C3 4C3 4C3 4C3"), {.tail_slide = 0});
        // The echo on channel 1 makes its own copy of the tone. It is checked too, because a copy
        // that missed the tuning would beat against the original.
        a.echo(s, 0, 1, 2, 50, 200);
        a.tune(s, 2, pipe, songs::written::times(4, "4C4 4C4 4C4 4C4"), {.tail_slide = 0});
        songs::written::beat(a, s, 3, {{.mark = 'x', .instrument = drum}}, songs::written::times(4, "..x...x...x...x."));
        return a.build();
    };
    // Joins the coarse and the fine part into one number in 128ths of a semitone, since a tuning
    // may shift either field. A cent is 1.28 of these units.
    auto pitch = [](const xm::Instrument& ins) { return ins.samples.at(0).relative_note * 128 + ins.samples.at(0).finetune; };
    // The baseline with no tuning. Only differences from it are checked, so the samples' own base
    // pitch drops out.
    const xm::Module plain = build(0, 0, 0);
    struct Case {
        double reference, tone, pipe;
    };
    // The cases vary the signs and reach the upper limit. For the first, the tone sits at 20 - 6 =
    // 14 cents, or 18 units, and the pipe at 20 + 9 = 29 cents, or 37 units. In the last, the tone
    // is at 31 + 18 = 49.
    for (const Case c : {Case{20, -6, 9}, Case{0, 12, 3}, Case{-10, 0, 30}, Case{31, 18, -20}}) {
        const xm::Module tuned = build(c.reference, c.tone, c.pipe);
        // The modules are indexed in parallel below, so they must have the same number of
        // instruments.
        ASSERT_EQ(plain.instruments.size(), tuned.instruments.size());
        // Instruments: the tone, the pipe, the knock, the tone's echo. The tone and its echo's copy
        // sit at the reference and the tone's own cents, the pipe at its own; the drum stays.
        for (std::size_t i : {0u, 3u})
            EXPECT_EQ(std::lround((c.reference + c.tone) * 1.28), pitch(tuned.instruments[i]) - pitch(plain.instruments[i])) << i;
        EXPECT_EQ(std::lround((c.reference + c.pipe) * 1.28), pitch(tuned.instruments[1]) - pitch(plain.instruments[1]));
        // The drum follows neither the reference nor the cents of the pitched instruments.
        EXPECT_EQ(pitch(plain.instruments[2]), pitch(tuned.instruments[2]));
        // Half a semitone at most, so larger shifts belong in the relative note.
        for (const xm::Instrument& ins : tuned.instruments)
            for (const xm::Sample& smp : ins.samples) EXPECT_LE(std::abs(smp.finetune), 64);
    }
    // A sample tuned past +49 or below -30 cents is refused.
    EXPECT_THROW(build(40, 10, 0), std::invalid_argument);
    EXPECT_THROW(build(-20, 0, -11), std::invalid_argument);
}

TEST(Arrangement, StereoPicturesPlaceEveryChannel) {
    // Builds a six-channel song, applies the given stereo picture and returns where each channel
    // ended up. The parameter is auto so that each lambda can be passed as it is.
    auto homes = [](auto picture) {
        songs::Arrangement a({.file_name = "t.xm", .title = "t", .tonic = 0, .mode = songs::Mode::Major}, 6);
        std::vector<int> drums;
        // One drum for each channel, so the panning stored in an instrument is the place of
        // exactly one channel.
        for (int ch = 0; ch < 6; ++ch) drums.push_back(a.add(synth::knock("k" + std::to_string(ch), 300 + 50 * ch, 0.02, 0.1, 1), 40, false));
        const songs::Section s = a.section(2, "1");
        for (int ch = 0; ch < 6; ++ch)
            songs::written::beat(a, s, ch, {{.mark = 'x', .instrument = drums[ch]}}, songs::written::times(2, "x...x...x...x..."));
        // Applied after the notes are written and before build, which is where places become the
        // instruments' panning.
        picture(a);
        const xm::Module m = a.build();
        std::vector<int> pan;
        for (int ch = 0; ch < 6; ++ch) pan.push_back(m.instruments.at(drums[ch] - 1).samples.at(0).panning);
        return pan;
    };
    // Left, right, right, left, and then again from the fifth channel. 0 and 255 are the far ends
    // of the panning range.
    EXPECT_EQ((std::vector<int>{0, 255, 255, 0, 0, 255}), homes([](songs::Arrangement& a) { songs::amiga_stereo(a); }));
    // A width of 100 puts the sides at 128 - 100 = 28 and 128 + 100 = 228. Channel 2 is named as
    // centred, and the others keep the sides they had.
    EXPECT_EQ((std::vector<int>{28, 228, 128, 28, 28, 228}), homes([](songs::Arrangement& a) { songs::amiga_stereo(a, 100, {2}); }));
    const std::vector<int> narrow = homes([](songs::Arrangement& a) { songs::narrow_stereo(a, 30, {0}); });
    EXPECT_EQ(128, narrow[0]);
    // Channel 0 is the centred one, so the five after it are compared. A set drops duplicates, so
    // five entries mean five different places.
    EXPECT_EQ(5u, std::set<int>(narrow.begin() + 1, narrow.end()).size()) << "each channel a place of its own";
    // No channel may lie further from the centre than the width asked for.
    for (int ch = 1; ch < 6; ++ch) EXPECT_LE(std::abs(narrow[ch] - 128), 30) << ch;
    EXPECT_LT(narrow[1], 128);
    EXPECT_GT(narrow[2], 128);  // neighbours on opposite sides
}

TEST_F(Songs, TheSetUsesAtLeastSixEffects) {
    // Collected over the whole set, so a single song may use few effects. Volume column commands
    // count as effects of their own here.
    std::set<int> effects;
    for (const SongData& song : all()) effects.insert(song.effects.begin(), song.effects.end());
    EXPECT_GE(effects.size(), 6u);
}

// --- What the set aims for: the figures that tell a composed set from songs written by people
// (tests/songs/song_measures.h defines them; song_report prints them for a folder of songs). ---

// The figure of every song, by a member of measures::SongMeasures.
template <typename F>
std::vector<double> figures(const std::vector<SongData>& songs, F figure) {
    std::vector<double> v;
    // Converted to double so that counts, sizes and shares can go through the same median. The
    // order is that of the songs.
    for (const SongData& song : songs) v.push_back(static_cast<double>(figure(song.measured)));
    return v;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    // The test for no values comes before the division and gives 0.
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Every song's figure beside its name, for the message of a check on the set.
template <typename F>
std::string per_song(const std::vector<SongData>& songs, F figure) {
    // Called inside failure messages, where the streamed text is built only if the check has
    // failed.
    std::string text;
    for (const SongData& song : songs) {
        char line[128];
        // %g suits whole counts as well as small shares, so one format serves the figures of all
        // callers.
        std::snprintf(line, sizeof line, "\n  %-30s %g", song.file.c_str(), static_cast<double>(figure(song.measured)));
        text += line;
    }
    return text;
}

// Strips the songs to what measure_set takes, so that checks on the set share their definitions
// with the report.
std::vector<measures::SongMeasures> measured(const std::vector<SongData>& songs) {
    std::vector<measures::SongMeasures> v;
    for (const SongData& song : songs) v.push_back(song.measured);
    return v;
}

TEST_F(Songs, LoopedSamplesCarryNoiseAndMovement) {
    // The same lambda picks the figure for the median and for the message, so the listed values
    // are the ones judged. The tests below follow this pattern.
    const auto share = [](const measures::SongMeasures& m) { return m.static_share; };
    const double static_share = median(figures(all(), share));
    EXPECT_LE(static_share, targets::kMaxStaticShare)
        << "median share of a loop's energy in its top 1 % of bins" << per_song(all(), share);
}

TEST_F(Songs, FewPureTonalLinesAbove5kHz) {
    // Must come first: without audio measurement the figure is just a default, and judging it
    // would prove nothing.
    if (!kMeasureAudio) GTEST_SKIP() << "audio figures are measured in the normal build";
    const auto tonal = [](const measures::SongMeasures& m) { return m.high_tonal; };
    const double high_tonal = median(figures(all(), tonal));
    EXPECT_LE(high_tonal, targets::kMaxHighTonal) << "median share of 5-20 kHz in fixed lines" << per_song(all(), tonal);
}

TEST_F(Songs, ChorusesReturnInTheSound) {
    // Skipped without audio, as it hears the repetition in the sound. The test after it looks for
    // repetition in the order list and runs in both builds.
    if (!kMeasureAudio) GTEST_SKIP() << "audio figures are measured in the normal build";
    const auto repetition = [](const measures::SongMeasures& m) { return m.audio_repetition; };
    const double audio_repetition = median(figures(all(), repetition));
    EXPECT_GE(audio_repetition, targets::kMinAudioRepetition)
        << "median share of 2-s stretches whose chroma returns" << per_song(all(), repetition);
}

TEST_F(Songs, ChorusesReturnByOrderReuse) {
    // A share of the orders, so it can be read from the module without rendering.
    const auto reuse = [](const measures::SongMeasures& m) { return m.order_reuse; };
    const double order_reuse = median(figures(all(), reuse));
    EXPECT_GE(order_reuse, targets::kMinOrderReuse) << "median share of orders replaying a pattern" << per_song(all(), reuse);
}

TEST_F(Songs, LeadLinesAreHooksNotScales) {
    // Two sides of one idea: the lead should stay within a narrow span, and should also strike the
    // same pitch again. Each has its own limit, and a failure of one does not stop the check of
    // the other.
    const auto span = [](const measures::SongMeasures& m) { return m.lead.span_semitones; };
    const auto repeats = [](const measures::SongMeasures& m) { return m.lead.repeated_notes; };
    const double lead_span = median(figures(all(), span));
    const double lead_repeated_notes = median(figures(all(), repeats));
    EXPECT_LE(lead_span, targets::kMaxLeadSpan) << "median 5th-95th percentile span, semitones" << per_song(all(), span);
    EXPECT_GE(lead_repeated_notes, targets::kMinLeadRepeatedNotes)
        << "median share of steps onto the same pitch" << per_song(all(), repeats);
}

TEST_F(Songs, LeadLinesRestateTheirBars) {
    // Compares whole bars of the lead, where the test above looks at single steps from note to
    // note.
    const auto bars = [](const measures::SongMeasures& m) { return m.lead.repeated_bars; };
    const double lead_repeated_bars = median(figures(all(), bars));
    EXPECT_GE(lead_repeated_bars, targets::kMinLeadRepeatedBars)
        << "median share of bars repeating an earlier one" << per_song(all(), bars);
}

TEST_F(Songs, TheMixIsBrightAndPunchy) {
    if (!kMeasureAudio) GTEST_SKIP() << "audio figures are measured in the normal build";
    // The 63 Hz band is held from above and the 4 and 8 kHz bands from below, so together they
    // keep a mix from being dull. Being levels relative to the whole, they do not change when a
    // song is merely made louder.
    const auto low = [](const measures::SongMeasures& m) { return m.balance.band_63_db; };
    const auto presence = [](const measures::SongMeasures& m) { return m.balance.band_4k_db; };
    const auto air = [](const measures::SongMeasures& m) { return m.balance.band_8k_db; };
    const auto crest = [](const measures::SongMeasures& m) { return m.balance.crest_db; };
    const double band_63 = median(figures(all(), low)), band_4k = median(figures(all(), presence));
    const double band_8k = median(figures(all(), air)), crest_factor = median(figures(all(), crest));
    EXPECT_LE(band_63, targets::kMaxBand63) << "median 63 Hz octave, dB of the whole" << per_song(all(), low);
    EXPECT_GE(band_4k, targets::kMinBand4k) << "median 4 kHz octave, dB of the whole" << per_song(all(), presence);
    EXPECT_GE(band_8k, targets::kMinBand8k) << "median 8 kHz octave, dB of the whole" << per_song(all(), air);
    EXPECT_GE(crest_factor, targets::kMinCrest) << "median crest factor, dB" << per_song(all(), crest);
}

TEST_F(Songs, FormsDifferAndSongsRunLonger) {
    // Gives the figures that need all songs at once. The lengths below come from libopenmpt, so
    // they are at hand in both builds.
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    std::string forms;
    for (const SongData& song : all()) forms += "\n  " + song.file + " " + song.measured.form;
    // The looser limit of 4; a later test holds the same figure to 1. The list of forms in the
    // message shows which songs coincide.
    EXPECT_LE(set.most_songs_sharing_a_form, targets::kMaxSongsSharingAForm) << "songs sharing one section template" << forms;
    std::vector<double> seconds;
    for (const SongData& song : all()) {
        seconds.push_back(song.openmpt_seconds);
        EXPECT_GE(song.openmpt_seconds, targets::kMinSeconds) << song.file;
        EXPECT_LE(song.openmpt_seconds, targets::kMaxSeconds) << song.file;
    }
    EXPECT_GE(median(seconds), targets::kMinMedianSeconds) << "median length, s";
    const auto tempo = [](const measures::SongMeasures& m) { return m.tempo_changes; };
    EXPECT_GE(set.songs_changing_tempo, targets::kMinSongsChangingTempo)
        << "songs that change tempo or speed; changes per song:" << per_song(all(), tempo);
    // Adds the two counts because either is enough for a song to qualify. The message therefore
    // shows 0 for exactly the songs that have neither.
    const auto breaks = [](const measures::SongMeasures& m) { return m.pattern_breaks + m.odd_length_patterns; };
    EXPECT_GE(set.songs_with_breaks_or_odd_lengths, targets::kMinSongsWithBreaksOrOddLengths)
        << "songs with pattern breaks or patterns of other than 64 rows; per song:" << per_song(all(), breaks);
}

TEST_F(Songs, PatternDataKeepsATrackerArtistsHabits) {
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    const auto volume_column = [](const measures::SongMeasures& m) { return m.volume_column_share; };
    const double volume_column_share = median(figures(all(), volume_column));
    EXPECT_LE(volume_column_share, targets::kMaxVolumeColumnShare)
        << "median share of notes with a volume-column value" << per_song(all(), volume_column);
    const auto slides = [](const measures::SongMeasures& m) { return m.volume_slides_per_100; };
    // Counts the songs that use slides at all and not how many they have, so one busy song cannot
    // carry the set.
    EXPECT_GE(set.songs_with_volume_slides, targets::kMinSongsWithVolumeSlides)
        << "songs with volume slides; per 100 notes:" << per_song(all(), slides);
    // The review counted panning and vibrato as the mean over the songs.
    const auto panning = [](const measures::SongMeasures& m) { return m.panning_per_100; };
    const auto vibrato = [](const measures::SongMeasures& m) { return m.vibrato_per_100; };
    // Means, so that a few songs with many commands weigh in fully. The report sets the same
    // choice through on_mean, and the two have to agree.
    const double panning_per_100 = mean(figures(all(), panning)), vibrato_per_100 = mean(figures(all(), vibrato));
    EXPECT_LE(panning_per_100, targets::kMaxPanningPer100) << "mean panning commands per 100 notes" << per_song(all(), panning);
    EXPECT_LE(vibrato_per_100, targets::kMaxVibratoPer100) << "mean vibrato commands per 100 notes" << per_song(all(), vibrato);
    // The opposite kind of limit from the lines after it: this one caps how many songs may be
    // alike, while those want at least one song with each effect.
    EXPECT_LE(set.most_songs_sharing_vibrato, targets::kMaxSongsSharingVibrato) << "songs with the same vibrato settings";
    EXPECT_GE(set.songs_with_sample_offset, targets::kMinSongsWithEach) << "songs with sample offset (9xx)";
    EXPECT_GE(set.songs_with_portamento, targets::kMinSongsWithEach) << "songs with portamento";
    EXPECT_GE(set.songs_with_arpeggio, targets::kMinSongsWithEach) << "songs with arpeggio";
}

TEST_F(Songs, EachArtistHasSamplesOfTheirOwn) {
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    // Judged over the set because it needs both artists' songs side by side. The medians below
    // look for traces of one common process within each song.
    EXPECT_LE(set.samples_shared_between_artists, targets::kMaxSharedSamples) << "samples in both vintu's and dorrum's songs";
    const auto x1024 = [](const measures::SongMeasures& m) { return m.samples_1024; };
    const auto at_0977 = [](const measures::SongMeasures& m) { return m.peaks_at_0977; };
    const auto spread = [](const measures::SongMeasures& m) { return m.peak_spread_db; };
    const double samples_1024 = median(figures(all(), x1024));
    const double peaks_at_0977 = median(figures(all(), at_0977));
    const double peak_spread_db = median(figures(all(), spread));
    EXPECT_LE(samples_1024, targets::kMaxSamples1024) << "median share of samples a multiple of 1024 long" << per_song(all(), x1024);
    EXPECT_LE(peaks_at_0977, targets::kMaxPeaksAt0977) << "median share of samples peaking at 0.977" << per_song(all(), at_0977);
    EXPECT_GE(peak_spread_db, targets::kMinPeakSpreadDb) << "median spread of sample peaks, dB" << per_song(all(), spread);
    // Asked of each song, not of the median. A song without measures would have the default
    // channel count here, so the loading tests are the ones to read first if several fail.
    for (const SongData& song : all()) EXPECT_EQ(0, song.measured.channels % 2) << song.file << ": " << song.measured.channels << " channels";
}

TEST_F(Songs, EverySongHasAFullPaletteAndFewSoundEffects) {
    const auto sounding = [](const measures::SongMeasures& m) { return m.sounding_instruments; };
    // A median, so a sparse song made with few instruments is allowed.
    const double sounding_instruments = median(figures(all(), sounding));
    EXPECT_GE(sounding_instruments, targets::kMinSoundingInstruments) << "median sounding instruments" << per_song(all(), sounding);
    std::string effects;
    for (const SongData& song : all())
        for (const std::string& name : song.measured.sound_effects) effects += "\n  " + song.file + ": " + name;
    // The limit is on the number of songs with such effects, so a song with three of them counts
    // once. The message lists the names found.
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    EXPECT_LE(set.songs_with_sound_effects, targets::kMaxSongsWithSoundEffects) << "songs with literal sound effects" << effects;
}

// --- Written as music: what gave the set away as a program's (the lead, the harmony, the
// forms, the kits), read from the pattern data. ---

TEST_F(Songs, LeadsMoveMostlyByStepsWithinAnOctaveAndAHalf) {
    const auto leaps = [](const measures::SongMeasures& m) { return m.lead.leaps; };
    const auto octaves = [](const measures::SongMeasures& m) { return m.lead.octave_jumps; };
    const auto range = [](const measures::SongMeasures& m) { return m.lead.range_semitones; };
    EXPECT_LE(median(figures(all(), leaps)), targets::kMaxLeadLeaps) << "median share of lead steps over 4 semitones" << per_song(all(), leaps);
    // Strictly less, as in the report's column: a median of exactly 0.08 fails. Its neighbours
    // accept the limit itself.
    EXPECT_LT(median(figures(all(), octaves)), targets::kMaxLeadOctaveJumps) << "median share of octave jumps" << per_song(all(), octaves);
    EXPECT_LE(median(figures(all(), range)), targets::kMaxLeadRange) << "median lead range, semitones" << per_song(all(), range);
    // A median can hide one wild lead, so each song also has a cap, looser than the limit for the
    // set: leaps may reach 0.40 in one song, but only 0.30 at the median.
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        EXPECT_LE(song.measured.lead.leaps, targets::kMaxLeadLeapsEach);
        EXPECT_LE(song.measured.lead.octave_jumps, targets::kMaxLeadOctaveJumpsEach);
        EXPECT_LE(song.measured.lead.range_semitones, targets::kMaxLeadRangeEach);
    }
}

TEST_F(Songs, HarmonyGoesSomewhere) {
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    // Returns a size, not a number of its own; the helpers convert it to double for the message.
    const auto chords = [](const measures::SongMeasures& m) { return m.harmony.chords.size(); };
    const auto outside = [](const measures::SongMeasures& m) { return m.harmony.chords_outside_key; };
    for (const SongData& song : all())
        EXPECT_GE(song.measured.harmony.progressions, targets::kMinProgressionsEach)
            << song.file << ": sections with a chord progression of their own";
    // kMinChords appears only in the message here. The count of songs comes ready from
    // measure_set, so changing the constant alone changes the text and not the check.
    EXPECT_GE(set.songs_with_six_chords, targets::kMinSongsWithSixChords)
        << "songs with " << targets::kMinChords << " chords or more; chords per song:" << per_song(all(), chords);
    EXPECT_GE(set.songs_outside_key, targets::kMinSongsOutsideKey)
        << "songs that modulate or borrow; chords outside the key per song:" << per_song(all(), outside);
}

TEST_F(Songs, EachSongHasAFormAndAnOpeningAndEndingOfItsOwn) {
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    std::string forms;
    for (const SongData& song : all()) forms += "\n  " + song.file + " " + song.measured.form;
    // A limit of 1 means that no two songs may have the same form.
    EXPECT_LE(set.most_songs_sharing_a_form, targets::kMaxSongsSharingASectionPlan) << "songs sharing one section plan" << forms;
    // These are yes-or-no figures, so the message shows 1 beside the songs that count towards the
    // limit and 0 beside the rest.
    const auto opens = [](const measures::SongMeasures& m) { return m.parts.opens_without_bass_and_kick; };
    const auto ends = [](const measures::SongMeasures& m) { return m.parts.ends_without_bass; };
    EXPECT_LE(set.songs_opening_without_bass_and_kick, targets::kMaxSongsOpeningWithoutBassAndKick)
        << "songs whose first two bars have neither bass nor kick" << per_song(all(), opens);
    EXPECT_LE(set.songs_ending_without_bass, targets::kMaxSongsEndingWithoutBass)
        << "songs whose last four bars have no bass" << per_song(all(), ends);
}

TEST_F(Songs, EachSongIsMixedToALoudnessOfItsOwn) {
    if (!kMeasureAudio) GTEST_SKIP() << "audio figures are measured in the normal build";
    const auto body = [](const measures::SongMeasures& m) { return m.body_db; };
    // Each song must lie within the outer bounds, and the set must also spread across them: at the
    // same loudness throughout, the songs would pass this loop and fail the last check.
    for (const SongData& song : all()) {
        EXPECT_GE(song.measured.body_db, targets::kMinBodyDb) << song.file;
        EXPECT_LE(song.measured.body_db, targets::kMaxBodyDb) << song.file;
    }
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    std::printf("body loudness from %.1f to %.1f dBFS RMS\n", set.quietest_body_db, set.loudest_body_db);
    // Loudest less quietest, both negative: -14 less -23 is 9 dB, which meets the 8 asked for.
    EXPECT_GE(set.loudest_body_db - set.quietest_body_db, targets::kMinBodySpreadDb) << "body loudness, dBFS RMS" << per_song(all(), body);
}

TEST_F(Songs, DrumsHitAndEnd) {
    const auto tail = [](const measures::SongMeasures& m) { return m.drum_tail_s; };
    EXPECT_LE(median(figures(all(), tail)), targets::kMaxDrumTailS) << "median longest 3-9 kHz tail of a hard hit, s" << per_song(all(), tail);
    // The cap for one song is looser than the median limit above it, 0.35 s against 0.25 s.
    for (const SongData& song : all()) EXPECT_LE(song.measured.drum_tail_s, targets::kMaxDrumTailSEach) << song.file;
    // Placed in the middle because the tail checks above do not depend on audio measurement and
    // should run in both builds. Failures recorded before a skip still count.
    if (!kMeasureAudio) GTEST_SKIP() << "audio figures are measured in the normal build";
    const auto top = [](const measures::SongMeasures& m) { return m.top_band_spread_db; };
    const auto sub = [](const measures::SongMeasures& m) { return m.balance.band_sub_db; };
    EXPECT_GE(median(figures(all(), top)), targets::kMinTopBandSpreadDb) << "median 10-16 kHz level spread, dB" << per_song(all(), top);
    EXPECT_GE(median(figures(all(), sub)), targets::kMinSubBassDb) << "median level below 40 Hz, dB of the whole" << per_song(all(), sub);
}

TEST_F(Songs, EachSampleIsTunedOnItsOwnAndSomeSongsAreAmigaStyle) {
    const auto concentration = [](const measures::SongMeasures& m) { return m.tuning.concentration; };
    const auto centre = [](const measures::SongMeasures& m) { return m.tuning.centre_cents; };
    EXPECT_LE(median(figures(all(), concentration)), targets::kMaxTuningConcentration)
        << "median concentration of the pitched samples' tunings" << per_song(all(), concentration);
    for (const SongData& song : all()) {
        SCOPED_TRACE(song.file);
        // A centre or concentration taken from one or two samples would say little, so at least
        // three tuned samples are required.
        EXPECT_GE(song.measured.tunings.size(), 3u);
        // Both bounds apply to each song, as one whole song out of tune would not show in a
        // median.
        EXPECT_GE(song.measured.tuning.centre_cents, targets::kMinTuningCentreCents) << per_song(all(), centre);
        EXPECT_LE(song.measured.tuning.centre_cents, targets::kMaxTuningCentreCents) << per_song(all(), centre);
    }
    // Serves the message only. It is the complement of the 16-bit share, because the songs sought
    // are those of 8-bit samples.
    const auto bits = [](const measures::SongMeasures& m) { return 1 - m.sixteen_bit_share; };
    const auto rate = [](const measures::SongMeasures& m) { return m.median_rate_hz; };
    EXPECT_GE(measures::measure_set(measured(all())).songs_of_8bit_low_rate, targets::kMinSongsOf8BitLowRate)
        << "share of 8-bit samples" << per_song(all(), bits) << "\nmedian rate at C-4, Hz" << per_song(all(), rate);
}

TEST_F(Songs, WrittenNotesRepeatAsRiffsAndChangeChordsAsPeoplesDo) {
    // The four lambdas also feed the printout, so the numbers shown and judged come from one
    // definition.
    const auto changes = [](const measures::SongMeasures& m) { return m.harmony.changes_per_bar; };
    const auto near = [](const measures::SongMeasures& m) { return m.repeats.near; };
    const auto far = [](const measures::SongMeasures& m) { return m.repeats.far; };
    const auto grid = [](const measures::SongMeasures& m) { return m.onsets_on_grid; };
    std::printf("chord changes per bar, bars back within 8, far copies, onsets on the grid:\n");
    for (const SongData& song : all())
        std::printf("  %-30s %.2f %.2f %.2f %.2f\n", song.file.c_str(), changes(song.measured), near(song.measured), far(song.measured),
                    grid(song.measured));
    EXPECT_LE(median(figures(all(), changes)), targets::kMaxChordChangesPerBar) << "median chord changes per bar" << per_song(all(), changes);
    // Near and far repeats pull in opposite directions: bars should return within a short
    // distance, as riffs do, while copies from far back are limited. Repeating more does not by
    // itself pass both.
    EXPECT_GE(median(figures(all(), near)), targets::kMinNearRepeats) << "median share of bars back within 8" << per_song(all(), near);
    EXPECT_LE(median(figures(all(), far)), targets::kMaxFarCopies) << "median share of far verbatim copies" << per_song(all(), far);
    // An if and not a skip, so the test still reports as passed on its data checks when audio is
    // not measured.
    if (kMeasureAudio) {
        EXPECT_GE(median(figures(all(), grid)), targets::kMinOnsetsOnGrid) << "median share of onsets on the row grid" << per_song(all(), grid);
    }
}

TEST_F(Songs, SpeedsAndTemposSpreadAcrossTheSet) {
    const measures::SetMeasures set = measures::measure_set(measured(all()));
    std::printf("speeds %d..%d (%d of them), tempos %d..%d BPM\n", set.lowest_speed, set.highest_speed, set.distinct_speeds,
                set.lowest_bpm, set.highest_bpm);
    EXPECT_GE(set.distinct_speeds, targets::kMinDistinctSpeeds);
    EXPECT_GE(set.lowest_speed, targets::kMinSpeed);
    EXPECT_LE(set.highest_speed, targets::kMaxSpeed);
    // The lowest tempo is bounded on both sides, and so is the highest below: the slowest song has
    // to lie from 75 to 95 BPM and the fastest from 150 to 180. The range is thereby limited and
    // also forced to be wide.
    EXPECT_GE(set.lowest_bpm, targets::kMinBpm);
    EXPECT_LE(set.lowest_bpm, targets::kMaxLowestBpm);
    EXPECT_GE(set.highest_bpm, targets::kMinHighestBpm);
    EXPECT_LE(set.highest_bpm, targets::kMaxBpm);
}

TEST_F(Songs, CymbalsFallWhereThePhraseWantsThem) {
    // Checked song by song with no median, so one song that opens too many bars on a crash fails
    // the test under its own name.
    for (const SongData& song : all())
        EXPECT_LE(song.measured.parts.downbeat_crashes, targets::kMaxDownbeatCrashesEach)
            << song.file << ": share of bars opening on a crash or a burst of noise";
}

}  // namespace
