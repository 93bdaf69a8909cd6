// What a module file's own structure says before the decoder sees it: whether it is whole, and
// whether the decoder is sure to accept it. Pure functions of the bytes; any thread.
#pragma once

#include <cstddef>
#include <span>

namespace audio {

// True for a file whose own structure says it is not whole, for the two formats whose layout is
// walked here:
// - FastTracker 2 Extended Module (version 0x0104, the one FastTracker 2 writes): a header that
//   declares more patterns, instruments, samples or sample data than the file holds, more than
//   the format allows (256 patterns, 128 instruments, 16 samples per instrument), or a header
//   smaller than its fixed part.
// - Protracker-style MOD with a 31-sample header and a channel tag ("M.K.", "FLT4", "6CHN",
//   "16CH", ...): a file shorter than its header, the patterns its order list plays and the
//   sample data its sample table declares.
// The decoder would accept such a file and play silence or garbage where the data is missing, so
// it is rejected instead. Files of other formats (and older Extended Module versions) are judged
// by the decoder alone, which accepts some cut-short files. The walk is linear in the file's size
// and reads nothing outside `data`.
bool IsTruncatedModule(std::span<const std::byte> data);

// True for a file the decoder is sure to accept, so that creating its decoder can wait: an
// Extended Module (any version) whose fixed header passes the decoder's own checks (1 to 127
// channels, the order table and the pattern and instrument headers the header announces at least
// fit in the file). The decoder reads such a file whatever follows, so only running out of memory
// can keep it from playing. False says nothing either way: the decoder has to decide.
bool IsSurelyDecodable(std::span<const std::byte> data);

}  // namespace audio
