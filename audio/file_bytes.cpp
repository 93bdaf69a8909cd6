/*
 * Takes a block from the start-up slab when asked to and the slab can give one, otherwise maps
 * fresh pages; a move empties its source, so each block is released once.
 */
#include "audio/file_bytes.h"

#include <new>
#include <utility>

#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

#include "audio/startup_slab.h"

namespace audio {

namespace {

std::size_t PageRounded(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    // 5000 plus 4095 is 9095, which the mask cuts to 8192; 4096 stays 4096.
    return (size + kPage - 1) & ~(kPage - 1);
}

void Release(std::byte* data, std::size_t size) {
    // The object does not record where its block came from, so the slab is asked first.
    if (data == nullptr || StartupSlab::Shared().Give(data, size)) {
        return;
    }
    // Lifted before unmapping, so that a later mapping at this address does not inherit the
    // poisoned tail.
    ASAN_UNPOISON_MEMORY_REGION(data, PageRounded(size));
    ::munmap(data, size);
}

}  // namespace

FileBytes::FileBytes(std::size_t size, Placement placement) : size_(size) {
    if (placement == Placement::StartupSlab && (data_ = StartupSlab::Shared().Take(size)) != nullptr) {
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::byte*>(mapped);
    // The rest of the last page is not the file's.
    ASAN_POISON_MEMORY_REGION(data_ + size, PageRounded(size) - size);
}

FileBytes::~FileBytes() {
    Release(data_, size_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Release(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace audio
