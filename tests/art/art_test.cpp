/*
 * Decodes the embedded pictures and icons and compares them with what the window expects: file
 * structure, size, colours and transparency. One table of pictures drives the structure and size
 * tests, the button test sets decoded pixels against the colours computed by button_art, and the
 * background is judged by brightness within rectangles. Compressed bytes go through the art_test
 * helpers, which give either an Image or an empty optional, so each test asserts on the result
 * before reading pixels. A failed ASSERT leaves the whole test, so later entries of its loop go
 * unchecked.
 */
#include "ui/art/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "tests/art/decode.h"
#include "tools/art/button_art.h"

namespace {

using art_test::Image;

struct Picture {
  const char* name;
  art::Bytes (*data)();
  int width, height;
};

// Width and height are compared exactly with the decoded picture, so a picture redrawn at another
// size needs its row changed too.
const Picture kPictures[] = {
    {"background", art::Background, 275, 116}, {"play", art::PlayButton, 25, 25}, {"stop", art::StopButton, 25, 25},
    {"forward", art::ForwardButton, 25, 25},   {"back", art::BackButton, 25, 25},
};

TEST(EmbeddedPictures, AreBaselineJfifWithFullChromaRestartsAndExif) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    const auto layout = art_test::ReadJpegLayout(picture.data());
    ASSERT_TRUE(layout.has_value());
    EXPECT_TRUE(layout->jfif);
    EXPECT_FALSE(layout->progressive);
    EXPECT_EQ(layout->components, 3);
    EXPECT_TRUE(layout->all_sampling_1x1);
    // An interval of zero would mean that the file defines no restart markers.
    EXPECT_GT(layout->restart_interval, 0u);
    EXPECT_TRUE(layout->exif);

    // Baseline: a SOF0 frame and no other kind of frame.
    const std::vector<int> markers = art_test::JpegMarkers(picture.data());
    ASSERT_FALSE(markers.empty());
    // JpegMarkers stops once it has recorded 0xda, the start of scan, so this as the last entry
    // shows that the walk got through the header segments without losing its place.
    EXPECT_EQ(markers.back(), 0xda);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xc0), 1);
    for (int m : markers) {
      // Frame headers share the range 0xc1 to 0xcf with three codes that are not frames: 0xc4
      // defines Huffman tables, 0xc8 is reserved and 0xcc sets arithmetic conditioning.
      const bool other_frame = m >= 0xc1 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
      EXPECT_FALSE(other_frame) << "marker " << std::hex << m;
    }
  }
}

TEST(EmbeddedPictures, DecodeToTheirControlSizes) {
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    const auto image = art_test::DecodeJpeg(picture.data());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, picture.width);
    EXPECT_EQ(image->height, picture.height);
    EXPECT_EQ(image->channels, 3);
  }
}

TEST(EmbeddedPictures, ButtonsMatchTheirPixelArt) {
  struct Case {
    art::Bytes (*data)();
    button_art::Button button;
  };
  const Case cases[] = {{art::PlayButton, button_art::Button::Play},
                        {art::StopButton, button_art::Button::Stop},
                        {art::ForwardButton, button_art::Button::Forward},
                        {art::BackButton, button_art::Button::Back}};
  // JPEG is lossy, so each channel may stray this far from the computed colour: 247 passes for
  // 255, 246 does not.
  constexpr int kTolerance = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    const auto image = art_test::DecodeJpeg(c.data());
    ASSERT_TRUE(image.has_value());
    // The loops below run to kSize, so the size has to hold before At is called with their
    // coordinates.
    ASSERT_EQ(image->width, button_art::kSize);
    ASSERT_EQ(image->height, button_art::kSize);
    int worst = 0;
    for (int y = 0; y < button_art::kSize; ++y) {
      for (int x = 0; x < button_art::kSize; ++x) {
        const button_art::Rgb want = button_art::PixelColour(c.button, x, y);
        const std::uint8_t* got = image->At(x, y);
        const int error = std::max({std::abs(got[0] - want.r), std::abs(got[1] - want.g), std::abs(got[2] - want.b)});
        EXPECT_LE(error, kTolerance) << "pixel " << x << "," << y;
        worst = std::max(worst, error);
      }
    }
    // The button's number is part of the key, so one button's figure does not replace another's in
    // the test report.
    RecordProperty("worst_error_" + std::to_string(static_cast<int>(c.button)), worst);
  }
}

// The weights add up to 1, so the result stays within 0 to 255. Only the first three bytes are
// read.
double Luma(const std::uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

struct Region {
  int x0, y0, x1, y1;  // inclusive
};

double MeanLuma(const Image& image, Region r) {
  double sum = 0;
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) sum += Luma(image.At(x, y));
  }
  // Both ends are inclusive, hence the + 1: {85, 0, 140, 15} covers 56 * 16 = 896 pixels. A region
  // with x1 = x0 - 1 would divide by zero.
  return sum / ((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1));
}

// An upper bound on this value asks for at least one dark pixel in the region, while a lower bound
// asks that no pixel be dark.
double MinLuma(const Image& image, Region r) {
  double least = 255;
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) least = std::min(least, Luma(image.At(x, y)));
  }
  return least;
}

TEST(EmbeddedPictures, BackgroundCompositionFollowsItsDescription) {
  const auto image = art_test::DecodeJpeg(art::Background());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 275);
  ASSERT_EQ(image->height, 116);

  // Dark where the ink lies.
  EXPECT_LT(MeanLuma(*image, {85, 0, 140, 15}), 80) << "mass along the top edge";
  EXPECT_LT(MeanLuma(*image, {75, 47, 100, 58}), 90) << "dark area below the mass";
  // The minimum is used for thin strokes, since the white around them would lift a mean over the
  // whole rectangle.
  EXPECT_LT(MinLuma(*image, {110, 78, 135, 86}), 110) << "broad band";
  EXPECT_LT(MinLuma(*image, {160, 30, 205, 45}), 110) << "arm to the right";
  EXPECT_LT(MinLuma(*image, {210, 0, 225, 30}), 200) << "arm hooking up to the top edge";
  EXPECT_LT(MinLuma(*image, {88, 110, 100, 115}), 110) << "stroke leaving the bottom edge";

  // White or nearly where the buttons and the label sit, and along the sides.
  EXPECT_GT(MeanLuma(*image, {150, 75, 274, 115}), 240) << "lower right quarter";
  // The mean above could hide a few dark pixels among so many white ones; the minimum cannot.
  EXPECT_GT(MinLuma(*image, {150, 75, 274, 115}), 200) << "lower right quarter";
  EXPECT_GT(MeanLuma(*image, {0, 0, 40, 115}), 240) << "left strip";
  EXPECT_GT(MeanLuma(*image, {235, 0, 274, 115}), 240) << "right strip";

  // The label's rows: white but for one dark stroke and a haze after it.
  EXPECT_GT(MinLuma(*image, {0, 96, 70, 108}), 200);
  EXPECT_LT(MinLuma(*image, {78, 96, 97, 108}), 100);
  EXPECT_GT(MinLuma(*image, {140, 96, 157, 108}), 230);

  // A near-white ground, and an ink whose darkest part is near-black with a blue-green cast.
  const std::uint8_t* ground = image->At(2, 2);
  EXPECT_NEAR(ground[0], 250, 4);
  EXPECT_NEAR(ground[1], 251, 4);
  EXPECT_NEAR(ground[2], 251, 4);
  const std::uint8_t* darkest = image->At(0, 0);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // The strict comparison keeps the first of equally dark pixels in row order.
      if (Luma(image->At(x, y)) < Luma(darkest)) darkest = image->At(x, y);
    }
  }
  EXPECT_LT(Luma(darkest), 40);
  EXPECT_GT(darkest[1], darkest[0]);
  EXPECT_GT(darkest[2], darkest[0]);
}

TEST(EmbeddedIcon, EightRgbaPngsFrom16To128) {
  const int sizes[] = {16, 24, 32, 48, 64, 72, 96, 128};
  const auto icons = art::IconPngs();
  // Icons and sizes are paired by index, so an extra icon would read past the end of sizes.
  ASSERT_EQ(icons.size(), std::size(sizes));
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const int size = sizes[i];
    SCOPED_TRACE(size);
    const art::Bytes png = icons[i];
    // IHDR: 8 bits per channel, colour type 6 (RGBA).
    ASSERT_GT(png.size(), 26u);
    // The signature takes 8 bytes, the chunk length and type 8 more, width and height another 8,
    // which puts the bit depth at offset 24 and the colour type at 25.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const auto image = art_test::DecodePng(png);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
    const int last = size - 1;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}}) {
      // Channel 3 is alpha: 0 is fully transparent, 255 fully opaque.
      EXPECT_EQ(image->At(x, y)[3], 0) << "corner " << x << "," << y;
    }
    EXPECT_EQ(image->At(size / 2, size / 2)[3], 255);
    // The disc reaches almost to the right and bottom edges.
    EXPECT_EQ(image->At(size * 9 / 10, size * 7 / 10)[3], 255);
    // Integer division scales the point to each size: (11, 14) at 16 pixels, (89, 115) at 128.
    EXPECT_EQ(image->At(size * 7 / 10, size * 9 / 10)[3], 255);
  }
}

}  // namespace
