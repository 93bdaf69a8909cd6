// The song laid out in sections of bars: instruments, harmony, cells, and the module built from them.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"
#include "tools/xm/synth/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace songs {

using namespace notation;

// Each per-channel table starts at its unset value: panning -1 for no place of its own, vibrato 0
// for the song's own setting. A negative channel count gives empty tables instead of wrapping
// round to a huge size.
Arrangement::Arrangement(SongPlan plan, int channels)
    : plan_(std::move(plan)), channels_(channels), default_pan_(static_cast<std::size_t>(std::max(channels, 0)), -1),
      wander_(static_cast<std::size_t>(std::max(channels, 0))),
      vibrato_(static_cast<std::size_t>(std::max(channels, 0)), 0) {
    name_from_table(plan_);
}

namespace {

// The older generators store every sample at one peak (0.977 of full scale). An unpitched sample
// stored that way is scaled down to a peak of its own, and its volume raised to match, so it sounds as loud as
// before: the module's samples then peak at varied levels, as samples from many sources do.
int store_at_own_peak(xm::Instrument& instrument, int volume, bool pitched) {
    // From 51 up there is no headroom left: an accent a quarter louder than 51 is already 63.75 of
    // 64.
    if (pitched || volume <= 0 || volume >= 51) return volume;
    int peak = 0;
    for (const xm::Sample& s : instrument.samples)
        for (std::int16_t f : s.frames) peak = std::max(peak, std::abs(static_cast<int>(f)));
    // 0.977 of full scale is 32013. A sample that peaks more than 160 away from it was not stored
    // at the common peak and keeps its level.
    if (std::abs(peak - 32013) > 160) return volume;
    // An FNV-1a hash of the name picks one of nine raises, so an instrument gets the same level on
    // each run. With volume 40 and h % 9 = 3 the factor is 1.20: the volume becomes 48 and the
    // frames shrink by 40/48, from a peak of 32013 to about 26678.
    std::uint32_t h = 2166136261u;
    for (char c : instrument.name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Raise the volume by 8 % to 40 %, leaving room for accents a quarter louder within 64.
    const int raised = std::min(51, static_cast<int>(std::lround(volume * (1.08 + 0.04 * static_cast<double>(h % 9)))));
    // A small volume can round back to itself (5 * 1.08 gives 5). Leaving here keeps the frames
    // untouched, since no louder volume would make up for scaling them.
    if (raised <= volume) return volume;
    const double scale = static_cast<double>(volume) / raised;
    for (xm::Sample& s : instrument.samples)
        for (std::int16_t& f : s.frames) f = static_cast<std::int16_t>(std::lround(f * scale));
    return raised;
}

// Tunes every sample of an instrument by cents, through its finetune and relative note.
void retune(xm::Instrument& instrument, double cents) {
    // A semitone is 100 cents or 128 finetune steps, so -20 cents become -26 steps.
    const int steps = static_cast<int>(std::lround(cents * 128 / 100));
    if (!steps) return;
    for (xm::Sample& s : instrument.samples) {
        // Relative note and finetune are joined into one count of 1/128 semitones, then split
        // again. Adding 64 before the floor division picks the nearest semitone and keeps the
        // finetune within -64..63: finetune 50 plus 63 steps is 113, which becomes one semitone up
        // and finetune -15.
        const int total = s.relative_note * 128 + s.finetune + steps;
        const int relative = floor_div(total + 64, 128);
        s.relative_note = static_cast<std::int8_t>(std::clamp(relative, -96, 95));
        s.finetune = static_cast<std::int8_t>(std::clamp(total - relative * 128, -128, 127));
    }
}

}  // namespace

// The order matters: gain and clamping settle the volume first, then store_at_own_peak() trades
// sample level against it, and the result goes both into the samples and into volumes_, which runs
// parallel to instruments_.
int Arrangement::add(xm::Instrument instrument, int volume, bool pitched, double cents) {
    if (pitched) {
        const double offset = plan_.tuning_cents + cents;
        // The limit applies to the song's tuning and the instrument's cents together: with a song
        // tuning of 10, cents of 40 already throws. Nothing has been stored by then.
        if (offset < -30 || offset > 49) throw std::invalid_argument("a sample's tuning lies within -30..+49 cents of A440");
        retune(instrument, offset);
    }
    volume = std::clamp(static_cast<int>(std::lround(volume * gain)), 0, 64);
    volume = store_at_own_peak(instrument, volume, pitched);
    for (xm::Sample& s : instrument.samples) s.volume = static_cast<std::uint8_t>(volume);
    instruments_.push_back(std::move(instrument));
    volumes_.push_back(volume);
    // Taken after the push, so numbers start at 1; a 0 in a cell means no instrument.
    const int number = static_cast<int>(instruments_.size());
    if (pitched) plan_.pitched_instruments.push_back(number);
    return number;
}

int Arrangement::volume_of(int instrument) const { return volumes_.at(instrument - 1); }

namespace {

// Checks one chord name of a token, [b]digit[M|m|s][7], and moves past it.
void check_chord(std::string_view& text) {
    // The suffix loop takes M, m, s and 7 in any order and number, so "45" leaves "5" for a second
    // call, but "17" is one chord with a seventh, not 1 followed by 7. A flat seventh degree after
    // 1 is written "1b7".
    std::size_t i = 0;
    if (i < text.size() && text[i] == 'b') ++i;
    if (i >= text.size() || text[i] < '1' || text[i] > '7') throw std::invalid_argument("chord degree");
    ++i;
    while (i < text.size() && (text[i] == 'M' || text[i] == 'm' || text[i] == 's' || text[i] == '7')) ++i;
    text.remove_prefix(i);
}

}  // namespace

Section Arrangement::section(int bars, std::string_view chords) {
    const std::vector<std::string_view> tokens = tokens_of(chords);
    if (tokens.empty() || bars <= 0) throw std::invalid_argument("section needs bars and chords");
    // The first bar is read before the loop raises bars_; this-> is needed because the parameter
    // bars hides the method.
    Section s{this->bars(), bars};
    for (int b = 0; b < bars; ++b) {
        // The chord tokens repeat when there are fewer than bars: four tokens over eight bars are
        // read twice. Tokens beyond the last bar are not checked.
        std::string_view t = tokens[b % tokens.size()];
        check_chord(t);
        if (!t.empty()) check_chord(t);
        if (!t.empty()) throw std::invalid_argument("chord token holds more than two chords");
        ++bars_;
        bar_pan_.emplace_back(static_cast<std::size_t>(channels_), -1);
        bar_shift_.push_back(0);
    }
    // Cells lie row by row, channels side by side, so growing the grid appends rows and leaves
    // earlier cells at their index. The growth may move the storage, so a reference from cell()
    // must not be kept across this call. A new cell's level is 1, its volume unscaled.
    cells_.resize(static_cast<std::size_t>(this->bars()) * rows_per_bar() * channels_);
    level_.resize(cells_.size(), 1.0f);
    sections_.push_back(s);
    plays_.push_back(s);
    return s;
}

void Arrangement::again(const Section& s) {
    if (std::find_if(sections_.begin(), sections_.end(), [&](const Section& w) { return w.first_bar == s.first_bar; }) ==
        sections_.end())
        throw std::invalid_argument("only a written section plays again");
    plays_.push_back(s);
}

void Arrangement::order(std::vector<Section> sections) {
    for (const Section& s : sections)
        if (std::find_if(sections_.begin(), sections_.end(), [&](const Section& w) {
                return w.first_bar == s.first_bar && w.bars == s.bars;
            }) == sections_.end())
            throw std::invalid_argument("the order list names a section that was never written");
    // A list that isn't empty replaces plays_ in build(), so calls of again() then have no effect
    // on the song.
    order_ = std::move(sections);
}

void Arrangement::tempo(const Section& s, int bar, int speed, int bpm) {
    // Speed and tempo share one effect, Fxx, where values below 32 set the speed and the rest the
    // tempo; the clamps keep each on its own side. A bpm of 0 skips the clamp so it can still mean
    // no change.
    tempo_.push_back({row_of(s, bar), std::clamp(speed, 0, 31), bpm ? std::clamp(bpm, 32, 255) : 0});
}

void Arrangement::ritardando(const Section& s, int bars, int to_bpm) {
    const int first = row_of(s, s.bars - bars), rows = bars * rows_per_bar();
    // The first beat keeps the old tempo and the last one reaches to_bpm. One bar of four beats
    // from 120 to 90 gives 110, 100 and 90 on beats two to four. A span of a single beat sets no
    // marks and never divides by zero.
    for (int r = kRowsPerBeat; r < rows; r += kRowsPerBeat) {
        const double along = static_cast<double>(r) / (rows - kRowsPerBeat);
        tempo_.push_back({first + r, 0, static_cast<int>(std::lround(plan_.bpm + (to_bpm - plan_.bpm) * along))});
    }
}

void Arrangement::credits(std::vector<std::string> lines) { credits_ = std::move(lines); }

void Arrangement::vibrato(int channel, int speed, int depth) {
    // Speed goes in the high four bits and depth in the low: 6 and 3 give 0x63. Both are at least
    // 1, so a stored setting can't be mistaken for the 0 of an unset channel.
    vibrato_.at(channel) = std::clamp(speed, 1, 15) << 4 | std::clamp(depth, 1, 15);
}

int Arrangement::vibrato_param(int channel) const {
    if (vibrato_.at(channel)) return vibrato_[channel];
    // A setting of the song's own per part: speed 3..7, depth 2..4.
    unsigned h = 2166136261u;
    // Hashing the title and then the channel gives the same setting on each build; changing the
    // title may change the vibrato of channels left unset.
    for (char c : plan_.title) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h = (h ^ static_cast<unsigned>(channel)) * 16777619u;
    return static_cast<int>(3 + h % 5) << 4 | static_cast<int>(2 + (h >> 8) % 3);
}

int Arrangement::clone_of(int instrument, int volume, const std::string& role) {
    // The source and the role identify a copy. When one exists, the volume asked for now is
    // ignored and the copy keeps that of its first call.
    for (const Clone& c : clones_)
        if (c.source == instrument && c.role == role) return c.number;
    xm::Instrument copy = instruments_.at(instrument - 1);
    // XM instrument names hold 22 characters, so a long name may lose part or all of the role.
    copy.name = (copy.name + " " + role).substr(0, 22);
    volume = std::clamp(volume, 1, 64);
    for (xm::Sample& smp : copy.samples) smp.volume = static_cast<std::uint8_t>(volume);
    instruments_.push_back(std::move(copy));
    volumes_.push_back(volume);
    const int number = static_cast<int>(instruments_.size());
    auto& pitched = plan_.pitched_instruments;
    // A copy of a pitched instrument is listed as pitched too, just as add() lists its own.
    if (std::find(pitched.begin(), pitched.end(), instrument) != pitched.end()) pitched.push_back(number);
    clones_.push_back({instrument, number, role});
    return number;
}

const Section& Arrangement::section_at(int bar) const {
    for (const Section& s : sections_)
        if (bar >= s.first_bar && bar < s.first_bar + s.bars) return s;
    throw std::out_of_range("no section at bar");
}

void Arrangement::restart_at(const Section& s) { restart_bar_ = s.first_bar; }

int Arrangement::scale_semitones(int step) const {
    // Floor division keeps steps below the tonic in order: step -1 is the seventh degree an octave
    // down, 11 - 12 = -1 in major. Step 9 is the third an octave up, 4 + 12 = 16.
    const std::array<int, 7> scale = scale_of(plan_.mode);
    return scale[floor_mod(step, 7)] + 12 * floor_div(step, 7);
}

int Arrangement::note_for(int semitones, int octave) const {
    // Cell notes run from 1 to 96, with C4 at 1 + 48 = 49. A note outside is folded back by whole
    // octaves, so 101 becomes 89: the pitch name stays, the octave doesn't.
    int note = 1 + 12 * octave + plan_.tonic + semitones;
    while (note > 96) note -= 12;
    while (note < 1) note += 12;
    return note;
}

xm::Cell& Arrangement::cell(int row, int channel) {
    // The bounds check covers the grid as a whole, so channel must itself lie within 0..channels_
    // - 1 to name a cell of this row.
    return cells_.at(static_cast<std::size_t>(row) * channels_ + channel);
}

void Arrangement::hit(int row, int channel, int instrument, int note) {
    cell(row, channel) = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(instrument), 0, 0, 0};
}

void Arrangement::effect(int row, int channel, int effect, int param, bool force) {
    xm::Cell& c = cell(row, channel);
    // The parameter is checked as well because arpeggio is effect number 0: such a cell is in use
    // though its effect field is 0.
    if (!force && (c.effect || c.param)) return;
    c.effect = static_cast<std::uint8_t>(effect);
    c.param = static_cast<std::uint8_t>(param);
}

void Arrangement::mark_tempo(std::vector<xm::Cell>& cells, const std::vector<Section>& order) const {
    // The work goes on in a copy: tempo_ keeps just the marks the song asked for, which changes()
    // relies on, while marked_at() also sees the resets added below and so adds none twice.
    std::vector<TempoMark> marks = tempo_;
    auto changes = [&](const Section& s) {
        return std::any_of(tempo_.begin(), tempo_.end(), [&](const TempoMark& t) {
            return t.row >= row_of(s) && t.row < row_of(s, s.bars);
        });
    };
    auto marked_at = [&](int row) {
        return std::any_of(marks.begin(), marks.end(), [&](const TempoMark& t) { return t.row == row; });
    };
    const auto restart = std::find_if(order.begin(), order.end(), [&](const Section& s) { return s.first_bar == restart_bar_; });
    // A tempo change lasts until the next one, so the section played after a changed one gets the
    // song's speed and bpm on its first row, unless a mark stands there already. The reset sits in
    // the written section and so sounds each time it plays.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (changes(order[i - 1]) && !marked_at(row_of(order[i]))) marks.push_back({row_of(order[i]), plan_.speed, plan_.bpm});
    // The loop back is one more such step, from the last section played to the restart section.
    if (restart != order.end() && changes(order.back()) && !marked_at(row_of(*restart)))
        marks.push_back({row_of(*restart), plan_.speed, plan_.bpm});
    for (const TempoMark& t : marks) {
        // Into free effect columns, the last channels first; a swing delay gives way if it must.
        std::vector<std::pair<int, int>> wanted;
        if (t.speed) wanted.emplace_back(xm::fx::kSetSpeedOrBpm, t.speed);
        if (t.bpm) wanted.emplace_back(xm::fx::kSetSpeedOrBpm, t.bpm);
        // Speed and tempo each need a column of their own. With all columns free, speed 3 and bpm
        // 125 put F03 on the last channel and F7D on the one before it.
        for (const auto& [fx, param] : wanted) {
            xm::Cell* slot = nullptr;
            for (int pass = 0; pass < 2 && !slot; ++pass)
                for (int ch = channels_ - 1; ch >= 0 && !slot; --ch) {
                    xm::Cell& c = cells[static_cast<std::size_t>(t.row) * channels_ + ch];
                    const bool free = !c.effect && !c.param;
                    // EDx, the note delay, is what a swung note carries. The first pass looks for
                    // an empty column on all channels before the second lets a delay be
                    // overwritten.
                    const bool yields = c.effect == xm::fx::kExtended && (c.param & 0xF0) == 0xD0;
                    if (pass == 0 ? free : (free || yields)) slot = &c;
                }
            // With no column free or yielding, the last channel loses its effect so that the tempo
            // change still happens.
            if (!slot) slot = &cells[static_cast<std::size_t>(t.row) * channels_ + channels_ - 1];
            slot->effect = static_cast<std::uint8_t>(fx);
            slot->param = static_cast<std::uint8_t>(param);
        }
    }
}

void Arrangement::split_places() {
    const std::vector<int> home = home_panning();
    std::map<std::pair<int, int>, int> notes;  // (instrument, place) to notes struck there
    const int per_bar = rows_per_bar();
    auto place_of = [&](int row, int ch) {
        const int bar = row / per_bar;
        // A swaying channel counts as having no place, then the bar's own panning goes before the
        // channel's default.
        return wander_[ch].period ? -1 : bar_pan_[bar][ch] >= 0 ? bar_pan_[bar][ch] : default_pan_[ch];
    };
    for (int row = 0; row < bars() * per_bar; ++row)
        for (int ch = 0; ch < channels_; ++ch) {
            const xm::Cell& c = cells_[static_cast<std::size_t>(row) * channels_ + ch];
            // Only real notes count; 97, the key-off, is left out.
            if (c.note >= 1 && c.note <= 96 && c.instrument) ++notes[{c.instrument, place_of(row, ch)}];
        }
    std::map<std::pair<int, int>, int> copy;
    for (const auto& [key, n] : notes) {
        const auto [instrument, pan] = key;
        const int h = home[instrument - 1];
        // A copy is made for a part more than 24 away from the instrument's home with at least 16
        // notes. With home at 128, forty notes at 200 get an "R" copy, while a part at 150 stays
        // on the original. Two places on the same side share one copy, as clone_of() goes by role.
        if (pan < 0 || h < 0 || std::abs(pan - h) <= 24 || n < 16) continue;
        copy[key] = clone_of(instrument, volume_of(instrument), pan < h ? "L" : "R");
    }
    if (copy.empty()) return;
    for (int row = 0; row < bars() * per_bar; ++row)
        for (int ch = 0; ch < channels_; ++ch) {
            xm::Cell& c = cells_[static_cast<std::size_t>(row) * channels_ + ch];
            if (!c.instrument) continue;
            // Uses the same key as the count above, so the cells of a part move to its copy
            // together.
            if (auto it = copy.find({c.instrument, place_of(row, ch)}); it != copy.end())
                c.instrument = static_cast<std::uint8_t>(it->second);
        }
}

xm::Module Arrangement::build() {
    // Has to come first: it adds instruments and renumbers cells, and both the instrument list and
    // the home panning taken below must include the copies.
    split_places();
    const std::vector<Section> order = order_.empty() ? plays_ : order_;
    if (order.empty()) throw std::logic_error("a song needs a section");
    xm::Module m;
    m.name = module_name(plan_.title);
    m.channels = channels_;
    m.speed = static_cast<std::uint16_t>(plan_.speed);
    m.bpm = static_cast<std::uint16_t>(plan_.bpm);
    m.instruments = instruments_;
    const std::vector<int> home = home_panning();
    for (std::size_t i = 0; i < home.size(); ++i)
        if (home[i] >= 0)
            for (xm::Sample& s : m.instruments[i].samples) s.panning = static_cast<std::uint8_t>(home[i]);
    // Instruments played on a swaying channel carry the sway in their panning envelope.
    for (int ch = 0; ch < channels_; ++ch) {
        const Wander& w = wander_[ch];
        if (!w.period) continue;
        for (int row = 0; row < bars() * rows_per_bar(); ++row) {
            const xm::Cell& c = cells_[static_cast<std::size_t>(row) * channels_ + ch];
            if (!c.instrument || c.instrument > m.instruments.size()) continue;
            xm::Instrument& ins = m.instruments[c.instrument - 1];
            // The first swaying channel to use an instrument sets its envelope. This also passes
            // over the instrument's later cells, and leaves an envelope it came with alone.
            if (ins.panning_envelope.enabled) continue;
            // The envelope swings up to 32 either side of its middle, scaled by 4 around a centred
            // sample. From 64 to 192 gives a depth of 16 around panning 128, which is 64 either
            // way.
            const int depth = std::clamp(std::abs(w.to - w.from) / 8, 1, 32);
            // The period is turned from beats into ticks: 8 beats at speed 6 are 8 * 4 * 6 = 192.
            ins.panning_envelope = synth::sway(w.period * kRowsPerBeat * plan_.speed, depth);
            for (xm::Sample& s : ins.samples) s.panning = static_cast<std::uint8_t>((w.from + w.to) / 2);
        }
    }
    // The credits go after the sounding instruments, so the numbers in the cells stay valid.
    for (const std::string& line : credits_) {
        xm::Instrument spare;
        spare.name = line.substr(0, 22);
        m.instruments.push_back(std::move(spare));
    }
    std::vector<xm::Cell> cells = performed(home);
    // Runs on the performed cells, where it can see which effect columns the playing has already
    // filled.
    mark_tempo(cells, order);
    // Each written section becomes patterns of up to four bars; identical ones are kept once.
    std::vector<std::vector<std::uint8_t>> patterns_of(sections_.size());
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        const Section& s = sections_[k];
        // Ten bars make patterns of 4, 4 and 2 bars; a pattern never crosses into the next
        // section, so each section can be ordered by itself.
        for (int bar = 0; bar < s.bars; bar += kBarsPerPattern) {
            const int rows = std::min(kBarsPerPattern, s.bars - bar) * rows_per_bar();
            xm::Pattern p(rows, channels_);
            const auto start = cells.begin() + static_cast<std::ptrdiff_t>(row_of(s, bar)) * channels_;
            std::copy(start, start + static_cast<std::ptrdiff_t>(rows) * channels_, p.cells.begin());
            auto same = std::find_if(m.patterns.begin(), m.patterns.end(),
                                     [&](const xm::Pattern& q) { return q.rows == p.rows && q.cells == p.cells; });
            if (same == m.patterns.end()) {
                // The index is read before the push, while the size still equals the new pattern's
                // number.
                patterns_of[k].push_back(static_cast<std::uint8_t>(m.patterns.size()));
                m.patterns.push_back(std::move(p));
            } else {
                patterns_of[k].push_back(static_cast<std::uint8_t>(same - m.patterns.begin()));
            }
        }
    }
    bool restarted = false;
    for (const Section& s : order) {
        const auto k = static_cast<std::size_t>(std::find_if(sections_.begin(), sections_.end(), [&](const Section& w) {
                                                    return w.first_bar == s.first_bar;
                                                }) - sections_.begin());
        // Only the first time the restart section plays counts. The position is in patterns, not
        // sections: after two sections of eight bars it is 4.
        if (!restarted && s.first_bar == restart_bar_) {
            m.restart_position = static_cast<std::uint16_t>(m.orders.size());
            restarted = true;
        }
        m.orders.insert(m.orders.end(), patterns_of[k].begin(), patterns_of[k].end());
    }
    // restart_bar_ starts at 0, the first section written, so an order list that leaves that
    // section out needs a call of restart_at().
    if (!restarted) throw std::logic_error("the song loops back to a section it never plays");
    return m;
}

ComposedSong finish(Arrangement& a) {
    // Built before the plan is read: build() may add copies to the plan's pitched instruments, and
    // the returned plan has to list them.
    xm::Module m = a.build();
    return {a.plan(), std::move(m)};
}

}  // namespace songs
