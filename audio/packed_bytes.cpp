/*
 * Compresses a block of bytes in a single zstd call and restores it into a buffer of the size
 * noted at construction, so the unpacked length is never taken from the packed data.
 */
#include "audio/packed_bytes.h"

#include <stdexcept>
#include <string>

#include <zstd.h>

namespace audio {

namespace {

// Fast rather than small: packing runs once for each song, on the decoder cache's thread.
constexpr int kPackLevel = 1;

}  // namespace

PackedBytes::PackedBytes(std::span<const std::byte> bytes) : size_(bytes.size()) {
    packed_.resize(ZSTD_compressBound(bytes.size()));
    const std::size_t packed = ZSTD_compress(packed_.data(), packed_.size(), bytes.data(), bytes.size(), kPackLevel);
    if (ZSTD_isError(packed)) {
        throw std::runtime_error(std::string("cannot pack a song: ") + ZSTD_getErrorName(packed));
    }
    // compressBound gives the worst case, so the buffer is cut to what was written and its spare
    // memory given up.
    packed_.resize(packed);
    packed_.shrink_to_fit();
}

FileBytes PackedBytes::Unpack() const {
    FileBytes bytes(size_);
    const std::size_t got = ZSTD_decompress(bytes.data(), size_, packed_.data(), packed_.size());
    if (ZSTD_isError(got) || got != size_) {
        throw std::runtime_error("a packed song does not unpack to its own size");
    }
    return bytes;
}

}  // namespace audio
