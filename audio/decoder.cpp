#include "audio/decoder.h"

#include <libopenmpt/libopenmpt.hpp>
#include <algorithm>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>

namespace audio {

namespace {

// The decoder wants a log stream for load warnings; the player has no use for them.
class DiscardBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class DiscardStream : public std::ostream {
public:
    DiscardStream() : std::ostream(&buffer_) {}

private:
    DiscardBuffer buffer_;
};

// Work a player never needs at load time: sub-song scanning (only for seeking and durations)
// and plugins (not part of the formats played here).
const std::map<std::string, std::string>& LoadSettings() {
    static const std::map<std::string, std::string> settings = {
        {"load.skip_subsongs_init", "1"},
        {"load.skip_plugins", "1"},
    };
    return settings;
}

}  // namespace

struct Decoder::Module {
    DiscardStream log;  // outlives `player`, which keeps a reference to it
    std::unique_ptr<openmpt::module> player;
};

Decoder::Decoder(std::span<const std::byte> file) : module_(std::make_unique<Module>()) {
    module_->player = std::make_unique<openmpt::module>(file.data(), file.size(), module_->log, LoadSettings());
    // At its end a song goes on from its restart position, as a tracker plays it.
    module_->player->set_repeat_count(-1);
}

Decoder::~Decoder() = default;

void Decoder::Prime(std::int32_t rate) {
    if (!atStart_ || primedRate_ != 0) {
        return;
    }
    primed_.resize(static_cast<std::size_t>(kDecodeBlockFrames) * kOutputChannels);
    // Due for a rewind unless the block is kept.
    atStart_ = false;
    if (module_->player->read_interleaved_stereo(rate, kDecodeBlockFrames, primed_.data()) ==
        static_cast<std::size_t>(kDecodeBlockFrames)) {
        primedRate_ = rate;
        atStart_ = true;
    }
}

bool Decoder::ReadBlock(std::int32_t rate, float* out) {
    if (primedRate_ == rate) {
        primedRate_ = 0;
        atStart_ = false;
        std::copy(primed_.begin(), primed_.end(), out);
        return true;
    }
    atStart_ = false;
    return module_->player->read_interleaved_stereo(rate, kDecodeBlockFrames, out) ==
           static_cast<std::size_t>(kDecodeBlockFrames);
}

void Decoder::Rewind() {
    module_->player->set_position_order_row(0, 0);
    atStart_ = true;
    primedRate_ = 0;
}

double Decoder::PositionSeconds() const {
    return atStart_ ? 0.0 : module_->player->get_position_seconds();
}

std::int32_t Decoder::LengthMs() const {
    return ToMs(module_->player->get_duration_seconds());
}

std::int32_t ToMs(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    return seconds >= 2147483.0 ? INT32_MAX : static_cast<std::int32_t>(seconds * 1000.0 + 0.5);
}

}  // namespace audio
