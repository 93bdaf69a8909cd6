// Reading a module file from disk, before it is handed to the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace audio {

// Far above any real module (the largest FastTracker 2 song is a few MiB); a larger file is
// refused without being read.
inline constexpr std::uint64_t kMaxModuleFileBytes = 64ull << 20;

// The path as the file system sees it: '\' separates folders as well as '/'.
std::string NativePath(const char* path);

// A file's bytes, in memory of their own, mapped whole. Any thread.
class FileBytes {
public:
    enum class Placement {
        Anywhere,
        // In the start-up slab (huge pages where the system allows): fresh memory touched page by
        // page costs far more than reading the file into it. For files read at load, which are
        // packed soon after; the slab is returned whole once they all are.
        StartupSlab,
    };
    // Throws std::bad_alloc when there is no memory for `size` bytes (size > 0).
    explicit FileBytes(std::size_t size, Placement placement = Placement::Anywhere);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::byte* data() { return data_; }
    std::span<const std::byte> bytes() const { return {data_, size_}; }

private:
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

// A file's bytes packed small, for a song kept in memory for the whole run: a module is mostly
// sample data, which packs to less than half at a cost far below that of decoding the song.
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

// The whole content of a regular, non-empty file of at most kMaxModuleFileBytes; nothing for
// anything else. The file is opened without blocking and what was opened is checked, so a FIFO
// or device put in its place is never read.
std::optional<FileBytes> ReadModuleFile(const std::string& path);

// True for a file whose own structure says it is not whole, for the two formats whose layout is
// walked here:
// - FastTracker 2 Extended Module (version 0x0104, the one FastTracker 2 writes): a header that
//   declares more patterns, instruments, samples or sample data than the file holds, more than
//   the format allows (256 patterns, 128 instruments, 16 samples per instrument), or a header
//   smaller than its fixed part.
// - Protracker-style MOD with a 31-sample header and a channel tag ("M.K.", "FLT4", "6CHN",
//   "16CH", ...): a file shorter than its header, the patterns its order list plays and the
//   sample data its sample table declares.
// The decoder would accept such a file and play silence or garbage where the data is missing, so
// it is rejected instead. Files of other formats (and older Extended Module versions) are judged
// by the decoder alone, which accepts some cut-short files. The walk is linear in the file's size
// and reads nothing outside `data`.
bool IsTruncatedModule(std::span<const std::byte> data);

// True for a file the decoder is sure to accept, so that creating its decoder can wait: an
// Extended Module (any version) whose fixed header passes the decoder's own checks (1 to 127
// channels, the order table and the pattern and instrument headers the header announces at least
// fit in the file). The decoder reads such a file whatever follows, so only running out of memory
// can keep it from playing. False says nothing either way: the decoder has to decide.
bool IsSurelyDecodable(std::span<const std::byte> data);

}  // namespace audio
