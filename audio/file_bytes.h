// A file's bytes in memory of their own, mapped whole: in the start-up slab for the files read at
// load, anywhere for those unpacked later. Ownership: the object owns its mapping and gives it
// back when destroyed; any thread, one at a time for each object.
#pragma once

#include <cstddef>
#include <span>

namespace audio {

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

}  // namespace audio
