#include "audio/module_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include <zstd.h>

#include <sanitizer/asan_interface.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

std::string NativePath(const char* path) {
    std::string native(path);
#if !defined(_WIN32)
    std::replace(native.begin(), native.end(), '\\', '/');
#endif
    return native;
}

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

namespace {

// Where the songs' files are read at start-up: slabs of huge pages, handed out in order. Fresh
// memory is paid for page by page, and on a virtual machine a 4 KiB page fault costs several
// times what copying the page does; a few huge pages hold all the songs. A slab is sized to what
// is read into it (never a fixed reserve, which would count against an address-space limit), and
// is returned to the system whole once nothing in it is in use: the files read at start-up are
// packed soon after, and then the slab is gone. Any thread.
//
// AddressSanitizer is told which bytes are handed out, so a read past a file's end is caught here
// as on its own heap.
class StartupSlab {
public:
    static StartupSlab& Shared() {
        static StartupSlab* slab = new StartupSlab();  // outlives every song, also at exit
        return *slab;
    }

    // Null when no slab can be mapped.
    std::byte* Take(std::size_t size) {
        std::lock_guard guard(lock_);
        const std::size_t rounded = RoundUp(size, kPage);
        if (current_ == nullptr || rounded > current_->size - current_->used) {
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
        ASAN_UNPOISON_MEMORY_REGION(data, size);
        return data;
    }
    // True if data was handed out by Take; then it is given back.
    bool Give(std::byte* data, std::size_t size) {
        std::lock_guard guard(lock_);
        for (Segment*& segment : segments_) {
            if (segment == nullptr || data < segment->base || data >= segment->base + segment->size) {
                continue;
            }
            ASAN_POISON_MEMORY_REGION(data, size);
            if (--segment->live == 0) {
                // The slab still being filled goes too, so that nothing stays mapped once quiet.
                if (segment == current_) {
                    current_ = nullptr;
                }
                Unmap(segment);
            }
            return true;
        }
        return false;
    }

private:
    struct Segment {
        std::byte* base = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
        std::size_t live = 0;
        void* mapped = nullptr;
        std::size_t mappedSize = 0;
    };
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kMinSegment = 4u << 20;
    static constexpr std::size_t kMaxSegments = 16;

    static std::size_t RoundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) & ~(unit - 1); }

    // Caller holds lock_.
    Segment* Map(std::size_t size) {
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
        segment->base = reinterpret_cast<std::byte*>((at + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1));
        segment->size = size;
        segment->mapped = mapped;
        segment->mappedSize = size + kHugePage;
        ::madvise(segment->base, size, MADV_HUGEPAGE);
        ASAN_POISON_MEMORY_REGION(segment->base, size);
        *free = segment;
        return segment;
    }
    // The slab being filled is full: it goes once its last piece is given back.
    void Retire(Segment* segment) {
        if (segment != nullptr && segment->live == 0) {
            Unmap(*std::find(segments_.begin(), segments_.end(), segment));
        }
    }
    void Unmap(Segment*& slot) {
        ASAN_UNPOISON_MEMORY_REGION(slot->base, slot->size);
        ::munmap(slot->mapped, slot->mappedSize);
        delete slot;
        slot = nullptr;
    }

    std::mutex lock_;
    std::array<Segment*, kMaxSegments> segments_{};  // lock_
    Segment* current_ = nullptr;                     // lock_: the slab being filled
};

std::size_t PageRounded(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    return (size + kPage - 1) & ~(kPage - 1);
}

void Release(std::byte* data, std::size_t size) {
    if (data == nullptr || StartupSlab::Shared().Give(data, size)) {
        return;
    }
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

namespace {

// Fast rather than small: packing runs once for each song, on the preparation thread.
constexpr int kPackLevel = 1;

}  // namespace

PackedBytes::PackedBytes(std::span<const std::byte> bytes) : size_(bytes.size()) {
    packed_.resize(ZSTD_compressBound(bytes.size()));
    const std::size_t packed = ZSTD_compress(packed_.data(), packed_.size(), bytes.data(), bytes.size(), kPackLevel);
    if (ZSTD_isError(packed)) {
        throw std::runtime_error(std::string("cannot pack a song: ") + ZSTD_getErrorName(packed));
    }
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

std::optional<FileBytes> ReadModuleFile(const std::string& path) {
    // Opened without blocking and checked afterwards: whatever sits under the name at the moment
    // of the open is what gets checked, so a FIFO or device swapped in can neither block nor
    // stream forever.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            // Started under too low a limit of descriptors: every song would be silent without a
            // word, so the lack is said, once for the whole run.
            static std::atomic<bool> told{false};
            if (!told.exchange(true)) {
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                std::fprintf(stderr, "%s: too few file descriptors to read the songs (the limit is %llu); a song that "
                             "cannot be read stays silent\n",
                             program_invocation_short_name, static_cast<unsigned long long>(limit.rlim_cur));
            }
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxModuleFileBytes) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    FileBytes data(size, FileBytes::Placement::StartupSlab);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(file.get(), data.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A file that shrank between fstat and read is as good as truncated.
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return data;
}

namespace {

class Reader {
public:
    explicit Reader(std::span<const std::byte> data) : data_(data) {}

    std::uint64_t Size() const { return data_.size(); }
    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= data_.size() && size <= data_.size() - offset; }
    bool Matches(std::uint64_t offset, const char* text, std::size_t size) const {
        return Has(offset, size) && std::memcmp(data_.data() + offset, text, size) == 0;
    }

    std::uint32_t Byte(std::uint64_t offset) const { return std::to_integer<std::uint32_t>(data_[offset]); }
    std::uint32_t U16(std::uint64_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    std::uint32_t U32(std::uint64_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
    std::uint32_t U16BigEndian(std::uint64_t offset) const { return Byte(offset) << 8 | Byte(offset + 1); }

private:
    std::span<const std::byte> data_;
};

// FastTracker 2 Extended Module, version 0x0104. Offsets are 64-bit so that absurd sizes in a
// damaged header cannot wrap around; every count is bounded by the format, every header size by
// its fixed part, so the walk ends after a bounded number of steps.
namespace xm {
constexpr char kMagic[] = "Extended Module: ";
constexpr std::uint32_t kVersion = 0x0104;
constexpr std::uint64_t kHeaderSizeOffset = 60;
constexpr std::uint32_t kMinHeaderSize = 20;  // the fields from the size up to the order table
constexpr std::uint32_t kMaxPatterns = 256;
constexpr std::uint32_t kMaxInstruments = 128;
constexpr std::uint32_t kMaxSamplesPerInstrument = 16;
constexpr std::uint32_t kMinPatternHeaderSize = 9;
constexpr std::uint32_t kMinInstrumentHeaderSize = 29;  // up to the sample count
constexpr std::uint32_t kMinInstrumentWithSamplesSize = 33;  // up to the sample header size
constexpr std::uint32_t kMinSampleHeaderSize = 40;

bool IsTruncated(const Reader& r) {
    if (!r.Has(0, 80)) {
        return true;
    }
    const std::uint32_t headerSize = r.U32(kHeaderSizeOffset);
    const std::uint32_t patternCount = r.U16(70);
    const std::uint32_t instrumentCount = r.U16(72);
    if (headerSize < kMinHeaderSize || patternCount > kMaxPatterns || instrumentCount > kMaxInstruments) {
        return true;
    }
    std::uint64_t pos = kHeaderSizeOffset + headerSize;
    for (std::uint32_t p = 0; p < patternCount; ++p) {
        if (!r.Has(pos, kMinPatternHeaderSize)) {
            return true;
        }
        const std::uint32_t size = r.U32(pos);
        if (size < kMinPatternHeaderSize) {
            return true;
        }
        pos += std::uint64_t{size} + r.U16(pos + 7);
    }
    for (std::uint32_t i = 0; i < instrumentCount; ++i) {
        if (!r.Has(pos, kMinInstrumentHeaderSize)) {
            return true;
        }
        const std::uint32_t size = r.U32(pos);
        const std::uint32_t sampleCount = r.U16(pos + 27);
        if (size < kMinInstrumentHeaderSize || sampleCount > kMaxSamplesPerInstrument) {
            return true;
        }
        if (sampleCount == 0) {
            pos += size;
            continue;
        }
        if (size < kMinInstrumentWithSamplesSize || !r.Has(pos, kMinInstrumentWithSamplesSize)) {
            return true;
        }
        const std::uint32_t sampleHeaderSize = r.U32(pos + 29);
        if (sampleHeaderSize < kMinSampleHeaderSize) {
            return true;
        }
        pos += size;
        std::uint64_t sampleBytes = 0;
        for (std::uint32_t s = 0; s < sampleCount; ++s) {
            if (!r.Has(pos, sampleHeaderSize)) {
                return true;
            }
            sampleBytes += r.U32(pos);
            pos += sampleHeaderSize;
        }
        pos += sampleBytes;
    }
    return pos > r.Size();
}

// The checks the decoder makes before it reads an Extended Module: past them it loads whatever
// the file holds.
constexpr std::uint64_t kFixedHeaderSize = 80;
constexpr std::uint32_t kMaxChannels = 127;

bool HeaderAccepted(const Reader& r) {
    if (!r.Matches(0, kMagic, sizeof(kMagic) - 1) || !r.Has(0, kFixedHeaderSize)) {
        return false;
    }
    const std::uint32_t orders = r.U16(64);
    const std::uint32_t channels = r.U16(68);
    const std::uint32_t patterns = r.U16(70);
    const std::uint32_t instruments = r.U16(72);
    return channels >= 1 && channels <= kMaxChannels &&
           r.Has(kFixedHeaderSize, std::uint64_t{orders} + 4 * (std::uint64_t{patterns} + instruments));
}
}  // namespace xm

// Protracker-style MOD with 31 samples: the sample table, song length and order list, a
// four-byte channel tag at 1080, then the patterns (64 rows of 4 bytes per channel) and the
// sample data (lengths in 16-bit words).
namespace mod {
constexpr std::uint64_t kTagOffset = 1080;
constexpr std::uint64_t kHeaderSize = 1084;
constexpr int kSamples = 31;
constexpr std::uint64_t kSampleTableOffset = 20;
constexpr std::uint64_t kSampleEntrySize = 30;
constexpr std::uint64_t kSongLengthOffset = 950;
constexpr std::uint64_t kOrderListOffset = 952;
constexpr std::uint32_t kMaxOrders = 128;
constexpr std::uint64_t kRowsPerPattern = 64;
constexpr std::uint64_t kBytesPerCell = 4;

bool IsDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// The number of channels the tag at 1080 names; 0 for no tag this walk knows.
int Channels(const Reader& r) {
    if (!r.Has(kTagOffset, 4)) {
        return 0;
    }
    for (const char* tag : {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4"}) {
        if (r.Matches(kTagOffset, tag, 4)) {
            return 4;
        }
    }
    for (const char* tag : {"CD81", "OKTA", "OCTA"}) {
        if (r.Matches(kTagOffset, tag, 4)) {
            return 8;
        }
    }
    const std::uint32_t c0 = r.Byte(kTagOffset), c1 = r.Byte(kTagOffset + 1);
    if (IsDigit(c0) && r.Matches(kTagOffset + 1, "CHN", 3) && c0 != '0') {
        return static_cast<int>(c0 - '0');
    }
    if (IsDigit(c0) && IsDigit(c1) && (r.Matches(kTagOffset + 2, "CH", 2) || r.Matches(kTagOffset + 2, "CN", 2))) {
        const int channels = static_cast<int>((c0 - '0') * 10 + (c1 - '0'));
        return channels >= 1 && channels <= 32 ? channels : 0;
    }
    if (r.Matches(kTagOffset, "TDZ", 3) && r.Byte(kTagOffset + 3) >= '1' && r.Byte(kTagOffset + 3) <= '3') {
        return static_cast<int>(r.Byte(kTagOffset + 3) - '0');
    }
    return 0;
}

// Only the patterns the order list plays are counted (trackers differ about the entries past
// the song's length), so the size found is the least a whole file can have.
bool IsTruncated(const Reader& r, int channels) {
    const std::uint32_t songLength = std::min(r.Byte(kSongLengthOffset), kMaxOrders);
    std::uint32_t patterns = 0;
    for (std::uint32_t i = 0; i < songLength; ++i) {
        patterns = std::max(patterns, r.Byte(kOrderListOffset + i) + 1);
    }
    std::uint64_t sampleBytes = 0;
    for (int s = 0; s < kSamples; ++s) {
        sampleBytes += 2 * std::uint64_t{r.U16BigEndian(kSampleTableOffset + s * kSampleEntrySize + 22)};
    }
    const std::uint64_t patternBytes = patterns * kRowsPerPattern * static_cast<std::uint64_t>(channels) * kBytesPerCell;
    return kHeaderSize + patternBytes + sampleBytes > r.Size();
}
}  // namespace mod

}  // namespace

bool IsTruncatedModule(std::span<const std::byte> data) {
    const Reader r(data);
    if (r.Matches(0, xm::kMagic, sizeof(xm::kMagic) - 1)) {
        if (r.Has(0, 60) && r.U16(58) != xm::kVersion) {
            return false;
        }
        return xm::IsTruncated(r);
    }
    if (const int channels = mod::Channels(r); channels > 0) {
        return mod::IsTruncated(r, channels);
    }
    return false;
}

bool IsSurelyDecodable(std::span<const std::byte> data) {
    return xm::HeaderAccepted(Reader(data));
}

}  // namespace audio
