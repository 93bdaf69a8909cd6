/*
 * Pins down the button drawings pixel by pixel through IsInk and PixelColour, without decoding a
 * picture. The glyph test reduces a row to its runs of ink and compares those with a table. The
 * other tests cover the dotted frame on the outermost rows and columns, the area of the stop
 * square, and coordinates outside the drawing.
 */
#include "tools/art/button_art.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using button_art::Button;
using Runs = std::vector<std::pair<int, int>>;

// The ink runs of row y inside the frame ring (x = 1..23), as inclusive [first, last] pairs.
Runs InkRuns(Button button, int y) {
  Runs runs;
  for (int x = 1; x <= 23; ++x) {
    if (!button_art::IsInk(button, x, y)) continue;
    // A pixel next to the last run extends it and any other opens a new one. In row 8 of Back, 4
    // to 7 grow into {4, 7}, then 15 is not 8 and starts {15, 20}.
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

struct RowCase {
  Button button;
  int y;
  Runs runs;
};

// Play widens by one pixel a row, from 1 at row 3 to 6 at row 8 and 10 at row 12, and is back to 1
// at row 21. Back is Forward mirrored by x -> 24 - x, so {4, 9} becomes {15, 20}.
TEST(ButtonArt, GlyphRows) {
  const RowCase cases[] = {
      {Button::Play, 2, {}},
      {Button::Play, 3, {{8, 8}}},
      {Button::Play, 8, {{8, 13}}},
      {Button::Play, 12, {{8, 17}}},
      {Button::Play, 21, {{8, 8}}},
      {Button::Play, 22, {}},
      {Button::Stop, 2, {}},
      {Button::Stop, 3, {{3, 21}}},
      {Button::Stop, 12, {{3, 21}}},
      {Button::Stop, 21, {{3, 21}}},
      {Button::Stop, 22, {}},
      {Button::Forward, 3, {{4, 4}, {17, 20}}},
      {Button::Forward, 8, {{4, 9}, {17, 20}}},
      {Button::Forward, 12, {{4, 13}, {17, 20}}},
      {Button::Forward, 21, {{4, 4}, {17, 20}}},
      {Button::Forward, 22, {}},
      {Button::Back, 2, {}},
      {Button::Back, 3, {{4, 7}, {20, 20}}},
      {Button::Back, 8, {{4, 7}, {15, 20}}},
      {Button::Back, 12, {{4, 7}, {11, 20}}},
      {Button::Back, 21, {{4, 7}, {20, 20}}},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(InkRuns(c.button, c.y), c.runs) << "button " << static_cast<int>(c.button) << " row " << c.y;
  }
}

TEST(ButtonArt, DottedFrameIsSharedAndSymmetric) {
  // Pairs repeat every 6 pixels, and 23 is added so that the far corner also has two dots. The
  // symmetry tested is between rows and columns, not left to right: 7 is ink but 17 is not.
  const std::vector<int> dots = {0, 1, 6, 7, 12, 13, 18, 19, 23, 24};
  for (Button button : {Button::Play, Button::Stop, Button::Forward, Button::Back}) {
    for (int edge : {0, 24}) {
      std::vector<int> along_row, along_column;
      for (int i = 0; i < button_art::kSize; ++i) {
        if (button_art::IsInk(button, i, edge)) along_row.push_back(i);
        if (button_art::IsInk(button, edge, i)) along_column.push_back(i);
      }
      EXPECT_EQ(along_row, dots) << "row " << edge;
      EXPECT_EQ(along_column, dots) << "column " << edge;
    }
    // Each corner is an L of three ink pixels; the pixel diagonally inside it is ground.
    EXPECT_FALSE(button_art::IsInk(button, 1, 1));
    EXPECT_FALSE(button_art::IsInk(button, 23, 1));
    EXPECT_FALSE(button_art::IsInk(button, 1, 23));
    EXPECT_FALSE(button_art::IsInk(button, 23, 23));
  }
}

TEST(ButtonArt, StopIsA19By19Square) {
  int ink = 0;
  for (int y = 1; y <= 23; ++y) {
    // Starting at 1 and ending at 23 keeps the frame's dots out of the count.
    for (int x = 1; x <= 23; ++x) ink += button_art::IsInk(Button::Stop, x, y) ? 1 : 0;
  }
  EXPECT_EQ(ink, 19 * 19);
}

TEST(ButtonArt, OutsideTheSquareIsNeverInk) {
  const std::pair<int, int> points[] = {{-1, 0}, {0, -1}, {25, 0}, {0, 25}, {25, 25}, {-1000, 12}, {12, 1000}};
  for (auto [x, y] : points) {
    EXPECT_FALSE(button_art::IsInk(Button::Stop, x, y)) << x << "," << y;
    EXPECT_EQ(button_art::PixelColour(Button::Stop, x, y), button_art::kGround) << x << "," << y;
  }
  // An ink pixel as well, so that a PixelColour that returned ground everywhere would fail.
  EXPECT_EQ(button_art::PixelColour(Button::Stop, 12, 12), button_art::kInk);
}

}  // namespace
