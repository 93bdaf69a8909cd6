// Measures of a tracker song that tell a composed set from songs written by people: what the
// samples sound like, how the song repeats itself, how its mix is balanced and what its pattern
// data looks like to someone who opens it in a tracker.
//
// Audio measures take rendered sound (the song played once through, to its loop or end, at
// 44.1 kHz stereo float by libopenmpt); data measures read the module's own patterns, instruments
// and samples. Every function is pure: same input, same figures.
#ifndef ZOQ_TESTS_SONGS_SONG_MEASURES_H
#define ZOQ_TESTS_SONGS_SONG_MEASURES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace measures {

inline constexpr double kRenderRate = 44100;

// --- One sound -------------------------------------------------------------------------------

// Share of the energy of one pass of a loop that lies in the top 1 % of the bins of one FFT over
// exactly that pass, after the mean is removed. A loop of whole cycles of a steady tone gives
// 1.0; noise and movement spread the energy and give less. An empty or silent pass gives 0.
double loop_static_share(std::span<const float> pass);
double loop_static_share(std::span<const std::int16_t> pass);

// The same for a sample's loop as it plays: a forward loop's pass is its frames from loop_start
// on; a ping-pong loop's pass goes forward and back again. Returns nullopt if the sample has no
// loop or the loop lies outside its frames.
std::optional<double> sample_loop_static_share(std::span<const std::int16_t> frames, std::size_t loop_start,
                                               std::size_t loop_length, bool ping_pong);

// Share of the energy between 5 and 20 kHz that lies in fixed spectral lines: bins of the
// long-term spectrum (Hann windows of 8192 frames, half overlapped) that stand 10 dB or more above
// the median of the 128 bins around them, counted above that floor. mono is sampled at
// sample_rate; a buffer whose band is empty or lies above half the rate gives 0.
double high_tonal_line_share(std::span<const float> mono, double sample_rate);

// --- Rendered songs ---------------------------------------------------------------------------

// Interleaved stereo frames at kRenderRate, and the frame at which each row played begins (to
// within 64 frames).
struct Render {
    std::vector<float> stereo;
    std::vector<std::size_t> row_frames;
    std::size_t frames() const { return stereo.size() / 2; }
};

// Renders a module once through (to its loop or its end) with libopenmpt. Returns nullopt for
// bytes libopenmpt cannot load.
std::optional<Render> render_once(std::span<const std::uint8_t> module_bytes);

// Energy of octave bands (an octave wide around their centre: 63 Hz is 44.5-89 Hz) relative to
// the whole signal, in dB, and the crest factor (peak over RMS of all samples, in dB).
struct Balance {
    double band_sub_db = 0;  // below 40 Hz
    double band_63_db = 0;
    double band_4k_db = 0;
    double band_8k_db = 0;
    double crest_db = 0;
};
Balance balance(std::span<const float> stereo, double sample_rate);

// The loudness of a song's body, dBFS RMS over the samples of both channels between 10 % and
// 90 % of its length, leaving out intro and ending. Silence or an empty buffer gives -120.
double body_loudness_db(std::span<const float> stereo);

// How the top of the sound falls quiet between hits: the level of 10-16 kHz in frames of 10 ms
// (dB; a frame quieter than -100 dBFS counts as -100), its 90th percentile less its 10th.
double top_band_spread_db(std::span<const float> stereo, double sample_rate);

// Share of the onsets (peaks of the rise in level, summed over 32 bands of a 1024-point spectrum
// every 256 frames, at least 50 ms apart and clearly above the rises around them) that fall
// within 12 ms of the start of a row. 0 without onsets or rows.
double onsets_on_grid(std::span<const float> stereo, double sample_rate, const std::vector<std::size_t>& row_frames);

// Pitch-class energy per 100 ms (12 values per frame, C first), from the magnitude spectrum of
// the mixed-down signal (Hann windows of 8192 frames centred on each 100 ms, 55 Hz to 5 kHz);
// frames of silence are all zero.
using Chroma = std::array<float, 12>;
std::vector<Chroma> chroma(std::span<const float> stereo, double sample_rate);

// Share of the 2-s stretches (20 chroma frames, the song cut into consecutive stretches) that
// match another stretch starting anywhere that does not overlap it: the mean cosine similarity of
// their frames is 0.95 or more. Fewer than two stretches give 0.
double audio_repetition(const std::vector<Chroma>& frames);

// --- Module data -------------------------------------------------------------------------------

// A module as an .xm file holds it.
struct XmSample {
    std::string name;
    std::vector<std::int16_t> frames;  // 8-bit samples scaled up by 256
    bool sixteen_bit = false;
    int loop_type = 0;  // 0 none, 1 forward, 2 ping-pong
    std::size_t loop_start = 0, loop_length = 0;  // frames
    int volume = 64, panning = 128, relative_note = 0, finetune = 0;
};
struct XmInstrument {
    std::string name;
    std::array<std::uint8_t, 96> keymap{};  // sample per note
    std::vector<XmSample> samples;
};
struct XmCell {
    std::uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
    friend bool operator==(const XmCell&, const XmCell&) = default;
};
struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;  // rows x channels, row by row
};
struct XmModule {
    std::string title;
    int channels = 0;
    int restart = 0;
    int speed = 6, bpm = 125;
    std::vector<int> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// Reads an .xm file. Returns nullopt for anything that is not one or is cut short.
std::optional<XmModule> read_xm(std::span<const std::uint8_t> bytes);

// The lead line: the pitched part with the highest median pitch among those that play enough
// notes. A part is an instrument; it is pitched when it plays five or more different notes
// (a drum keeps to one or two) and it plays enough when it has at least 64 notes and a tenth of
// the notes of the busiest pitched part (a bell struck now and then is no lead). Pitch is the
// sounding one: the cell note, moved by the semitones the sample's wave sounds off it at C-4
// (a sample recorded an octave up and given a relative note 12 lower sounds at its cell note).
// Where the lead plays two notes on one row, the higher counts.
struct LeadLine {
    int instrument = 0;  // 0: the song has no lead line
    int notes = 0;
    double span_semitones = 0;  // 95th minus 5th pitch percentile
    double repeated_notes = 0;  // share of steps onto the same pitch as the note before
    // Share of its bars, from the first it plays in to the last, that repeat an earlier bar
    // exactly (the same pitches on the same rows; a bar of rest repeats an earlier rest).
    double repeated_bars = 0;
    double leaps = 0;  // share of steps between its notes (repeats included) wider than 4 semitones
    double octave_jumps = 0;  // share of steps of 12 semitones or more
    double range_semitones = 0;  // its highest note less its lowest
};
LeadLine lead_line(const XmModule& module);

// The harmony, read from the notes sounding in each half bar (a note sounds from its row until
// the channel's next note or release, two bars at most; a tracker arpeggio sounds its three
// notes in turn) of the parts that carry the chords: the bass (as in
// Parts), parts that strike two or more notes at once on eight rows or more, and parts played
// with the tracker's arpeggio; of three or more different notes, as a drum keeps to one or two.
// A melody's passing notes are no chord. Pitch is the cell note: the composer tunes every sample so
// that its cell note is its pitch. Each half bar is named by the chord (a major, minor or
// diminished triad, or a seventh chord, named by its triad) whose tones carry most of its notes'
// weight, the lowest note weighing double and favouring the chord it is the root of; a half bar
// whose best triad carries less than half its weight, or sounds one of its tones only, names no
// chord.
struct Harmony {
    // Chords that sound for two half bars or more in the song, as (root pitch class) * 4 +
    // quality (0 major, 1 minor, 2 diminished).
    std::vector<int> chords;
    // Sections with a chord progression of their own: the form's letters (form_signature) whose
    // first pattern, its half bars' chords with repeats run together and counted from its first
    // chord's root, differs from every other letter's. A section transposed is the same progression.
    int progressions = 0;
    // Chords (of those above) with a tone outside the diatonic scale that holds most of the
    // song's notes: borrowed chords, secondary dominants, a key change.
    int chords_outside_key = 0;
    // Changes of chord per bar played: from one named half bar to the next named one that
    // differs (half bars that name no chord keep the chord before).
    double changes_per_bar = 0;
};
Harmony harmony(const XmModule& module);

// Which parts play when. The bass is the part of three or more different notes and 16 or more
// notes with the lowest median cell note, if that is below C-4; a kick is a part of one or two
// notes whose sample, played at its note, swings between 10 and 100 ms at under 150 Hz (counted
// through a 5 % dead band, so a sampler's grit is not counted). A crash is a part of one or two
// notes, struck three times a bar or less on average, whose sample is noise (over 1,000 swings a
// second in its first 100 ms) lasting half a second or more.
struct Parts {
    int bass = 0;  // instrument; 0 for none
    std::vector<int> kicks;
    bool opens_without_bass_and_kick = false;  // neither strikes in the first two bars played
    bool ends_without_bass = false;  // the bass strikes nothing in the last four bars played
    double downbeat_crashes = 0;  // share of the bars played whose first row strikes a crash
};
Parts parts(const XmModule& module);

// How the bars of the song as it plays come back. A bar is its cells on every channel (note,
// instrument, volume, effect and parameter); bars with no note are left out.
struct BarRepeats {
    // Share of the bars of each channel (those with a note) whose notes and instruments (volumes
    // and effects aside, as a riff played softer or slid into is still the riff) are those of
    // the same channel in one of the 8 bars before: riffs, loops, a drum pattern.
    double near = 0;
    // Share of the bars, all channels together, that are no repeat of one of the 8 bars before
    // but a verbatim copy, cell for cell, of a bar 16 or more bars before them: a section pasted
    // back in.
    double far = 0;
};
BarRepeats bar_repeats(const XmModule& module);

// The tails of the hard hits: each part of one or two different notes struck 16 times or more
// (its sample played at its usual note) whose sound is a quarter or more below 3 kHz and a
// hundredth or more in 3-9 kHz (a snare, a clap, a tom; not a hat, all top, nor a kick, all
// bottom) is measured by the time its 3-9 kHz band takes to fall 20 dB below its peak (5 ms
// frames). Returns the longest such tail in seconds, 0 without such drums.
double longest_drum_tail_s(const XmModule& module);

// The tuning of each pitched sample (played by a part of five or more different notes): the
// pitch its wave repeats at (autocorrelation of 4096 frames from a fifth of the way in, or of its
// loop) when played at C-4, in cents from the nearest note of A440's scale (-50..50).
std::vector<double> sample_tunings(const XmModule& module);
// Their mean on the circle of 100 cents, and the length of that mean (1: every sample at one
// offset; 0: spread evenly round).
struct Tuning {
    double centre_cents = 0;
    double concentration = 0;
};
Tuning tuning_of(const std::vector<double>& cents);

// Rows of a bar: 16 (four beats of four rows) unless the song's patterns do not divide into
// them but do into bars of 12.
int rows_per_bar(const XmModule& module);

// The song's form as letters, one per order position: patterns are lettered by their first
// appearance, a pattern that is a near-copy of an earlier one (the same notes in 3/5 of the cells
// where either has a note) takes that one's letter, and runs of one letter count once. Songs with
// the same signature share a section template. (Past 26 sections every new one is Z.)
std::string form_signature(const XmModule& module);

// Figures of one song; per-100-notes figures count cells with a note (1-96) in the patterns as
// they are played in order.
struct SongMeasures {
    std::string title;
    std::string artist;  // the title's part before " - "
    // Living sounds
    double static_share = 0;  // median over the looped samples of loop_static_share; 0 without loops
    int looped_samples = 0;
    double high_tonal = 0;
    // Hooks
    double audio_repetition = 0;
    double order_reuse = 0;  // share of order positions whose pattern was already played
    LeadLine lead;
    // Written as music
    Harmony harmony;
    Parts parts;
    // Mix
    Balance balance;
    double body_db = -120;  // body_loudness_db
    // Drums and sampling
    double top_band_spread_db = 0;
    double onsets_on_grid = 0;
    double drum_tail_s = 0;  // longest_drum_tail_s
    double median_rate_hz = 0;  // of the samples, the frames a second they play at C-4
    std::vector<double> tunings;  // sample_tunings
    Tuning tuning;
    // Riffs and repeats
    BarRepeats repeats;
    // Speed and tempo the song starts at, and the length of its row in ms
    int speed = 6, bpm = 125;
    double row_ms = 0;
    // Form and length
    std::string form;
    double seconds = 0;
    int tempo_changes = 0;  // Fxx that changes the speed or the tempo in effect
    int pattern_breaks = 0;  // Dxx and Bxx in the played patterns
    int odd_length_patterns = 0;  // played patterns of other than 64 rows
    // Pattern data
    int notes = 0;
    double volume_column_share = 0;  // notes with anything in the volume column
    int volume_values = 0;  // distinct volume-column bytes on notes
    double panning_per_100 = 0;  // 8xx, Pxy, volume-column panning and pan slides
    double vibrato_per_100 = 0;  // 4xy, 6xy, volume-column vibrato speed and depth
    std::vector<int> vibrato_settings;  // distinct settings: 0x400 + xy, 0x600 + xy, volume-column byte
    double volume_slides_per_100 = 0;  // Axy, EAx, EBx, 5xy, 6xy, volume-column slides
    int sample_offsets = 0;  // 9xx
    int portamentos = 0;  // 1xx, 2xx, 3xx, 5xy, E1x, E2x, X1x, X2x, volume-column tone portamento
    int arpeggios = 0;  // 0xy with xy not 0
    // Samples
    int samples = 0;  // non-empty samples
    double samples_1024 = 0;  // share whose length is a multiple of 1024 frames
    double peaks_at_0977 = 0;  // share whose peak is 0.977 of full scale (to three places)
    double peak_spread_db = 0;  // interquartile range of the samples' peaks, dB
    double sixteen_bit_share = 0;
    int channels = 0;
    int sounding_instruments = 0;  // instruments played with a non-empty sample
    std::vector<std::string> sound_effects;  // names of sounding instruments that are literal effects
    std::vector<std::uint64_t> sample_hashes;  // of every non-empty sample's frames
};

// Measures one module; nullopt if it cannot be read or rendered.
std::optional<SongMeasures> measure_song(std::span<const std::uint8_t> module_bytes);
// The same with the module's rendering by render_once already made.
std::optional<SongMeasures> measure_song(std::span<const std::uint8_t> module_bytes, const Render& render);
// The measures of the module's data and samples alone, from a module already read: everything
// but seconds, high_tonal, audio_repetition and balance, which are left 0.
SongMeasures measure_data(const XmModule& module);

// True if an instrument name names a literal sound effect (fire, foghorn, train, rail, sleigh
// bells, crackle, wind, surf, waves, rain, thunder, birds, steam, a siren, a crossing bell...)
// rather than an instrument.
bool is_sound_effect_name(const std::string& name);

// Figures of the whole set.
struct SetMeasures {
    int most_songs_sharing_a_form = 0;
    int songs_changing_tempo = 0;
    int songs_with_breaks_or_odd_lengths = 0;
    int songs_with_volume_slides = 0;
    int songs_with_sound_effects = 0;
    int samples_shared_between_artists = 0;  // identical samples in both "vintu" and "dorrum" songs
    int most_songs_sharing_vibrato = 0;  // songs whose (non-empty) sets of vibrato settings are the same
    int songs_with_sample_offset = 0;
    int songs_with_portamento = 0;
    int songs_with_arpeggio = 0;
    bool even_channels = true;  // every song
    int songs_opening_without_bass_and_kick = 0;
    int songs_ending_without_bass = 0;
    int songs_outside_key = 0;  // that modulate or borrow a chord
    int songs_with_six_chords = 0;
    int distinct_speeds = 0;
    int lowest_speed = 0, highest_speed = 0;  // ticks per row
    int lowest_bpm = 0, highest_bpm = 0;
    double quietest_body_db = 0, loudest_body_db = 0;
    int songs_of_8bit_low_rate = 0;  // half their samples or more 8-bit, at a median rate of 17.5 kHz or less
};
SetMeasures measure_set(const std::vector<SongMeasures>& songs);

// Median of values, and their p-th percentile (0-100, linear between neighbours); 0 for none.
double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);

}  // namespace measures

#endif
