// Where the songs' files are read at start-up: slabs of huge pages, handed out in order. Fresh
// memory is paid for page by page, and on a virtual machine a 4 KiB page fault costs several
// times what copying the page does; a few huge pages hold all the songs. A slab is sized to what
// is read into it (never a fixed reserve, which would count against an address-space limit), and
// is returned to the system whole once nothing in it is in use: the files read at start-up are
// packed soon after, and then the slab is gone.
//
// Ownership: one slab set for the process, under its own lock; any thread takes and gives back.
// AddressSanitizer is told which bytes are handed out, so a read past a file's end is caught here
// as on its own heap.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

namespace audio {

class StartupSlab {
public:
    // Never destroyed: it outlives every song, also at exit.
    static StartupSlab& Shared();

    // `size` bytes, page-aligned; null when no slab can be mapped.
    std::byte* Take(std::size_t size);
    // True if data was handed out by Take; then it is given back.
    bool Give(std::byte* data, std::size_t size);

private:
    StartupSlab() = default;

    struct Segment {
        std::byte* base = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
        std::size_t live = 0;
        void* mapped = nullptr;
        std::size_t mappedSize = 0;
    };
    static constexpr std::size_t kMaxSegments = 16;

    // Caller holds lock_.
    Segment* Map(std::size_t size);
    // The slab being filled is full: it goes once its last piece is given back.
    void Retire(Segment* segment);
    void Unmap(Segment*& slot);

    std::mutex lock_;
    std::array<Segment*, kMaxSegments> segments_{};  // lock_
    Segment* current_ = nullptr;                     // lock_: the slab being filled
};

}  // namespace audio
