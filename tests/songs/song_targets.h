// What the set of thirteen songs aims for, in the figures of song_measures.h: the songs test
// asserts these and the report marks them. Medians are over the thirteen songs.
#ifndef ZOQ_TESTS_SONGS_SONG_TARGETS_H
#define ZOQ_TESTS_SONGS_SONG_TARGETS_H

namespace targets {

// Living sounds (medians).
inline constexpr double kMaxStaticShare = 0.95;
inline constexpr double kMaxHighTonal = 0.01;

// Hooks (medians). Order reuse and the lead's bars restated were met before by pasting whole
// sections back (far copies 0.22 at the median); the songs now loop their riffs inside patterns
// and vary what returns, and people's songs give 0.33 and 0.77 here. These floors keep the set
// from ceasing to repeat itself; they are below people's figures, which remain the aim.
inline constexpr double kMinAudioRepetition = 0.75;
inline constexpr double kMinOrderReuse = 0.15;
inline constexpr double kMaxLeadSpan = 14;
inline constexpr double kMinLeadRepeatedNotes = 0.15;
inline constexpr double kMinLeadRepeatedBars = 0.6;

// Mix (medians, dB relative to the whole).
inline constexpr double kMinBand4k = -18;
// Amiga-style songs of 8-bit samples at low rates have little up there; the set is still bright.
inline constexpr double kMinBand8k = -23;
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

// Channels: four for a song made as the Amiga made them, more for the others.
inline constexpr int kMinChannels = 4;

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

// Thirteen mixes: each song's body at a loudness of its own, within these bounds (dBFS RMS), and
// the set spread across them by at least this much (loudest body less the quietest), as the
// quietest and loudest songs by people heard beside ours lie 13 to 18 dB apart.
inline constexpr double kMinBodyDb = -25;
inline constexpr double kMaxBodyDb = -12;
inline constexpr double kMinBodySpreadDb = 8;

// Sampled drums that hit and end, and samples tuned by ear (medians, but for the caps on each
// song and the counts of songs). The top band falls quiet between hits: its level in 10 ms frames
// spreads over this many dB (people's songs 26-27 dB, ours were 10-15); a hard hit's 3-9 kHz
// tail falls 20 dB within a quarter second (theirs 0.2 s, ours were 0.6 s or more). By these
// measures people's songs give 35 dB and 0.14 s at the median.
inline constexpr double kMinTopBandSpreadDb = 20;
inline constexpr double kMaxDrumTailS = 0.25;
inline constexpr double kMaxDrumTailSEach = 0.35;
inline constexpr double kMinSubBassDb = -30;  // below 40 Hz, dB of the whole (people's -17.6)
// Each pitched sample tuned on its own: not all at one offset (1 would be one offset for all;
// people's songs measure 0.85 to 1, 0.97 at the median, ours were 0.98), the song's samples
// centred a little sharp of A440, as theirs are (0 to +28 cents, +21 at the median).
inline constexpr double kMaxTuningConcentration = 0.97;
inline constexpr double kMinTuningCentreCents = -5;
inline constexpr double kMaxTuningCentreCents = 45;
// Amiga-style banks: half the samples or more 8-bit, at a median rate (at C-4) of 17.5 kHz or less
// (16726 Hz, a little sharp).
inline constexpr int kMinSongsOf8BitLowRate = 4;

// Written note for note, every channel: the figures of the notes, forms and tempos themselves.
// Onsets on the row grid, within 12 ms of a row's start (by this measure people's songs give
// 0.43 at the median, ours gave 0.33: swing by ticks and slow attacks; now 0.39).
inline constexpr double kMinOnsetsOnGrid = 0.38;
// Chord changes per bar: vamps, pedal points, two or four bars on a chord. People's songs were
// heard at 0.6 and ours at 0.9; this measure, which reads a change wherever the notes sounding in
// a half bar change, gave 0.85 for ours then and gives 0.73 now.
inline constexpr double kMaxChordChangesPerBar = 0.75;
// A channel's bars that come back within 8 bars (riffs, loops; people's 0.67 at the median by
// this measure, ours 0.61), and whole bars copied verbatim from 16 or more bars back (sections
// pasted in; people's 0 at the median, ours 0.22).
inline constexpr double kMinNearRepeats = 0.5;
inline constexpr double kMaxFarCopies = 0.10;
// Speeds from 3 to 8 (at least four of them) and tempos from about 80 to 175 BPM.
inline constexpr int kMinDistinctSpeeds = 4;
inline constexpr int kMinSpeed = 3;
inline constexpr int kMaxSpeed = 8;
inline constexpr int kMinBpm = 75;
inline constexpr int kMaxBpm = 180;
inline constexpr int kMaxLowestBpm = 95;
inline constexpr int kMinHighestBpm = 150;

}  // namespace targets

#endif
