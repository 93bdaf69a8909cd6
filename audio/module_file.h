// Reading a module file from disk, whole, before its structure is checked and it is handed to the
// decoder. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/file_bytes.h"

namespace audio {

// Far above any real module (the largest FastTracker 2 song is a few MiB); a larger file is
// refused without being read.
inline constexpr std::uint64_t kMaxModuleFileBytes = 64ull << 20;

// The path as the file system sees it: '\' separates folders as well as '/'.
std::string NativePath(const char* path);

// The whole content of a regular, non-empty file of at most kMaxModuleFileBytes, in the start-up
// slab; nothing for anything else. The file is opened without blocking and what was opened is
// checked, so a FIFO or device put in its place is never read.
std::optional<FileBytes> ReadModuleFile(const std::string& path);

}  // namespace audio
