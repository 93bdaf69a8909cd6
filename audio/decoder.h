// One song's decoder: the module player made from the song's file.
//
// Ownership: one owner at a time, which alone uses it: the thread that makes it (the decoder
// cache's, or the controlling thread), the cache while it keeps it, the controlling thread while
// it has it taken, the mixer from Add until the voice comes back (the rendering thread reads it
// then, under the render lock), and the thread that lets it go (a task on the cache's thread, or
// the controlling thread).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace openmpt {
class module;
}

namespace audio {

inline constexpr int kOutputChannels = 2;
// Songs are decoded this many frames at a time.
inline constexpr int kDecodeBlockFrames = 512;

class Decoder {
public:
    // Throws what the decoder throws: the bytes are not a module it reads, or no memory.
    explicit Decoder(std::span<const std::byte> file);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Reads one block of kDecodeBlockFrames stereo frames at `rate`; false once the decoder has
    // given up (it loops at the song's end otherwise). Throws what the decoder throws.
    bool ReadBlock(std::int32_t rate, float* out);
    // Reads the first block ahead, once made or rewound, for the next ReadBlock at the same
    // rate to return: so that a Play can put a fade's worth into the mix without decoding.
    // Throws what the decoder throws.
    void Prime(std::int32_t rate);
    // Back to the song's beginning. Throws what the decoder throws.
    void Rewind();
    bool AtStart() const { return atStart_; }
    // Seconds played since the start or the last rewind, going on as the song goes round.
    double PositionSeconds() const;
    // One pass through the song, in milliseconds: walks through the whole song.
    std::int32_t LengthMs() const;

private:
    struct Module;
    std::unique_ptr<Module> module_;
    bool atStart_ = true;
    // The first block, read by Prime at `primedRate_` (0: none).
    std::vector<float> primed_;
    std::int32_t primedRate_ = 0;
};

// Seconds as whole milliseconds, rounded; 0 for none, INT32_MAX beyond.
std::int32_t ToMs(double seconds);

}  // namespace audio
