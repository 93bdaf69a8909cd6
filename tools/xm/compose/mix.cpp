// The mix and the playing: echoes and doublings, fades, places in the field, dynamics and swing.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace songs {

using namespace notation;

// Copies written parts into further channels, records how passages should sound, and turns both
// into the cells to be played. Echoes, doublings, fades and releases edit the cells directly,
// while placing, wandering, shaping, swing and modulation fill side tables and leave the cells as
// written. home_panning derives one position per instrument from the cells and the panning tables,
// and performed applies the tables to a copy of the cells. Run home_panning after the last copying
// or placing call, because performed indexes its result by instrument number and compares it with
// those same tables.
void Arrangement::echo(const Section& s, int from, int to, int delay, int volume_percent, int panning) {
    const int first = row_of(s), end = first + s.bars * rows_per_bar();
    place(s, to, panning);
    // Stopping once row + delay reaches the end keeps the echo from spilling into the next
    // section. Where the source is empty, the target cell keeps what it already held.
    for (int row = first; row + delay < end; ++row) {
        const xm::Cell src = cell(row, from);
        xm::Cell& dst = cell(row + delay, to);
        if (src.note) {
            dst.note = src.note;
            dst.instrument = src.instrument;
            // Key-offs and notes slid into carry no instrument, so they are copied without a
            // volume of their own.
            if (src.instrument) {
                const int wanted = volume_of(src.instrument) * volume_percent / 100;
                const int copy = clone_of(src.instrument, wanted, "echo");
                dst.instrument = static_cast<std::uint8_t>(copy);
                const bool marked = src.volume >= 0x10 && src.volume <= 0x50;
                // With an instrument volume of 48 at 50 percent, an unmarked note echoes at 24,
                // while one marked 32 (0x30) echoes at 16 and needs its own volume byte.
                const int level = marked ? (src.volume - 0x10) * volume_percent / 100 : wanted;
                if (level != volume_of(copy)) dst.volume = volume_byte(level);
            }
        }
        if (src.effect == xm::fx::kTonePorta || src.effect == xm::fx::kVibrato || src.effect == xm::fx::kPortaUp ||
            src.effect == xm::fx::kPortaDown || src.effect == xm::fx::kVolumeSlide) {
            dst.effect = src.effect;
            dst.param = src.param;
        }
    }
}

void Arrangement::doubled(const Section& s, int from, int to, int instrument, int semitones, int volume_percent,
                          int panning) {
    const int first = row_of(s), end = first + s.bars * rows_per_bar();
    place(s, to, panning);
    const int copy = clone_of(instrument, volume_of(instrument) * volume_percent / 100, "2");
    for (int row = first; row < end; ++row) {
        const xm::Cell src = cell(row, from);
        xm::Cell& dst = cell(row, to);
        // Unlike an echo, a doubling owns its channel for the whole section: every row is wiped,
        // even where the source is empty.
        dst = {};
        if (src.note == xm::kKeyOff) dst.note = xm::kKeyOff;
        if (src.note >= 1 && src.note <= 96) {
            dst.note = static_cast<std::uint8_t>(std::clamp(src.note + semitones, 1, 96));
            // A note slid into has no instrument number, and neither does its double, so the
            // double is slid into as well instead of being struck again.
            if (src.instrument) {
                dst.instrument = static_cast<std::uint8_t>(copy);
                // A marked volume is scaled by the ratio of the two instruments' volumes: a mark
                // of 30 on an instrument of 40 becomes 15 on a copy of 20. The max avoids dividing
                // by zero for a silent source.
                if (src.volume >= 0x10 && src.volume <= 0x50)
                    dst.volume = volume_byte((src.volume - 0x10) * volume_of(copy) / std::max(1, volume_of(src.instrument)));
            }
        }
        if (src.effect == xm::fx::kTonePorta || src.effect == xm::fx::kVibrato || src.effect == xm::fx::kVolumeSlide) {
            dst.effect = src.effect;
            dst.param = src.param;
        }
    }
}

// The faded bars are counted back from the section's end and are not clipped to it, so bars should
// not exceed s.bars.
void Arrangement::fade_out(const Section& s, const std::vector<int>& channels, int bars) {
    const int end = row_of(s, s.bars), rows = bars * rows_per_bar();
    // A gentle slide on every beat: the parts thin out towards the loop, but never to silence.
    for (int row = end - rows; row < end; row += kRowsPerBeat)
        for (int ch : channels) effect(row, ch, xm::fx::kVolumeSlide, 1);
}

// Starts from volume 0 and climbs by fine slides of one, spaced evenly: 64 rows to a target of 16
// give a step every 4 rows. Rows with something in the volume column are skipped and not counted.
// The starting row takes no step, so that example makes 15 of them.
void Arrangement::fade_in(int row, int channel, int rows, int target) {
    cell(row, channel).volume = volume_byte(0);
    if (target <= 0) return;
    const int every = std::max(1, rows / target);
    for (int k = 1, level = 0; k < rows && level < target; ++k) {
        if (k % every) continue;
        xm::Cell& c = cell(row + k, channel);
        if (!c.volume) {
            c.volume = xm::vol::kFineUp + 1;
            ++level;
        }
    }
}

// Ends notes still ringing from the section before; a channel that already has a note on the first
// row needs no key-off.
void Arrangement::release(const Section& s, const std::vector<int>& channels) {
    for (int ch : channels) {
        xm::Cell& c = cell(row_of(s), ch);
        if (!c.note) c.note = xm::kKeyOff;
    }
}

void Arrangement::place(int channel, int panning) { default_pan_.at(channel) = std::clamp(panning, 0, 255); }

// Bar positions override the channel's default; a negative entry in the table means that none was
// set.
void Arrangement::place(const Section& s, int channel, int panning) {
    for (int b = s.first_bar; b < s.first_bar + s.bars; ++b) bar_pan_.at(b).at(channel) = std::clamp(panning, 0, 255);
}

void Arrangement::wander(int channel, int from, int to, int period) {
    // A nonzero period is what marks a channel as wandering, so the lower limit of 2 also keeps a
    // period of 0 from switching it off.
    wander_.at(channel) = {std::clamp(from, 0, 255), std::clamp(to, 0, 255), std::max(period, 2)};
}

// Scales the level table row by row along a straight line, so overlapping shapes multiply. From 50
// to 100 percent over 32 rows, row 16 gets 75; to_percent itself is approached but not reached,
// since r stays below rows.
void Arrangement::shape(const Section& s, const std::vector<int>& channels, int from_percent, int to_percent) {
    const int first = row_of(s), rows = s.bars * rows_per_bar();
    for (int r = 0; r < rows; ++r) {
        const double percent = from_percent + (to_percent - from_percent) * static_cast<double>(r) / rows;
        for (int ch : channels) level_.at(static_cast<std::size_t>(first + r) * channels_ + ch) *= static_cast<float>(percent / 100);
    }
}

void Arrangement::swing(int ticks, int every) {
    // A note delayed by as many ticks as the row has would not sound at all, hence the limit of
    // speed - 1.
    swing_ticks_ = std::clamp(ticks, 0, plan_.speed - 1);
    swing_every_ = std::max(every, 1);
}

// Sets the shift for each bar, replacing an earlier one. The cells keep their written pitch until
// performed transposes them.
void Arrangement::modulate(const Section& s, int semitones) {
    for (int b = s.first_bar; b < s.first_bar + s.bars; ++b) bar_shift_.at(b) = semitones;
}

std::vector<int> Arrangement::home_panning() const {
    // Each instrument's home is where most of its notes are struck; notes struck elsewhere say so
    // with a panning command.
    std::vector<std::map<int, int>> counts(instruments_.size());
    const int per_bar = rows_per_bar();
    for (int row = 0; row < bars() * per_bar; ++row) {
        for (int ch = 0; ch < channels_; ++ch) {
            const xm::Cell& c = cells_[static_cast<std::size_t>(row) * channels_ + ch];
            if (c.note < 1 || c.note > 96 || !c.instrument) continue;
            const int bar = row / per_bar;
            // A wandering channel counts at the middle of its sway, then a bar position wins over
            // the channel default, the same order performed relies on.
            const int pan = wander_[ch].period ? (wander_[ch].from + wander_[ch].to) / 2
                            : bar_pan_[bar][ch] >= 0 ? bar_pan_[bar][ch] : default_pan_[ch];
            ++counts[c.instrument - 1][pan];
        }
    }
    std::vector<int> home(instruments_.size(), -1);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The map runs from the lowest position up and only a larger count replaces the leader, so
        // the lowest position wins a tie. An instrument that is never struck stays at -1.
        int most = 0;
        for (const auto& [pan, n] : counts[i])
            if (n > most) {
                most = n;
                home[i] = pan;
            }
    }
    return home;
}

std::vector<xm::Cell> Arrangement::performed(const std::vector<int>& home) const {
    std::vector<xm::Cell> out = cells_;
    const int per_bar = rows_per_bar();
    const int rows = bars() * per_bar;
    const auto& pitched = plan_.pitched_instruments;
    // The volume column is kept for what the instrument's own volume does not say: ghosts,
    // accents, echoes of them and the swells of shaped passages, on a few plain steps.
    auto stepped = [](double volume) { return std::clamp(static_cast<int>(std::lround(volume / 8)) * 8, 4, 64); };
    for (int ch = 0; ch < channels_; ++ch) {
        int instrument = 0;
        for (int row = 0; row < rows; ++row) {
            xm::Cell& c = out[static_cast<std::size_t>(row) * channels_ + ch];
            // Remembered down the channel because a note slid into names no instrument, yet must
            // be transposed if the one still sounding is pitched.
            if (c.instrument) instrument = c.instrument;
            if (c.note < 1 || c.note > 96) continue;
            const int bar = row / per_bar;
            if (bar_shift_[bar] && std::find(pitched.begin(), pitched.end(), instrument) != pitched.end())
                c.note = static_cast<std::uint8_t>(std::clamp(c.note + bar_shift_[bar], 1, 96));
            if (!c.instrument) continue;  // slid into, not struck
            // Other volume column commands, such as the fine slides of fade_in, pass through
            // untouched.
            if (c.volume == 0 || (c.volume >= 0x10 && c.volume <= 0x50)) {
                const bool marked = c.volume != 0;
                const int own = volume_of(c.instrument);
                const double level = level_[static_cast<std::size_t>(row) * channels_ + ch];
                const double v = (marked ? c.volume - 0x10 : own) * level;
                // With an own volume of 40, anything within 7.2 of it counts as plain and leaves
                // the column empty. A mark of 20 is kept and rounds to 24, the nearest step of 8;
                // the floor of 4 keeps struck notes audible.
                const bool plain = std::abs(v - own) <= std::max(4.0, own * 0.18);
                c.volume = plain ? 0 : volume_byte(stepped(v));
            }
            int pan = bar_pan_[bar][ch] >= 0 ? bar_pan_[bar][ch] : default_pan_[ch];
            if (wander_[ch].period) pan = -1;  // the instrument's envelope moves it
            // Effect number 0 with a parameter is an arpeggio, so both must be zero before the
            // cell can take a command.
            const bool free = !c.effect && !c.param;
            if (pan >= 0 && home[c.instrument - 1] >= 0 && std::abs(pan - home[c.instrument - 1]) > 24 && free) {
                c.effect = xm::fx::kSetPanning;
                c.param = static_cast<std::uint8_t>(pan);
            } else if (swing_ticks_ && free && row % (2 * swing_every_) == swing_every_) {
                // Delays every second group's first row: with swing_every_ at 2, rows 2, 6, 10 and
                // so on. A cell holds one effect, so a panning command takes precedence over
                // swing.
                c.effect = xm::fx::kExtended;
                c.param = static_cast<std::uint8_t>(0xD0 + swing_ticks_);
            }
        }
    }
    return out;
}


void spread(Arrangement& a, const std::vector<int>& channels, int width) {
    // One instrument plays all the voices, so they share its place; the width is its sway.
    for (int ch : channels) a.wander(ch, 128 - width, 128 + width, 24);
}

namespace {

bool listed(const std::vector<int>& channels, int channel) {
    return std::find(channels.begin(), channels.end(), channel) != channels.end();
}

}  // namespace

// Channels 0 and 3 of each four go left, 1 and 2 right, as on the Amiga. A width of 128 would put
// the right side at 256, hence the cap at 255.
void amiga_stereo(Arrangement& a, int width, const std::vector<int>& centred) {
    width = std::clamp(width, 0, 128);
    for (int ch = 0; ch < a.channels(); ++ch) {
        const bool left = ch % 4 == 0 || ch % 4 == 3;
        a.place(ch, listed(centred, ch) ? 128 : left ? 128 - width : std::min(255, 128 + width));
    }
}

void narrow_stereo(Arrangement& a, int width, const std::vector<int>& centred) {
    width = std::clamp(width, 0, 128);
    std::vector<int> spread_out;
    for (int ch = 0; ch < a.channels(); ++ch)
        if (listed(centred, ch)) a.place(ch, 128);
        else spread_out.push_back(ch);
    const int n = static_cast<int>(spread_out.size());
    // Ranks are dealt from both ends inwards: five channels at width 64 land at 64, 192, 96, 160
    // and 128. A lone channel is centred, which also avoids dividing by n - 1 = 0.
    for (int k = 0; k < n; ++k) {
        // Neighbours land on opposite sides, so parts written side by side do not bunch up.
        const int rank = k % 2 == 0 ? k / 2 : n - 1 - k / 2;
        const int at = n == 1 ? 128 : 128 - width + (2 * width * rank) / (n - 1);
        a.place(spread_out[static_cast<std::size_t>(k)], std::min(at, 255));
    }
}

}  // namespace songs
