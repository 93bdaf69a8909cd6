// The four transport buttons as exact two-colour pixel art, 25 x 25 pixels each.
#pragma once

#include <cstdint>

namespace button_art {

enum class Button { Play, Stop, Forward, Back };

inline constexpr int kSize = 25;

struct Rgb {
  std::uint8_t r, g, b;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kGround{255, 255, 255};
inline constexpr Rgb kInk{106, 134, 144};

// True where pixel (x, y) of the button is ink; false for ground and for any point outside the 25 x 25 square.
bool IsInk(Button button, int x, int y);

// kInk or kGround for pixel (x, y).
Rgb PixelColour(Button button, int x, int y);

}  // namespace button_art
