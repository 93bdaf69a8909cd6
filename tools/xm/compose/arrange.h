// The composer's workbench: a song written as sections of bars, every channel written into them
// note for note (tune(); written.h and arpeggios.h for drums, chords and effect columns), with
// echoes and doublings copied from them. build() plays them (panning, swells, swing, key changes, tempo), cuts each
// section into patterns of up to four bars, shares repeated ones, and plays the sections in the
// order list, as a tracker song does: a chorus written once comes back by its patterns.
#ifndef ZOQ_TOOLS_XM_ARRANGE_H
#define ZOQ_TOOLS_XM_ARRANGE_H

#include "tools/xm/songs.h"
#include "tools/xm/xm_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace songs {

inline constexpr int kRowsPerBeat = 4;
inline constexpr int kBarsPerPattern = 4;

struct Section {
    int first_bar = 0;
    int bars = 0;
};

// How a written-out tune is played (Arrangement::tune).
struct TuneStyle {
    int octave = 4;  // the octave of scale steps written without octave marks
    int bar = 0;  // the bar of the section the tune starts on
    int row = 0;  // rows after (or, negative, before) that bar line: -2 comes in an eighth early
    int slide = 0x0C;  // speed of the tone portamento of ~ slides (3xx)
    int tail_slide = -1;  // volume slide (A0x) fading notes of two beats or more; -1 the artist's habit, 0 none
    int accent_percent = 125;  // the volume of a note marked ! against the instrument's own
    int soft_percent = 66;  // and of a note marked ?
};

class Arrangement {
public:
    Arrangement(SongPlan plan, int channels);

    const SongPlan& plan() const { return plan_; }
    int rows_per_bar() const { return plan_.beats_per_bar * kRowsPerBeat; }
    int channels() const { return channels_; }
    int bars() const { return bars_; }

    // Scales the volumes given to add(): the song's own loudness, its body between -24 and -13
    // dBFS RMS (song_report prints it). Set it before the instruments are added.
    double gain = 1.0;

    // Adds an instrument with its sample volume (0..64, times gain); returns its cell number.
    // pitched: its notes follow the key, and its samples are tuned to the song's tuning plus
    // cents of their own, as each sample of a tracker song is tuned by ear on its own (finetune
    // and relative note); the offset a sample ends at lies within -30..+49 cents of A440.
    int add(xm::Instrument instrument, int volume, bool pitched, double cents = 0);
    int volume_of(int instrument) const;

    // Appends a section to the written song; chords names its harmony for the reader, one token per
    // bar of scale degrees 1..7, two for a bar split in halves (e.g. "1 6 45 1"), a degree maybe
    // preceded by b (a semitone lower) and followed by M, m, s or 7 ("1 3M7 6 b7"). The names are
    // checked (a token that names no chord throws) but play nothing: every note is written out.
    Section section(int bars, std::string_view chords);
    // The song loops back to the start of this section (its first place in the order list).
    void restart_at(const Section& section);
    // The section plays again here, by its patterns: a chorus comes back note for note.
    void again(const Section& section);
    // The order list: the sections as they are played, a section as often as it is listed. Without
    // one, the sections play as written, with again() where it was called.
    void order(std::vector<Section> sections);
    // The speed (ticks per row, 0 to keep it) and tempo (bpm, 0 to keep it) from a bar of a section
    // on: a half-time breakdown. Whatever plays after it starts at the song's own tempo again.
    void tempo(const Section& s, int bar, int speed, int bpm);
    // The tempo eases down beat by beat over the last bars of a section to to_bpm: a ritardando.
    void ritardando(const Section& s, int bars, int to_bpm);
    // Names for the spare instrument slots after the sounding ones: the artist's credits,
    // greetings and a short message, as a tracker's instrument list carries them.
    void credits(std::vector<std::string> lines);

    // The artist's habits with the effect column.
    //
    // Long notes of a tune fade on from their second beat with a volume slide of this speed (A0x, 0
    // for none).
    int tail_slide = 0;
    // Vibrato for the long notes of a channel's tunes (marked *): speed and depth (4xy). Unset
    // channels get a setting of their own from the song's title and the channel.
    void vibrato(int channel, int speed, int depth);

    // The key.
    int scale_semitones(int step) const;  // semitones from the tonic of a scale step (any integer)
    int note_for(int semitones_from_tonic, int octave) const;  // cell note: tonic of octave + semitones

    xm::Cell& cell(int row, int channel);

    // The mix and the playing, applied when the module is built.
    //
    // Where a channel sits (0 left .. 255 right), for the whole song or for one section; every
    // note struck there is panned so (the sample's own panning applies otherwise).
    void place(int channel, int panning);
    void place(const Section& s, int channel, int panning);
    // A channel's sound sways across the field between two positions, period beats there and
    // back: the instruments it plays get a panning envelope, so no note needs a panning command.
    void wander(int channel, int from, int to, int period);
    // Scales the volumes of the channels' notes from from_percent at the start of the section to
    // to_percent at its end: swells, fades, quiet passages.
    void shape(const Section& s, const std::vector<int>& channels, int from_percent, int to_percent);
    // Notes on the second eighth (every = 2) or second sixteenth (every = 1) of each pair come
    // ticks late: a swing or shuffle, the whole song through.
    void swing(int ticks, int every);
    // Plays the pitched notes of a section semitones higher (a key change).
    void modulate(const Section& s, int semitones);
    int row_of(const Section& s, int bar = 0) const { return (s.first_bar + bar) * rows_per_bar(); }

    // Parts.
    //
    // A tune written out note for note, played exactly as written: no note is moved to fit a chord
    // and nothing is varied by rule. Tokens, separated by spaces:
    //   <rows><pitch>[marks]  a note lasting rows rows. pitch is a note name with its octave
    //                         ("E5", "F#4", "Bb3"; C4 is the tracker's C-4, cell note 49) or, after a
    //                         colon, a step of the song's scale in style.octave: ":1" its tonic, ":5,"
    //                         the fifth an octave down, ":3'" the third an octave up, ":b7" / ":#4" a
    //                         step lowered or raised a semitone. A ~ before the pitch slides into the
    //                         note from the one sounding (tone portamento) instead of striking it.
    //                         Marks: ! accent, ? soft, vNN volume NN (0..64), * vibrato at its end.
    //   <rows>r               a rest: the note before is released.
    //   <rows>_               a tie: the note before sounds on for rows more.
    //   |                     a bar line: the notes before it must fill whole bars, or it throws.
    // e.g. "4E5 2D5 2C5 8r | 4:3 4:2 4~:1 4_". Throws std::invalid_argument for a token it cannot
    // read or a tune that runs past the end of the section. A section under modulate() plays the
    // tune shifted with every pitched part.
    void tune(const Section& s, int channel, int instrument, std::string_view notes, const TuneStyle& style = {});
    // The cell note of a note name ("C4" is 49).
    int note_named(std::string_view name) const;

    // Copies the notes of one channel onto another, delay rows later, at volume percent, placed
    // at panning for the section. The echo plays a copy of each instrument set to its own
    // volume and place, as a tracker artist copies the lead into a second slot for its echo.
    void echo(const Section& s, int from, int to, int delay, int volume_percent, int panning);
    // Doubles the notes of one channel on another with a second instrument, semitones apart, at
    // volume percent, placed at panning for the section (slides and vibrato follow the first).
    void doubled(const Section& s, int from, int to, int instrument, int semitones, int volume_percent, int panning);
    // Releases channels at the start of a section so nothing rings on from before or, after the
    // loop, from the end of the song.
    void release(const Section& s, const std::vector<int>& channels);
    // Fades a channel's notes down over the last bars of a section (a gentle volume slide on each
    // beat), leaving them quiet but sounding into whatever follows.
    void fade_out(const Section& s, const std::vector<int>& channels, int bars);
    // Starts the note at row silent and raises it to target over rows (volume column, fine steps).
    void fade_in(int row, int channel, int rows, int target);
    // A single note on a row, replacing what the cell held (a cymbal on a downbeat).
    void hit(int row, int channel, int instrument, int note = 49);
    // An effect on a row of a channel (kept if the cell already has one, unless force).
    void effect(int row, int channel, int effect, int param, bool force = false);

    // The module. A part struck at a place of its own gets its own copy of the instrument there
    // first, so its notes need no panning commands.
    xm::Module build();

private:
    SongPlan plan_;
    int channels_;
    // The cell note of the pitch at token[i] (a note name or a scale step in octave), i moved past it.
    int pitch_of(std::string_view token, std::size_t& i, int octave) const;
    int bars_ = 0;
    std::vector<int> default_pan_;  // per channel, -1 for the sample's own
    std::vector<std::vector<int>> bar_pan_;  // per bar and channel, -1 for the default
    struct Wander {
        int from = 0, to = 0, period = 0;
    };
    std::vector<Wander> wander_;  // per channel; period 0 for none
    std::vector<Section> sections_;  // as written
    std::vector<Section> order_;
    std::vector<Section> plays_;  // as written, with the sections played again
    struct TempoMark {
        int row = 0, speed = 0, bpm = 0;
    };
    std::vector<TempoMark> tempo_;
    std::vector<std::string> credits_;
    std::vector<int> vibrato_;  // per channel, 4xy parameter; 0 for the song's own
    struct Clone {
        int source = 0, number = 0;
        std::string role;
    };
    std::vector<Clone> clones_;
    // A copy of instrument for a part of its own (an echo, a doubling), first made at volume
    // (0..64); the same copy after that.
    int clone_of(int instrument, int volume, const std::string& role);
    int vibrato_param(int channel) const;
    void split_places();
    const Section& section_at(int bar) const;
    std::vector<float> level_;  // per cell
    std::vector<int> bar_shift_;  // semitones per bar
    int swing_ticks_ = 0, swing_every_ = 2;
    std::vector<xm::Cell> cells_;
    std::vector<xm::Instrument> instruments_;
    std::vector<int> volumes_;
    int restart_bar_ = 0;

    // Where each instrument is always struck (per instrument, -1 where it moves or is not placed):
    // that becomes its samples' own panning, and its notes need no panning command.
    std::vector<int> home_panning() const;
    // The cells as they are played: panning, dynamics, swing and key changes written in.
    std::vector<xm::Cell> performed(const std::vector<int>& home) const;
    // The tempo marks written into cells, with the song's own tempo again wherever a section
    // follows one that changed it.
    void mark_tempo(std::vector<xm::Cell>& cells, const std::vector<Section>& order) const;
};

// The plan and the module of a finished arrangement.
ComposedSong finish(Arrangement& a);

// Chord voices spread across the field: they sway width either side of the centre.
void spread(Arrangement& a, const std::vector<int>& channels, int width = 88);

// Stereo pictures for the whole song; place() afterwards moves single channels.
//
// The Amiga's: channels alternate left, right, right, left (0 and 3 left, 1 and 2 right, and so
// on in fours), width from the centre (128 is hard left and right). centred channels stay in the
// middle (a bass, a kick).
void amiga_stereo(Arrangement& a, int width = 128, const std::vector<int>& centred = {});
// A narrow picture: the channels spread evenly, in their order, within width either side of the
// centre; centred channels stay in the middle.
void narrow_stereo(Arrangement& a, int width = 32, const std::vector<int>& centred = {});

// A hit on the first row of every four bars, for looped beds (wind, fire) that play on by themselves.
inline const std::string kEveryFourBars = "x" + std::string(63, '.');

}  // namespace songs

#endif
