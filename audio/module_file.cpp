#include "audio/module_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include <zstd.h>

#include <fcntl.h>
#include <sys/mman.h>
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

// Under AddressSanitizer the bytes live on its heap, where a read past their end is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckedHeap = true;
#else
constexpr bool kCheckedHeap = false;
#endif
#else
constexpr bool kCheckedHeap = false;
#endif

// Where the songs' bytes live: one region reserved at the first load and handed out in order,
// backed by huge pages where the system allows. Fresh memory is paid for page by page, and on
// a virtual machine a 4 KiB page fault costs several times what copying the page does; a few
// huge pages hold all the songs. Memory given back is returned to the system at once, page by
// page; once nothing in the region is in use, it is handed out from its start again.
class BytesRegion {
public:
    static BytesRegion& Shared() {
        static BytesRegion* region = new BytesRegion();  // outlives every song, also at exit
        return *region;
    }

    // Null when the region is full or could not be reserved.
    std::byte* Take(std::size_t size) {
        std::lock_guard guard(lock_);
        const std::size_t rounded = RoundUp(size);
        if (base_ == nullptr || rounded > kCapacity - used_) {
            return nullptr;
        }
        std::byte* data = base_ + used_;
        used_ += rounded;
        ++live_;
        return data;
    }
    bool Holds(const std::byte* data) const { return base_ != nullptr && data >= base_ && data < base_ + kCapacity; }
    void Give(std::byte* data, std::size_t size) {
        std::lock_guard guard(lock_);
        ::madvise(data, RoundUp(size), MADV_DONTNEED);
        if (--live_ == 0) {
            // A huge page is taken whole: the part beyond the last piece goes too.
            ::madvise(base_, (used_ + kHugePage - 1) & ~(kHugePage - 1), MADV_DONTNEED);
            used_ = 0;
        }
    }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kCapacity = 64u << 20;

    BytesRegion() {
        // Reserved with room to start on a huge page's boundary.
        void* reserved = ::mmap(nullptr, kCapacity + kHugePage, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) {
            return;
        }
        const auto at = reinterpret_cast<std::uintptr_t>(reserved);
        base_ = reinterpret_cast<std::byte*>((at + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1));
        ::madvise(base_, kCapacity, MADV_HUGEPAGE);
    }
    static std::size_t RoundUp(std::size_t size) { return (size + kPage - 1) & ~(kPage - 1); }

    std::mutex lock_;
    std::byte* base_ = nullptr;
    std::size_t used_ = 0;  // lock_
    std::size_t live_ = 0;  // lock_
};

void Release(std::byte* data, std::size_t size) {
    if (data == nullptr) {
        return;
    }
    if (kCheckedHeap) {
        delete[] data;
    } else if (BytesRegion::Shared().Holds(data)) {
        BytesRegion::Shared().Give(data, size);
    } else {
        ::munmap(data, size);
    }
}

}  // namespace

FileBytes::FileBytes(std::size_t size) : size_(size) {
    if (kCheckedHeap) {
        data_ = new std::byte[size];
        return;
    }
    if ((data_ = BytesRegion::Shared().Take(size)) != nullptr) {
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::byte*>(mapped);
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
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxModuleFileBytes) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    FileBytes data(size);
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
