#include "audio/module_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

namespace audio {

std::string NativePath(const char* path) {
    std::string native(path);
#if !defined(_WIN32)
    std::replace(native.begin(), native.end(), '\\', '/');
#endif
    return native;
}

std::optional<std::vector<std::byte>> ReadModuleFile(const std::string& path) {
    // Checked before opening: a FIFO or device named like a song must not block or stream forever.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::byte> data(static_cast<std::size_t>(info.st_size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file that shrank between stat and read is as good as truncated.
    if (in.gcount() != static_cast<std::streamsize>(data.size())) {
        return std::nullopt;
    }
    return data;
}

namespace {

class Reader {
public:
    explicit Reader(std::span<const std::byte> data) : data_(data) {}

    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= data_.size() && size <= data_.size() - offset; }

    std::uint32_t U16(std::uint64_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    std::uint32_t U32(std::uint64_t offset) const { return U16(offset) | U16(offset + 2) << 16; }

private:
    std::uint32_t Byte(std::uint64_t offset) const { return std::to_integer<std::uint32_t>(data_[offset]); }
    std::span<const std::byte> data_;
};

constexpr char kExtendedModuleMagic[] = "Extended Module: ";
constexpr std::uint64_t kHeaderSizeOffset = 60;

}  // namespace

bool IsTruncatedExtendedModule(std::span<const std::byte> data) {
    const std::size_t magicSize = sizeof(kExtendedModuleMagic) - 1;
    if (data.size() < magicSize || std::memcmp(data.data(), kExtendedModuleMagic, magicSize) != 0) {
        return false;
    }
    const Reader r(data);
    if (!r.Has(0, 80)) {
        return true;
    }
    const std::uint32_t patternCount = r.U16(70);
    const std::uint32_t instrumentCount = r.U16(72);

    // Offsets are 64-bit so that absurd sizes in a damaged header cannot wrap around.
    std::uint64_t pos = kHeaderSizeOffset + r.U32(kHeaderSizeOffset);
    for (std::uint32_t p = 0; p < patternCount; ++p) {
        if (!r.Has(pos, 9)) {
            return true;
        }
        pos += std::uint64_t{r.U32(pos)} + r.U16(pos + 7);
    }
    for (std::uint32_t i = 0; i < instrumentCount; ++i) {
        if (!r.Has(pos, 29)) {
            return true;
        }
        const std::uint64_t instrumentSize = r.U32(pos);
        const std::uint32_t sampleCount = r.U16(pos + 27);
        if (sampleCount == 0) {
            pos += instrumentSize;
            continue;
        }
        if (!r.Has(pos, 33)) {
            return true;
        }
        const std::uint64_t sampleHeaderSize = r.U32(pos + 29);
        pos += instrumentSize;
        std::uint64_t sampleBytes = 0;
        for (std::uint32_t s = 0; s < sampleCount; ++s) {
            if (!r.Has(pos, 4)) {
                return true;
            }
            sampleBytes += r.U32(pos);
            pos += sampleHeaderSize;
        }
        pos += sampleBytes;
    }
    return !r.Has(0, pos);
}

}  // namespace audio
