/*
 * Decides pixel by pixel whether a button shows ink or ground, so no bitmap is stored. IsInk
 * rejects points outside the square, gives the border to the dot pattern and hands the inner
 * points to IsGlyph.
 */
#include "tools/art/button_art.h"

#include <cstdlib>

namespace button_art {
namespace {

constexpr int kLast = kSize - 1;

// The frame's dots come in pairs at 0, 6, 12 and 18, plus the closing pair at 23.
bool IsFrameDot(int i) {
  return i <= 1 || (i >= 6 && i <= 7) || (i >= 12 && i <= 13) || (i >= 18 && i <= 19) || i >= 23;
}

bool IsGlyph(Button button, int x, int y) {
  if (y < 3 || y > 21) return false;
  // d is the distance from the middle row: for Play the right end 17 - d runs from 8 at rows 3 and
  // 21 to 17 at row 12.
  const int d = std::abs(y - 12);
  switch (button) {
    case Button::Play:
      return x >= 8 && x <= 17 - d;
    case Button::Stop:
      return x >= 3 && x <= 21;
    case Button::Forward:
      return (x >= 4 && x <= 13 - d) || (x >= 17 && x <= 20);
    case Button::Back:
      return (x >= 4 && x <= 7) || (x >= 11 + d && x <= 20);
  }
  return false;
}

}  // namespace

bool IsInk(Button button, int x, int y) {
  if (x < 0 || y < 0 || x > kLast || y > kLast) return false;
  const bool top_or_bottom = y == 0 || y == kLast;
  const bool left_or_right = x == 0 || x == kLast;
  if (top_or_bottom || left_or_right) {
    return (top_or_bottom && IsFrameDot(x)) || (left_or_right && IsFrameDot(y));
  }
  return IsGlyph(button, x, y);
}

Rgb PixelColour(Button button, int x, int y) { return IsInk(button, x, y) ? kInk : kGround; }

}  // namespace button_art
