/*
 * Checks a module's layout by hopping from header to header using the sizes they declare, without
 * looking at notes or sample data. IsTruncated walks header, patterns, then instruments with their
 * samples, and expects the layout that IsWalkedVersion tells apart. HeaderAccepted is a separate,
 * shallower test of the fixed header and the room behind it. Fields are read only after Has has
 * confirmed that they lie within the file.
 */
#include "audio/xm_check.h"

namespace audio::xm {

namespace {

constexpr char kMagic[] = "Extended Module: ";
constexpr std::uint32_t kVersion = 0x0104;
// Every count is bounded by the format, every header size by its fixed part, so the walk ends
// after a bounded number of steps.
constexpr std::uint64_t kVersionOffset = 58;
constexpr std::uint64_t kHeaderSizeOffset = 60;
constexpr std::uint64_t kFixedHeaderSize = 80;
constexpr std::uint32_t kMinHeaderSize = 20;  // the fields from the size up to the order table
constexpr std::uint32_t kMaxPatterns = 256;
constexpr std::uint32_t kMaxInstruments = 128;
constexpr std::uint32_t kMaxSamplesPerInstrument = 16;
constexpr std::uint32_t kMinPatternHeaderSize = 9;
constexpr std::uint32_t kMinInstrumentHeaderSize = 29;  // up to the sample count
constexpr std::uint32_t kMinInstrumentWithSamplesSize = 33;  // up to the sample header size
constexpr std::uint32_t kMinSampleHeaderSize = 40;
constexpr std::uint32_t kMaxChannels = 127;

}  // namespace

bool HasMagic(const ByteReader& r) {
    // Less one for the literal's terminating zero, which the file does not contain.
    return r.Matches(0, kMagic, sizeof(kMagic) - 1);
}

bool IsWalkedVersion(const ByteReader& r) {
    return !r.Has(0, kVersionOffset + 2) || r.U16(kVersionOffset) == kVersion;
}

bool IsTruncated(const ByteReader& r) {
    if (!r.Has(0, kFixedHeaderSize)) {
        return true;
    }
    const std::uint32_t headerSize = r.U32(kHeaderSizeOffset);
    const std::uint32_t patternCount = r.U16(70);
    const std::uint32_t instrumentCount = r.U16(72);
    if (headerSize < kMinHeaderSize || patternCount > kMaxPatterns || instrumentCount > kMaxInstruments) {
        return true;
    }
    // The declared size counts from its own field at offset 60: a size of 276 puts the first
    // pattern at 336.
    std::uint64_t pos = kHeaderSizeOffset + headerSize;
    for (std::uint32_t p = 0; p < patternCount; ++p) {
        if (!r.Has(pos, kMinPatternHeaderSize)) {
            return true;
        }
        const std::uint32_t size = r.U32(pos);
        if (size < kMinPatternHeaderSize) {
            return true;
        }
        // The header size excludes the packed data, whose length is at offset 7: a 9-byte header
        // with 100 bytes of data advances 109.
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
        // Without samples the sample header size is not needed, so a header shorter than 33 bytes
        // is accepted here.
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
        // An instrument's sample headers all come before its sample data, so lengths are summed
        // first: two 40-byte headers declaring 1000 and 500 bytes advance 80, then 1500.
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
    // Catches a last jump that no later Has would test; ending exactly at the file's size is
    // whole.
    return pos > r.Size();
}

bool HeaderAccepted(const ByteReader& r) {
    if (!HasMagic(r) || !r.Has(0, kFixedHeaderSize)) {
        return false;
    }
    const std::uint32_t orders = r.U16(64);
    const std::uint32_t channels = r.U16(68);
    const std::uint32_t patterns = r.U16(70);
    const std::uint32_t instruments = r.U16(72);
    return channels >= 1 && channels <= kMaxChannels &&
           r.Has(kFixedHeaderSize, std::uint64_t{orders} + 4 * (std::uint64_t{patterns} + instruments));
}

}  // namespace audio::xm
