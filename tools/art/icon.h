// The program icon: a pale blue folder with a compact disc in front, drawn from vector shapes at each size.
#pragma once

#include <array>

#include "tools/art/image.h"

namespace draw_art {

inline constexpr std::array<int, 8> kIconSizes{16, 24, 32, 48, 64, 72, 96, 128};

RgbaImage DrawIcon(int size);

}  // namespace draw_art
