// The structure of a FastTracker 2 Extended Module, walked without decoding it: whether the file
// is whole, and whether the decoder is sure to accept it. Pure functions of the bytes.
#pragma once

#include "audio/byte_reader.h"

namespace audio::xm {

// The magic "Extended Module: " at the start.
bool HasMagic(const ByteReader& r);
// False for a header of a version other than 0x0104 (the one FastTracker 2 writes), whose layout
// is not walked; one too short to hold its version counts as 0x0104's (and is cut short).
bool IsWalkedVersion(const ByteReader& r);
// For version 0x0104: a header that declares more patterns, instruments, samples or sample data
// than the file holds, more than the format allows, or a header smaller than its fixed part.
bool IsTruncated(const ByteReader& r);
// The checks the decoder makes before it reads an Extended Module of any version: past them it
// loads whatever the file holds.
bool HeaderAccepted(const ByteReader& r);

}  // namespace audio::xm
