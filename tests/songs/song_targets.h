// What the set of thirteen songs aims for, in the figures of song_measures.h: the songs test
// asserts these and the report marks them. Medians are over the thirteen songs.
#ifndef ZOQ_TESTS_SONGS_SONG_TARGETS_H
#define ZOQ_TESTS_SONGS_SONG_TARGETS_H

namespace targets {

// Living sounds (medians).
inline constexpr double kMaxStaticShare = 0.95;
inline constexpr double kMaxHighTonal = 0.01;

// Hooks (medians).
inline constexpr double kMinAudioRepetition = 0.75;
inline constexpr double kMinOrderReuse = 0.25;
inline constexpr double kMaxLeadSpan = 14;
inline constexpr double kMinLeadRepeatedNotes = 0.15;
inline constexpr double kMinLeadRepeatedBars = 0.7;

// Mix (medians, dB relative to the whole).
inline constexpr double kMinBand4k = -18;
inline constexpr double kMinBand8k = -20;
inline constexpr double kMaxBand63 = -5.5;
inline constexpr double kMinCrest = 16;

// Forms and length.
inline constexpr int kMaxSongsSharingAForm = 4;
inline constexpr double kMinMedianSeconds = 170;
inline constexpr double kMinSeconds = 100;
inline constexpr double kMaxSeconds = 330;
inline constexpr int kMinSongsChangingTempo = 3;
inline constexpr int kMinSongsWithBreaksOrOddLengths = 3;

// A tracker artist's habits (medians, but for the counts of songs).
inline constexpr double kMaxVolumeColumnShare = 0.40;
inline constexpr int kMinSongsWithVolumeSlides = 8;
inline constexpr double kMaxPanningPer100 = 5;  // mean, as the review counted it
inline constexpr double kMaxVibratoPer100 = 6;  // mean
inline constexpr int kMaxSongsSharingVibrato = 4;  // settings that differ by song
inline constexpr int kMinSongsWithEach = 1;  // sample offset, portamento, arpeggio: where the style wants them

// Two artists.
inline constexpr int kMaxSharedSamples = 3;
inline constexpr double kMaxSamples1024 = 0.20;
inline constexpr double kMaxPeaksAt0977 = 0.10;
inline constexpr double kMinPeakSpreadDb = 2;

// A fuller palette.
inline constexpr double kMinSoundingInstruments = 11;
inline constexpr int kMaxSongsWithSoundEffects = 6;  // gone from at least half of the thirteen

// Written as music: a tune you could sing, harmony that goes somewhere, a form and a kit of each
// song's own (medians, but for the counts and the caps on each song).
inline constexpr double kMaxLeadLeaps = 0.30;  // steps wider than 4 semitones
inline constexpr double kMaxLeadLeapsEach = 0.40;
inline constexpr double kMaxLeadOctaveJumps = 0.08;  // below
inline constexpr double kMaxLeadOctaveJumpsEach = 0.12;
inline constexpr double kMaxLeadRange = 19;  // about an octave and a half
inline constexpr double kMaxLeadRangeEach = 24;
inline constexpr int kMinProgressionsEach = 2;  // sections with chord progressions of their own
inline constexpr int kMinChords = 6;
inline constexpr int kMinSongsWithSixChords = 9;
inline constexpr int kMinSongsOutsideKey = 5;  // that modulate or borrow chords
inline constexpr int kMaxSongsSharingASectionPlan = 1;
inline constexpr int kMaxSongsOpeningWithoutBassAndKick = 4;
inline constexpr int kMaxSongsEndingWithoutBass = 4;
inline constexpr double kMaxDownbeatCrashesEach = 0.3;  // share of bars opening on a crash

}  // namespace targets

#endif
