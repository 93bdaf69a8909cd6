/*
 * Judges a MOD from its bytes alone: Channels reads the tag, and IsTruncated adds up the size the
 * header calls for and compares it with the real one. Channels has to come first, because its
 * check that the tag's bytes exist also covers the lower offsets IsTruncated reads, and its count
 * sizes the patterns. Nothing is kept between calls.
 */
#include "audio/mod_check.h"

#include <algorithm>

namespace audio::mod {

namespace {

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

}  // namespace

int Channels(const ByteReader& r) {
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
    // "6CHN" gives 6; "0CHN" matches nothing further down either and ends as 0.
    if (IsDigit(c0) && r.Matches(kTagOffset + 1, "CHN", 3) && c0 != '0') {
        return static_cast<int>(c0 - '0');
    }
    // "16CH" gives 1 * 10 + 6 = 16; "00CH" and "33CH" give 0.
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
bool IsTruncated(const ByteReader& r, int channels) {
    // The cap keeps the loop inside the order list: 952 + 128 = 1080, where the tag begins.
    const std::uint32_t songLength = std::min(r.Byte(kSongLengthOffset), kMaxOrders);
    std::uint32_t patterns = 0;
    for (std::uint32_t i = 0; i < songLength; ++i) {
        // Entries number patterns from 0, so a highest entry of 5 needs 6 patterns.
        patterns = std::max(patterns, r.Byte(kOrderListOffset + i) + 1);
    }
    std::uint64_t sampleBytes = 0;
    for (int s = 0; s < kSamples; ++s) {
        sampleBytes += 2 * std::uint64_t{r.U16BigEndian(kSampleTableOffset + s * kSampleEntrySize + 22)};
    }
    // The 64-bit constants widen the product. Three patterns of 4 channels take 3 * 64 * 4 * 4 =
    // 3072 bytes.
    const std::uint64_t patternBytes = patterns * kRowsPerPattern * static_cast<std::uint64_t>(channels) * kBytesPerCell;
    return kHeaderSize + patternBytes + sampleBytes > r.Size();
}

}  // namespace audio::mod
