// The song laid out in sections of bars: instruments, harmony, cells, and the module built from them.
#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/notation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace songs {

using namespace notation;

Arrangement::Arrangement(SongPlan plan, int channels)
    : plan_(std::move(plan)), channels_(channels), default_pan_(static_cast<std::size_t>(std::max(channels, 0)), -1),
      wander_(static_cast<std::size_t>(std::max(channels, 0))) {}

int Arrangement::add(xm::Instrument instrument, int volume, bool pitched) {
    volume = std::clamp(static_cast<int>(std::lround(volume * gain)), 0, 64);
    for (xm::Sample& s : instrument.samples) s.volume = static_cast<std::uint8_t>(volume);
    instruments_.push_back(std::move(instrument));
    volumes_.push_back(volume);
    const int number = static_cast<int>(instruments_.size());
    if (pitched) plan_.pitched_instruments.push_back(number);
    return number;
}

int Arrangement::volume_of(int instrument) const { return volumes_.at(instrument - 1); }

namespace {

// One chord of a token: [b]digit[M|m|s][7].
Chord parse_chord(std::string_view& text) {
    Chord c;
    std::size_t i = 0;
    if (i < text.size() && text[i] == 'b') {
        c.flat = true;
        c.quality = 'M';
        ++i;
    }
    if (i >= text.size() || text[i] < '1' || text[i] > '7') throw std::invalid_argument("chord degree");
    c.degree = text[i++] - '1';
    while (i < text.size() && (text[i] == 'M' || text[i] == 'm' || text[i] == 's' || text[i] == '7')) {
        if (text[i] == '7') c.seventh = true;
        else c.quality = text[i];
        ++i;
    }
    text.remove_prefix(i);
    return c;
}

}  // namespace

Section Arrangement::section(int bars, std::string_view chords) {
    const std::vector<std::string_view> tokens = tokens_of(chords);
    if (tokens.empty() || bars <= 0) throw std::invalid_argument("section needs bars and chords");
    Section s{this->bars(), bars};
    for (int b = 0; b < bars; ++b) {
        std::string_view t = tokens[b % tokens.size()];
        const Chord first = parse_chord(t);
        const Chord second = t.empty() ? first : parse_chord(t);
        if (!t.empty()) throw std::invalid_argument("chord token holds more than two chords");
        chords_.push_back(first);
        chords_.push_back(second);
        bar_pan_.emplace_back(static_cast<std::size_t>(channels_), -1);
        bar_shift_.push_back(0);
    }
    cells_.resize(static_cast<std::size_t>(this->bars()) * rows_per_bar() * channels_);
    level_.resize(cells_.size(), 1.0f);
    return s;
}

void Arrangement::restart_at(const Section& s) { restart_bar_ = s.first_bar; }

Chord Arrangement::chord_of(int row) const { return chords_.at(row / (rows_per_bar() / 2)); }

int Arrangement::degree_at(int row) const { return chord_of(row).degree; }

int Arrangement::scale_semitones(int step) const {
    const std::array<int, 7> scale = scale_of(plan_.mode);
    return scale[floor_mod(step, 7)] + 12 * floor_div(step, 7);
}

std::vector<int> Arrangement::chord_semitones(int degree) const {
    std::vector<int> tones = {scale_semitones(degree), scale_semitones(degree + 2), scale_semitones(degree + 4)};
    if (sevenths) tones.push_back(scale_semitones(degree + 6));
    return tones;
}

std::vector<int> Arrangement::tones_of(const Chord& c) const {
    const int root = scale_semitones(c.degree) - (c.flat ? 1 : 0);
    std::vector<int> tones = chord_semitones(c.degree);
    tones.resize(3);
    tones[0] = root;
    switch (c.quality) {
        case 'M': tones[1] = root + 4; tones[2] = root + 7; break;
        case 'm': tones[1] = root + 3; tones[2] = root + 7; break;
        case 's': tones[1] = root + 5; tones[2] = root + 7; break;
        default: break;
    }
    if (c.seventh || sevenths) {
        // A major chord made so leads on as a dominant; a diatonic one keeps the scale's seventh.
        tones.push_back(c.quality == 'M' ? root + 10 : scale_semitones(c.degree + 6) - (c.flat ? 1 : 0));
    }
    return tones;
}

std::vector<int> Arrangement::chord_at(int row) const { return tones_of(chord_of(row)); }

int Arrangement::note_for(int semitones, int octave) const {
    int note = 1 + 12 * octave + plan_.tonic + semitones;
    while (note > 96) note -= 12;
    while (note < 1) note += 12;
    return note;
}

xm::Cell& Arrangement::cell(int row, int channel) {
    return cells_.at(static_cast<std::size_t>(row) * channels_ + channel);
}

void Arrangement::hit(int row, int channel, int instrument, int note) {
    cell(row, channel) = {static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(instrument), 0, 0, 0};
}

void Arrangement::effect(int row, int channel, int effect, int param, bool force) {
    xm::Cell& c = cell(row, channel);
    if (!force && (c.effect || c.param)) return;
    c.effect = static_cast<std::uint8_t>(effect);
    c.param = static_cast<std::uint8_t>(param);
}

xm::Module Arrangement::build() const {
    if (bars() % kBarsPerPattern != 0 || restart_bar_ % kBarsPerPattern != 0)
        throw std::logic_error("song and restart must fall on whole patterns");
    xm::Module m;
    m.name = module_name(plan_.title);
    m.channels = channels_;
    m.speed = static_cast<std::uint16_t>(plan_.speed);
    m.bpm = static_cast<std::uint16_t>(plan_.bpm);
    m.restart_position = static_cast<std::uint16_t>(restart_bar_ / kBarsPerPattern);
    m.instruments = instruments_;
    const std::vector<int> home = home_panning();
    for (std::size_t i = 0; i < home.size(); ++i)
        if (home[i] >= 0)
            for (xm::Sample& s : m.instruments[i].samples) s.panning = static_cast<std::uint8_t>(home[i]);
    const int rows = kBarsPerPattern * rows_per_bar();
    const std::size_t chunk = static_cast<std::size_t>(rows) * channels_;
    const std::vector<xm::Cell> cells = performed(home);
    for (std::size_t start = 0; start < cells.size(); start += chunk) {
        xm::Pattern p(rows, channels_);
        std::copy(cells.begin() + start, cells.begin() + start + chunk, p.cells.begin());
        auto same = std::find_if(m.patterns.begin(), m.patterns.end(), [&](const xm::Pattern& q) { return q.cells == p.cells; });
        if (same == m.patterns.end()) {
            m.orders.push_back(static_cast<std::uint8_t>(m.patterns.size()));
            m.patterns.push_back(std::move(p));
        } else {
            m.orders.push_back(static_cast<std::uint8_t>(same - m.patterns.begin()));
        }
    }
    return m;
}

ComposedSong finish(const Arrangement& a) { return {a.plan(), a.build()}; }

}  // namespace songs
