// A file's bytes packed small (zstd), for a song kept in memory for the whole run: a module is
// mostly sample data, which packs to less than half at a cost far below that of decoding the
// song. Ownership: immutable once made; any thread may unpack it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "audio/file_bytes.h"

namespace audio {

class PackedBytes {
public:
    // Throws std::bad_alloc when there is no memory; std::runtime_error when packing fails.
    explicit PackedBytes(std::span<const std::byte> bytes);
    // The bytes exactly as they were given; throws as the constructor does.
    FileBytes Unpack() const;
    std::size_t Size() const { return packed_.size(); }

private:
    std::vector<std::byte> packed_;
    std::size_t size_;
};

}  // namespace audio
