/*
 * Runs the drawing program through the shell and checks its exit codes, and compares the files it
 * draws with the art in the source tree. Each test works on its own path below the temporary
 * folder, removed before and after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kArtFiles[] = {"back.jpg",    "play.jpg",    "stop.jpg",    "fwd.jpg",     "bwd.jpg",
                                 "icon-16.png", "icon-24.png", "icon-32.png", "icon-48.png", "icon-64.png",
                                 "icon-72.png", "icon-96.png", "icon-128.png"};

std::vector<char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DrawArt : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zoq-draw-art-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers of an earlier process with the same id. The folder is not created here, so
    // the redraw test hands the program a path that does not exist yet.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static int Run(const std::string& arguments) {
    // The arguments reach the shell as they are, so callers quote paths themselves: "" passes no
    // argument, "''" an empty one.
    const std::string command = std::string("'") + ZOQ_DRAW_ART + "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(DrawArt, RedrawsTheCommittedArtByteForByte) {
  ASSERT_EQ(Run("'" + dir_.string() + "'"), 0);
  for (const char* name : kArtFiles) {
    SCOPED_TRACE(name);
    const std::vector<char> drawn = ReadAll(dir_ / name);
    const std::vector<char> committed = ReadAll(fs::path(ZOQ_ART_SOURCE_DIR) / name);
    // ReadAll gives an empty vector for an unreadable file, so without this two missing files
    // would compare equal.
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(drawn == committed) << "ui/art/" << name << " differs from what zoq-draw-art draws now";
  }
}

TEST_F(DrawArt, RefusesAMissingOrUnusableOutputDirectory) {
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run("''"), 2);
  fs::create_directories(dir_);
  const fs::path file = dir_ / "not-a-directory";
  std::ofstream(file) << "x";
  EXPECT_EQ(Run("'" + file.string() + "'"), 1);
  EXPECT_EQ(fs::file_size(file), 1u);
}

}  // namespace
