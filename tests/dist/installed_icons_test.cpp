// The icons an install lays out in the hicolor theme: one per size the art tool draws, each
// decoding at its size, and each the picture the program itself carries at that size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/art/decode.h"
#include "ui/art/art.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHicolor = fs::path(ZOQ_INSTALL_PREFIX) / "share/icons/hicolor";

// A file that cannot be opened gives an empty vector, not an error, so callers test for emptiness.
std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Size 48 gives 48x48/apps/ and the application id with .png below the hicolor folder.
fs::path IconPath(int size) {
  const std::string dir = std::to_string(size) + "x" + std::to_string(size);
  return kHicolor / dir / "apps" / (std::string(ZOQ_APP_ID) + ".png");
}

// Pictures that do not decode are left out and equal widths collapse into one entry, so the set is
// smaller than the list of pictures if either happens.
std::set<int> CarriedSizes() {
  std::set<int> sizes;
  for (const art::Bytes png : art::IconPngs()) {
    const auto image = art_test::DecodePng(png);
    if (image) sizes.insert(image->width);
  }
  return sizes;
}

TEST(InstalledIcons, OneFolderPerSizeTheProgramCarries) {
  const std::set<int> carried = CarriedSizes();
  // This has to hold first: otherwise the expected folders would be built from an incomplete list
  // of sizes.
  ASSERT_EQ(carried.size(), art::IconPngs().size()) << "every carried icon decodes, each at its own size";
  std::set<std::string> expected, installed;
  for (const int size : carried) expected.insert(std::to_string(size) + "x" + std::to_string(size));
  // Every entry directly under hicolor counts, so a stray file or an extra size fails the
  // comparison just as a missing folder does.
  for (const auto& entry : fs::directory_iterator(kHicolor)) installed.insert(entry.path().filename().string());
  EXPECT_EQ(installed, expected);
}

TEST(InstalledIcons, EachDecodesAtItsSizeAndIsTheCarriedPicture) {
  for (const art::Bytes carried : art::IconPngs()) {
    const auto carriedImage = art_test::DecodePng(carried);
    // Stops the test here, as the next line dereferences the result.
    ASSERT_TRUE(carriedImage);
    const int size = carriedImage->width;
    SCOPED_TRACE(size);
    const std::vector<unsigned char> installed = ReadAll(IconPath(size));
    ASSERT_FALSE(installed.empty()) << IconPath(size) << " is missing or empty";
    const auto image = art_test::DecodePng(installed);
    ASSERT_TRUE(image) << IconPath(size) << " does not decode";
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
    // Compares the encoded bytes, not the pixels, so a re-encoded but identical picture fails. The
    // plain bool keeps a failure from printing both files.
    EXPECT_TRUE(std::vector<unsigned char>(carried.begin(), carried.end()) == installed);
  }
}

}  // namespace
