// The window's pictures and the program icon, embedded into the program at build time.
#pragma once

#include <cstddef>
#include <span>

namespace art {

using Bytes = std::span<const unsigned char>;

// Baseline JFIF JPEG data, each exactly its control's size.
Bytes Background();  // 275 x 116
Bytes PlayButton();  // 25 x 25
Bytes StopButton();
Bytes ForwardButton();
Bytes BackButton();

// The program icon as PNG data (32-bit RGBA), at 16, 24, 32, 48, 64, 72, 96 and 128 pixels square.
std::span<const Bytes> IconPngs();

}  // namespace art
