// song_report DIR: measures every .xm file in DIR and prints, for each group of targets, one row
// per song, the median over the set and the target, marked pass or fail. Exit status 0 when every
// target holds, 1 when some do not, 2 when the folder cannot be read or holds no module.
#include "tests/songs/song_measures.h"
#include "tests/songs/song_targets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using measures::SongMeasures;

namespace {

// One file's record on its way through the program: the folder scan in main fills the name, a
// worker thread fills the measures, and the tables and set lines read both afterwards. The name
// also serves to rebuild the path, so it must stay the exact file stem.
struct Song {
    std::string name;  // the file name without .xm
    // Empty until a worker has measured the file, and still empty afterwards when it could not be
    // measured. The printing loops test this before they read a figure.
    std::optional<SongMeasures> m;
};

// A target and how it is printed, made from the bound itself so the two cannot disagree.
struct Target {
    std::string label;  // e.g. "<= 0.95"
    // Tested like a bool before it is called, since calling an empty std::function throws. Columns
    // built with {} as their target end up here with no function.
    std::function<bool(double)> holds;  // empty: no target
};
// Label and comparison take the same limit, and the lambda keeps its own copies of limit and
// comparison, so the Target outlives this call. at_most(0.95) gives the label "<= 0.95" and a test
// v <= 0.95.
template <class Holds>
Target bound(const char* relation, double limit, Holds holds) {
    char label[32];
    // %g drops trailing zeros, so 14.0 prints as 14 and 0.40 as 0.4. snprintf cuts a label that
    // would not fit instead of writing past the array.
    std::snprintf(label, sizeof label, "%s %g", relation, limit);
    return {label, [limit, holds](double v) { return holds(v, limit); }};
}
Target at_most(double limit) { return bound("<=", limit, std::less_equal<>()); }
Target at_least(double limit) { return bound(">=", limit, std::greater_equal<>()); }
// Strict, unlike at_most: a figure equal to the limit fails. The octave-jump column uses it, where
// 0.08 itself is already too much.
Target below(double limit) { return bound("<", limit, std::less<>()); }

// A column of a table: a figure per song, its median, and the target the median must meet.
struct Column {
    // Only the pointer is kept, as for the format, so both must outlive the column; the tables
    // pass string literals.
    const char* header;
    const char* format;  // printf format of one figure
    // Returns double whatever the member's type, because the cells are printed through one
    // floating-point format. Counts are converted in the lambda and shown with %.0f.
    std::function<double(const SongMeasures&)> figure;
    Target target;  // on the median; none: shown, no target
    // Panning and vibrato set this. Figures of 0, 0 and 30 have a median of 0, which would hide
    // the one heavy song, but a mean of 10, which a limit of 5 catches.
    bool on_mean = false;  // the target holds the mean instead
};

// Shared by the tables and the set lines, and the source of both the closing count and the exit
// status. It is a plain int because it changes only on the main thread, after the workers are
// joined.
int failures = 0;

// Has a side effect besides the text: a false argument adds one miss. Call it exactly once for a
// target, since a second call for the same result would count the miss twice.
const char* mark(bool ok) {
    if (!ok) ++failures;
    return ok ? "pass" : "FAIL";
}

// Prints the song rows while collecting their figures by column, then works out median and mean,
// then prints the targets and judges them. Songs without measures get no row and take no part in
// either average. The caller must make sure at least one song has measures.
void print_table(const char* title, const std::vector<Song>& songs, const std::vector<Column>& columns) {
    std::printf("\n%s\n%-22s", title, "");
    for (const Column& c : columns) std::printf(" %12s", c.header);
    std::printf("\n");
    // Indexed by column first, then by measured song, so that a whole column can be handed to
    // median.
    std::vector<std::vector<double>> values(columns.size());
    for (const Song& s : songs) {
        if (!s.m) continue;
        // Pads to 22 characters and also cuts at 22, so a long file name cannot push the figures
        // out of line.
        std::printf("%-22.22s", s.name.c_str());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const double v = columns[i].figure(*s.m);
            values[i].push_back(v);
            char cell[64];
            // Formatted in two steps because each column brings its own precision: first the
            // figure by itself, then the finished text right-aligned in the 12 characters the
            // header uses.
            std::snprintf(cell, sizeof cell, columns[i].format, v);
            std::printf(" %12s", cell);
        }
        std::printf("\n");
    }
    std::vector<double> medians, means;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        medians.push_back(measures::median(values[i]));
        double sum = 0;
        for (double v : values[i]) sum += v;
        // The guard avoids dividing by zero for an empty column and gives 0 there.
        means.push_back(values[i].empty() ? 0 : sum / static_cast<double>(values[i].size()));
    }
    // The pairs hold pointers so the two vectors are not copied into the initializer list. Each
    // row reuses the column's own format, so an average shows the same precision as the songs
    // above it.
    for (const auto& [label, figures] : {std::pair{"median", &medians}, std::pair{"mean", &means}}) {
        std::printf("%-22s", label);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            char cell[64];
            std::snprintf(cell, sizeof cell, columns[i].format, (*figures)[i]);
            std::printf(" %12s", cell);
        }
        std::printf("\n");
    }
    std::printf("%-22s", "target");
    for (const Column& c : columns) {
        // Shows which average is judged: a limit of 5 on the mean reads "mean <= 5", on the median
        // just "<= 5". A column without a target leaves its cell blank.
        const std::string target = c.target.holds ? std::string(c.on_mean ? "mean " : "") + c.target.label : "";
        std::printf(" %12s", target.c_str());
    }
    std::printf("\n%-22s", "");
    // mark runs only for columns that have a target, so the others print blank and cannot add to
    // the misses. The unrounded average is judged, not the printed text: 0.954 prints as 0.95 with
    // %.2f, yet fails a limit of 0.95.
    for (std::size_t i = 0; i < columns.size(); ++i)
        std::printf(" %12s", columns[i].target.holds ? mark(columns[i].target.holds(columns[i].on_mean ? means[i] : medians[i])) : "");
    std::printf("\n");
}

// The verdict comes in ready-made because the figure is a whole number, while some callers compare
// a double that they cut down for display. The target is plain text here, so whoever changes a
// bound in song_targets.h must change the text in the call as well.
void print_set_line(const char* what, int figure, const char* target, bool ok) {
    std::printf("  %-58s %4d   %-8s %s\n", what, figure, target, mark(ok));
}

// Stream buffer iterators copy the bytes as they are, without skipping white space. A file that
// cannot be opened yields an empty vector instead of an exception, which leaves it to the
// measuring to reject it.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Runs in fixed stages: list the folder, measure in parallel, print the tables, then judge the set
// as a whole. Both kinds of check feed the same count of misses, and the exit status is taken from
// it at the very end.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: song_report DIR\n");
        return 2;
    }
    std::vector<Song> songs;
    // Passing an error code makes a missing or unreadable folder show up as an error value with no
    // entries, where the other constructor would throw.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(argv[1], error)) {
        // The comparison is case-sensitive, so "A.XM" is passed over. stem drops the extension,
        // and the worker appends ".xm" again to open the file.
        if (entry.path().extension() == ".xm") songs.push_back({entry.path().stem().string(), std::nullopt});
    }
    if (error || songs.empty()) {
        std::fprintf(stderr, "song_report: no .xm files in %s\n", argv[1]);
        return 2;
    }
    // Directory order is unspecified; sorting keeps the rows the same from run to run. It has to
    // come before the threads start, because they address songs by index.
    std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) { return a.name < b.name; });

    // Hands out song indexes to the workers, so a thread that draws short songs simply takes more
    // of them.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // next++ returns the value before the increment, so no two threads get the same index.
        // With two songs and three threads the draws are 0, 1 and 2, and the thread holding 2
        // stops. Each thread writes only the measures of its own element and the vector is not
        // resized meanwhile, so no lock is needed.
        for (std::size_t i = next++; i < songs.size(); i = next++)
            songs[i].m = measures::measure_song(read_bytes(fs::path(argv[1]) / (songs[i].name + ".xm")));
    };
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when the count is unknown; at least one worker must start
    // or nothing would be measured.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) workers.emplace_back(work);
    // Joining makes the workers' results visible to this thread. The measures must not be read
    // before this point.
    for (std::thread& t : workers) t.join();

    // A gapless copy for measure_set and the loops over the whole set, which then need no test for
    // missing measures. It keeps the name order of songs.
    std::vector<SongMeasures> measured;
    for (const Song& s : songs) {
        // A file that cannot be measured is named but does not count as a missed target, so the
        // exit status can still be 0 if the others pass.
        if (s.m) measured.push_back(*s.m);
        else std::printf("%s: not a module that can be read and played\n", s.name.c_str());
    }
    // Also keeps the code below from taking medians, and the shortest length, over no songs at
    // all.
    if (measured.empty()) return 2;

    using namespace targets;

    // Each row below is header, format, figure and target. An empty {} as the target means the
    // column is for information only and cannot fail.
    print_table("1. Living sounds", songs,
                {{"static", "%.3f", [](const SongMeasures& m) { return m.static_share; }, at_most(kMaxStaticShare)},
                 {"loops", "%.0f", [](const SongMeasures& m) { return double(m.looped_samples); }, {}},
                 {"high tonal", "%.4f", [](const SongMeasures& m) { return m.high_tonal; }, at_most(kMaxHighTonal)}});

    // The lead's instrument number and note count carry no target; they stand beside the lead
    // figures so that a surprising value can be traced to the part it was taken from.
    print_table("2. Hooks", songs,
                {{"repetition", "%.2f", [](const SongMeasures& m) { return m.audio_repetition; }, at_least(kMinAudioRepetition)},
                 {"order reuse", "%.2f", [](const SongMeasures& m) { return m.order_reuse; }, at_least(kMinOrderReuse)},
                 {"lead span", "%.1f", [](const SongMeasures& m) { return m.lead.span_semitones; }, at_most(kMaxLeadSpan)},
                 {"lead repeats", "%.2f", [](const SongMeasures& m) { return m.lead.repeated_notes; }, at_least(kMinLeadRepeatedNotes)},
                 {"lead re-bars", "%.2f", [](const SongMeasures& m) { return m.lead.repeated_bars; }, at_least(kMinLeadRepeatedBars)},
                 {"lead instr", "%.0f", [](const SongMeasures& m) { return double(m.lead.instrument); }, {}},
                 {"lead notes", "%.0f", [](const SongMeasures& m) { return double(m.lead.notes); }, {}}});

    // These levels are mostly negative, so "at least -18" means no quieter than 18 dB below the
    // whole: -15 passes and -20 fails.
    print_table("3. Mix (dB relative to the whole)", songs,
                {{"63 Hz", "%.1f", [](const SongMeasures& m) { return m.balance.band_63_db; }, at_most(kMaxBand63)},
                 {"4 kHz", "%.1f", [](const SongMeasures& m) { return m.balance.band_4k_db; }, at_least(kMinBand4k)},
                 {"8 kHz", "%.1f", [](const SongMeasures& m) { return m.balance.band_8k_db; }, at_least(kMinBand8k)},
                 {"crest", "%.1f", [](const SongMeasures& m) { return m.balance.crest_db; }, at_least(kMinCrest)},
                 {"body dBFS", "%.1f", [](const SongMeasures& m) { return m.body_db; }, {}}});

    // The 8-bit column is the complement of the 16-bit share, so 0.25 of the samples in 16 bits
    // shows as 0.75. The tuning centre is printed with its sign, as +21 or -4, because either side
    // of zero matters; its bounds apply to each song and are checked further down.
    print_table("3b. Drums, samples and tuning", songs,
                {{"top spread", "%.1f", [](const SongMeasures& m) { return m.top_band_spread_db; }, at_least(kMinTopBandSpreadDb)},
                 {"drum tail s", "%.2f", [](const SongMeasures& m) { return m.drum_tail_s; }, at_most(kMaxDrumTailS)},
                 {"on grid", "%.2f", [](const SongMeasures& m) { return m.onsets_on_grid; }, at_least(kMinOnsetsOnGrid)},
                 {"sub 40 Hz", "%.1f", [](const SongMeasures& m) { return m.balance.band_sub_db; }, at_least(kMinSubBassDb)},
                 {"8-bit", "%.2f", [](const SongMeasures& m) { return 1 - m.sixteen_bit_share; }, {}},
                 {"rate Hz", "%.0f", [](const SongMeasures& m) { return m.median_rate_hz; }, {}},
                 {"tune centre", "%+.0f", [](const SongMeasures& m) { return m.tuning.centre_cents; }, {}},
                 {"tune conc", "%.2f", [](const SongMeasures& m) { return m.tuning.concentration; }, at_most(kMaxTuningConcentration)},
                 {"tuned smp", "%.0f", [](const SongMeasures& m) { return double(m.tunings.size()); }, {}}});

    print_table("3c. Harmony, riffs and tempo", songs,
                {{"chords/bar", "%.2f", [](const SongMeasures& m) { return m.harmony.changes_per_bar; }, at_most(kMaxChordChangesPerBar)},
                 {"near rep", "%.2f", [](const SongMeasures& m) { return m.repeats.near; }, at_least(kMinNearRepeats)},
                 {"far copy", "%.2f", [](const SongMeasures& m) { return m.repeats.far; }, at_most(kMaxFarCopies)},
                 {"speed", "%.0f", [](const SongMeasures& m) { return double(m.speed); }, {}},
                 {"bpm", "%.0f", [](const SongMeasures& m) { return double(m.bpm); }, {}},
                 {"row ms", "%.0f", [](const SongMeasures& m) { return m.row_ms; }, {}}});

    // Only the median length is judged here. The shortest and longest songs have bounds of their
    // own among the set lines.
    print_table("4. Forms and length", songs,
                {{"seconds", "%.0f", [](const SongMeasures& m) { return m.seconds; }, at_least(kMinMedianSeconds)},
                 {"tempo chg", "%.0f", [](const SongMeasures& m) { return double(m.tempo_changes); }, {}},
                 {"breaks", "%.0f", [](const SongMeasures& m) { return double(m.pattern_breaks); }, {}},
                 {"odd lengths", "%.0f", [](const SongMeasures& m) { return double(m.odd_length_patterns); }, {}}});
    std::printf("  forms: ");
    for (const Song& s : songs)
        if (s.m) std::printf("%s %s  ", s.name.c_str(), s.m->form.c_str());
    std::printf("\n");

    // The trailing true on panning and vibrato puts their targets on the mean. The other targets
    // in this table are on the median.
    print_table("5. A tracker artist's habits (per 100 notes)", songs,
                {{"vol column", "%.3f", [](const SongMeasures& m) { return m.volume_column_share; }, at_most(kMaxVolumeColumnShare)},
                 {"vol values", "%.0f", [](const SongMeasures& m) { return double(m.volume_values); }, {}},
                 {"panning", "%.1f", [](const SongMeasures& m) { return m.panning_per_100; }, at_most(kMaxPanningPer100), true},
                 {"vibrato", "%.1f", [](const SongMeasures& m) { return m.vibrato_per_100; }, at_most(kMaxVibratoPer100), true},
                 {"vib settings", "%.0f", [](const SongMeasures& m) { return double(m.vibrato_settings.size()); }, {}},
                 {"vol slides", "%.1f", [](const SongMeasures& m) { return m.volume_slides_per_100; }, {}},
                 {"offset 9xx", "%.0f", [](const SongMeasures& m) { return double(m.sample_offsets); }, {}},
                 {"porta", "%.0f", [](const SongMeasures& m) { return double(m.portamentos); }, {}},
                 {"arpeggio", "%.0f", [](const SongMeasures& m) { return double(m.arpeggios); }, {}},
                 {"notes", "%.0f", [](const SongMeasures& m) { return double(m.notes); }, {}}});

    print_table("6. Two artists' samples", songs,
                {{"x1024", "%.2f", [](const SongMeasures& m) { return m.samples_1024; }, at_most(kMaxSamples1024)},
                 {"at 0.977", "%.2f", [](const SongMeasures& m) { return m.peaks_at_0977; }, at_most(kMaxPeaksAt0977)},
                 {"peak IQR dB", "%.1f", [](const SongMeasures& m) { return m.peak_spread_db; }, at_least(kMinPeakSpreadDb)},
                 {"16-bit", "%.2f", [](const SongMeasures& m) { return m.sixteen_bit_share; }, {}},
                 {"samples", "%.0f", [](const SongMeasures& m) { return double(m.samples); }, {}},
                 {"channels", "%.0f", [](const SongMeasures& m) { return double(m.channels); }, {}}});

    print_table("7. A fuller palette", songs,
                {{"sounding", "%.0f", [](const SongMeasures& m) { return double(m.sounding_instruments); }, at_least(kMinSoundingInstruments)},
                 {"effects", "%.0f", [](const SongMeasures& m) { return double(m.sound_effects.size()); }, {}}});
    // Names the effects behind the counts in the table above, skipping songs that have none so
    // that no empty lines appear.
    for (const Song& s : songs) {
        if (!s.m || s.m->sound_effects.empty()) continue;
        std::printf("  %s:", s.name.c_str());
        for (const std::string& e : s.m->sound_effects) std::printf(" \"%s\"", e.c_str());
        std::printf("\n");
    }

    // The targets here are on the medians. The looser caps on a single song are applied in the
    // chord listing that follows, and counted for the set lines.
    print_table("8. Written as music", songs,
                {{"lead leaps", "%.2f", [](const SongMeasures& m) { return m.lead.leaps; }, at_most(kMaxLeadLeaps)},
                 {"octaves", "%.3f", [](const SongMeasures& m) { return m.lead.octave_jumps; }, below(kMaxLeadOctaveJumps)},
                 {"lead range", "%.0f", [](const SongMeasures& m) { return m.lead.range_semitones; }, at_most(kMaxLeadRange)},
                 {"chords", "%.0f", [](const SongMeasures& m) { return double(m.harmony.chords.size()); }, {}},
                 {"progressions", "%.0f", [](const SongMeasures& m) { return double(m.harmony.progressions); }, {}},
                 {"out of key", "%.0f", [](const SongMeasures& m) { return double(m.harmony.chords_outside_key); }, {}},
                 {"bare start", "%.0f", [](const SongMeasures& m) { return double(m.parts.opens_without_bass_and_kick); }, {}},
                 {"bare end", "%.0f", [](const SongMeasures& m) { return double(m.parts.ends_without_bass); }, {}},
                 {"bar crashes", "%.2f", [](const SongMeasures& m) { return m.parts.downbeat_crashes; }, {}}});
    std::printf("  chords (root, m minor, dim diminished) and caps missed:\n");
    // Indexed by semitones above C. A chord is one number, root * 4 + quality: 37 gives root 9 and
    // quality 1, printed as "Am". The lookup needs a root from 0 to 11 and a quality from 0 to 2,
    // so a new quality needs a name in the second array too.
    static const char* const kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    static const char* const kQualities[3] = {"", "m", "dim"};
    // Counted while listing, judged after it. That way a song past a cap is marked in its own
    // line, but each cap group adds at most one miss to the exit count.
    int over_caps = 0, few_progressions = 0, crashing = 0;
    for (const Song& s : songs) {
        if (!s.m) continue;
        std::printf("  %-22.22s", s.name.c_str());
        for (int chord : s.m->harmony.chords) std::printf(" %s%s", kNames[chord / 4], kQualities[chord % 4]);
        // Refers into the song's stored measures, which stay put for the rest of main.
        const measures::LeadLine& lead = s.m->lead;
        // The notes use the caps for one song, not the limits of the table above. A lead with 0.35
        // leaps is over the median limit of 0.30 but gets no note here, since its own cap is 0.40.
        if (lead.leaps > kMaxLeadLeapsEach) std::printf("  [leaps > %.2f]", kMaxLeadLeapsEach);
        if (lead.octave_jumps > kMaxLeadOctaveJumpsEach) std::printf("  [octaves > %.2f]", kMaxLeadOctaveJumpsEach);
        if (lead.range_semitones > kMaxLeadRangeEach) std::printf("  [range > %.0f]", kMaxLeadRangeEach);
        if (s.m->harmony.progressions < kMinProgressionsEach) std::printf("  [one progression]");
        if (s.m->parts.downbeat_crashes > kMaxDownbeatCrashesEach) std::printf("  [crashes > %.2f of bars]", kMaxDownbeatCrashesEach);
        std::printf("\n");
        // The || yields a single bool, so a song past all three lead caps still counts once. These
        // conditions repeat those of the printed notes, and the two must be changed together or
        // the count will not match the listing.
        over_caps += lead.leaps > kMaxLeadLeapsEach || lead.octave_jumps > kMaxLeadOctaveJumpsEach || lead.range_semitones > kMaxLeadRangeEach;
        few_progressions += s.m->harmony.progressions < kMinProgressionsEach;
        crashing += s.m->parts.downbeat_crashes > kMaxDownbeatCrashesEach;
    }

    // Computes what cannot be read from one song alone, such as forms, vibrato settings or samples
    // that several songs share.
    const measures::SetMeasures set = measures::measure_set(measured);
    // The starting values lie outside real song lengths, so the first song replaces both. At least
    // one song is certain here.
    double shortest = 1e9, longest = 0;
    for (const SongMeasures& m : measured) {
        shortest = std::min(shortest, m.seconds);
        longest = std::max(longest, m.seconds);
    }
    std::printf("\nThe set\n");
    // The same figure is judged twice in this list, here against 4 and under section 8 against 1.
    // Three songs sharing a form pass this line and fail the later one.
    print_set_line("4. most songs sharing one section template", set.most_songs_sharing_a_form, "<= 4",
                   set.most_songs_sharing_a_form <= kMaxSongsSharingAForm);
    // The cast cuts the fraction for display only, while the comparison uses the full length. A
    // song of 99.8 s prints as 99 and fails; one of 330.4 s prints as 330 and fails the next line.
    print_set_line("4. shortest song, s", static_cast<int>(shortest), ">= 100", shortest >= kMinSeconds);
    print_set_line("4. longest song, s", static_cast<int>(longest), "<= 330", longest <= kMaxSeconds);
    print_set_line("4. songs that change tempo or speed", set.songs_changing_tempo, ">= 3",
                   set.songs_changing_tempo >= kMinSongsChangingTempo);
    print_set_line("4. songs with pattern breaks or lengths other than 64", set.songs_with_breaks_or_odd_lengths, ">= 3",
                   set.songs_with_breaks_or_odd_lengths >= kMinSongsWithBreaksOrOddLengths);
    print_set_line("5. songs with volume slides", set.songs_with_volume_slides, ">= 8",
                   set.songs_with_volume_slides >= kMinSongsWithVolumeSlides);
    print_set_line("5. most songs sharing one set of vibrato settings", set.most_songs_sharing_vibrato, "<= 4",
                   set.most_songs_sharing_vibrato <= kMaxSongsSharingVibrato);
    print_set_line("5. songs with sample offset (9xx)", set.songs_with_sample_offset, ">= 1",
                   set.songs_with_sample_offset >= kMinSongsWithEach);
    print_set_line("5. songs with portamento", set.songs_with_portamento, ">= 1", set.songs_with_portamento >= kMinSongsWithEach);
    print_set_line("5. songs with arpeggio", set.songs_with_arpeggio, ">= 1", set.songs_with_arpeggio >= kMinSongsWithEach);
    print_set_line("6. samples shared between vintu and dorrum", set.samples_shared_between_artists, "<= 3",
                   set.samples_shared_between_artists <= kMaxSharedSamples);
    // Shown as 1 or 0 because the line prints an integer; the bool itself is the verdict.
    print_set_line("6. every song has an even channel count", set.even_channels ? 1 : 0, "1", set.even_channels);
    print_set_line("7. songs with literal sound effects", set.songs_with_sound_effects, "<= 6",
                   set.songs_with_sound_effects <= kMaxSongsWithSoundEffects);
    // Bounds that each song must meet. A bool added to an int counts the songs outside, and each
    // of the three lines below passes only at 0.
    int out_of_bounds = 0, long_tails = 0, tuned_off = 0;
    for (const SongMeasures& m : measured) {
        out_of_bounds += m.body_db < kMinBodyDb || m.body_db > kMaxBodyDb;
        long_tails += m.drum_tail_s > kMaxDrumTailSEach;
        tuned_off += m.tuning.centre_cents < kMinTuningCentreCents || m.tuning.centre_cents > kMaxTuningCentreCents;
    }
    print_set_line("3. songs whose body is outside -25..-12 dBFS RMS", out_of_bounds, "0", out_of_bounds == 0);
    // Compared as doubles but shown cut to a whole number, so a spread of 7.9 dB prints as 7 and
    // fails against 8.
    print_set_line("3. loudest body less the quietest, dB", static_cast<int>(set.loudest_body_db - set.quietest_body_db), ">= 8",
                   set.loudest_body_db - set.quietest_body_db >= kMinBodySpreadDb);
    print_set_line("3b. songs with a drum whose 3-9 kHz tail takes over 0.35 s", long_tails, "0", long_tails == 0);
    print_set_line("3b. songs whose samples centre outside -5..+45 cents", tuned_off, "0", tuned_off == 0);
    print_set_line("3b. songs made of 8-bit samples at low rates", set.songs_of_8bit_low_rate, ">= 4",
                   set.songs_of_8bit_low_rate >= kMinSongsOf8BitLowRate);
    print_set_line("3c. different speeds", set.distinct_speeds, ">= 4", set.distinct_speeds >= kMinDistinctSpeeds);
    print_set_line("3c. lowest speed", set.lowest_speed, ">= 3", set.lowest_speed >= kMinSpeed);
    print_set_line("3c. highest speed", set.highest_speed, "<= 8", set.highest_speed <= kMaxSpeed);
    // Two conditions under one label: the slowest song must be at or below 95 BPM so the set
    // reaches slow tempos, and at or above kMinBpm. A lowest tempo of 70 therefore fails although
    // the text shows only "<= 95".
    print_set_line("3c. lowest tempo, BPM", set.lowest_bpm, "<= 95", set.lowest_bpm <= kMaxLowestBpm && set.lowest_bpm >= kMinBpm);
    // The mirror image of the line above: 150 or more is needed, and kMaxBpm still caps it, so 190
    // fails.
    print_set_line("3c. highest tempo, BPM", set.highest_bpm, ">= 150", set.highest_bpm >= kMinHighestBpm && set.highest_bpm <= kMaxBpm);
    // Takes the counts gathered during the chord listing. One song past a cap is enough to fail
    // the line, however good the median is.
    print_set_line("8. songs past a cap on lead leaps, octave jumps or range", over_caps, "0", over_caps == 0);
    print_set_line("8. songs with fewer than two chord progressions", few_progressions, "0", few_progressions == 0);
    print_set_line("8. songs with six chords or more", set.songs_with_six_chords, ">= 9", set.songs_with_six_chords >= kMinSongsWithSixChords);
    print_set_line("8. songs that modulate or borrow chords", set.songs_outside_key, ">= 5", set.songs_outside_key >= kMinSongsOutsideKey);
    print_set_line("8. most songs sharing one section plan", set.most_songs_sharing_a_form, "<= 1",
                   set.most_songs_sharing_a_form <= kMaxSongsSharingASectionPlan);
    print_set_line("8. songs opening without bass and kick", set.songs_opening_without_bass_and_kick, "<= 4",
                   set.songs_opening_without_bass_and_kick <= kMaxSongsOpeningWithoutBassAndKick);
    print_set_line("8. songs ending without bass", set.songs_ending_without_bass, "<= 4",
                   set.songs_ending_without_bass <= kMaxSongsEndingWithoutBass);
    print_set_line("8. songs with a crash opening over 0.3 of their bars", crashing, "0", crashing == 0);
    std::printf("\n%d target%s missed\n", failures, failures == 1 ? "" : "s");
    // A single miss in a table or a set line gives status 1, so a script can rely on the status
    // without reading the text.
    return failures == 0 ? 0 : 1;
}
