// Reading a module file from disk, before it is handed to the decoder.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// The path as the file system sees it: '\' separates folders as well as '/'.
std::string NativePath(const char* path);

// The whole content of a regular, non-empty file; nothing for anything else.
std::optional<std::vector<std::byte>> ReadModuleFile(const std::string& path);

// True for an Extended Module whose header declares more patterns, instruments or sample data
// than the file holds: a file cut short. The decoder would accept it and play silence or
// garbage where the data is missing, so such a file is rejected instead.
bool IsTruncatedExtendedModule(std::span<const std::byte> data);

}  // namespace audio
