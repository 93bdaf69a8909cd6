// The structure of a Protracker-style MOD with 31 samples, walked without decoding it: the
// sample table, song length and order list, a four-byte channel tag at 1080, then the patterns
// (64 rows of 4 bytes per channel) and the sample data (lengths in 16-bit words). Pure functions
// of the bytes.
#pragma once

#include "audio/byte_reader.h"

namespace audio::mod {

// The number of channels the tag at 1080 names ("M.K.", "FLT4", "6CHN", "16CH", ...); 0 for no
// tag this walk knows. A non-zero count also says the header before the tag is there.
int Channels(const ByteReader& r);
// A file shorter than its header, the patterns its order list plays and the sample data its
// sample table declares. For a file Channels gave `channels` for.
bool IsTruncated(const ByteReader& r, int channels);

}  // namespace audio::mod
