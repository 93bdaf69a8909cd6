/*
 * Sends a file's bytes to the walk its signature calls for, Extended Module before MOD; an unknown
 * format counts as not truncated.
 */
#include "audio/module_check.h"

#include "audio/mod_check.h"
#include "audio/xm_check.h"

namespace audio {

bool IsTruncatedModule(std::span<const std::byte> data) {
    const ByteReader r(data);
    if (xm::HasMagic(r)) {
        // Another version gives false here, without being tried as a MOD.
        return xm::IsWalkedVersion(r) && xm::IsTruncated(r);
    }
    if (const int channels = mod::Channels(r); channels > 0) {
        return mod::IsTruncated(r, channels);
    }
    return false;
}

bool IsSurelyDecodable(std::span<const std::byte> data) {
    return xm::HeaderAccepted(ByteReader(data));
}

}  // namespace audio
