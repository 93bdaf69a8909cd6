// Bounds-checked reads of a file's fields, for the format checks: every read past the end is
// refused by Has before it is made. Offsets are 64-bit so that absurd sizes in a damaged header
// cannot wrap around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace audio {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> data) : data_(data) {}

    std::uint64_t Size() const { return data_.size(); }
    bool Has(std::uint64_t offset, std::uint64_t size) const { return offset <= data_.size() && size <= data_.size() - offset; }
    bool Matches(std::uint64_t offset, const char* text, std::size_t size) const {
        return Has(offset, size) && std::memcmp(data_.data() + offset, text, size) == 0;
    }

    // The caller has checked with Has that the bytes are there.
    std::uint32_t Byte(std::uint64_t offset) const { return std::to_integer<std::uint32_t>(data_[offset]); }
    std::uint32_t U16(std::uint64_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    std::uint32_t U32(std::uint64_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
    std::uint32_t U16BigEndian(std::uint64_t offset) const { return Byte(offset) << 8 | Byte(offset + 1); }

private:
    std::span<const std::byte> data_;
};

}  // namespace audio
