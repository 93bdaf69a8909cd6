/*
 * Carves page-aligned pieces from large anonymous mappings by moving an offset forward. Take cuts
 * from the slab in current_ and maps another when the rest is too small; Give finds the slab by
 * address and unmaps it when its count of live pieces reaches zero. Space given back is not handed
 * out again before that. Take and Give hold lock_ throughout, and the helpers rely on it.
 */
#include "audio/startup_slab.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

namespace audio {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kMinSegment = 4u << 20;

// Works only for a power-of-two unit: 5000 with unit 4096 gives 9095 with the low 12 bits cleared,
// 8192.
std::size_t RoundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) & ~(unit - 1); }

}  // namespace

StartupSlab& StartupSlab::Shared() {
    static StartupSlab* slab = new StartupSlab();
    return *slab;
}

std::byte* StartupSlab::Take(std::size_t size) {
    std::lock_guard guard(lock_);
    const std::size_t rounded = RoundUp(size, kPage);
    if (current_ == nullptr || rounded > current_->size - current_->used) {
        // 5,000,000 bytes become 5,001,216 in whole pages, then a 6 MiB slab; a small request gets
        // 4 MiB.
        Segment* fresh = Map(std::max(RoundUp(rounded, kHugePage), kMinSegment));
        if (fresh == nullptr) {
            return nullptr;
        }
        Retire(current_);
        current_ = fresh;
    }
    std::byte* data = current_->base + current_->used;
    current_->used += rounded;
    ++current_->live;
    // Only the requested bytes are opened: of the 8192 taken for 5000, the last 3192 stay
    // poisoned.
    ASAN_UNPOISON_MEMORY_REGION(data, size);
    return data;
}

bool StartupSlab::Give(std::byte* data, std::size_t size) {
    std::lock_guard guard(lock_);
    for (Segment*& segment : segments_) {
        if (segment == nullptr || data < segment->base || data >= segment->base + segment->size) {
            continue;
        }
        ASAN_POISON_MEMORY_REGION(data, size);
        if (--segment->live == 0) {
            // The slab still being filled goes too, so that nothing stays mapped once quiet.
            if (segment == current_) {
                // Cleared before Unmap deletes the segment, or the next Take would read freed
                // memory.
                current_ = nullptr;
            }
            Unmap(segment);
        }
        return true;
    }
    return false;
}

StartupSlab::Segment* StartupSlab::Map(std::size_t size) {
    const auto free = std::find(segments_.begin(), segments_.end(), nullptr);
    if (free == segments_.end()) {
        return nullptr;
    }
    // Mapped with room to start on a huge page's boundary.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* segment = new (std::nothrow) Segment;
    if (segment == nullptr) {
        ::munmap(mapped, size + kHugePage);
        return nullptr;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    // The extra huge page mapped leaves room for this shift, so base + size still lies inside the
    // mapping.
    segment->base = reinterpret_cast<std::byte*>((at + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1));
    segment->size = size;
    segment->mapped = mapped;
    segment->mappedSize = size + kHugePage;
    ::madvise(segment->base, size, MADV_HUGEPAGE);
    ASAN_POISON_MEMORY_REGION(segment->base, size);
    *free = segment;
    return segment;
}

void StartupSlab::Retire(Segment* segment) {
    if (segment != nullptr && segment->live == 0) {
        Unmap(*std::find(segments_.begin(), segments_.end(), segment));
    }
}

void StartupSlab::Unmap(Segment*& slot) {
    // Poison left behind could trip whatever is mapped at these addresses later.
    ASAN_UNPOISON_MEMORY_REGION(slot->base, slot->size);
    ::munmap(slot->mapped, slot->mappedSize);
    delete slot;
    slot = nullptr;
}

}  // namespace audio
