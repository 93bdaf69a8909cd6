// The window's background picture: soft ink swirls on white, 275 x 116.
#pragma once

#include "tools/art/image.h"

namespace draw_art {

inline constexpr int kBackgroundWidth = 275;
inline constexpr int kBackgroundHeight = 116;

RgbImage DrawBackground();

}  // namespace draw_art
