// zoq-draw-art <output-dir>: draws the window's five pictures and the program icon into <output-dir>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/art/background.h"
#include "tools/art/button_art.h"
#include "tools/art/encode.h"
#include "tools/art/icon.h"

namespace {

// Lower qualities leave the buttons' hard two-colour edges 7 to 13 levels off after the float inverse DCT; 100 keeps
// them within 3.
constexpr int kJpegQuality = 100;

struct ButtonFile {
  button_art::Button button;
  const char* name;
  const char* description;
};

constexpr ButtonFile kButtons[] = {
    {button_art::Button::Play, "play.jpg", "ZOQ Sonavell #1 play button"},
    {button_art::Button::Stop, "stop.jpg", "ZOQ Sonavell #1 stop button"},
    {button_art::Button::Forward, "fwd.jpg", "ZOQ Sonavell #1 next song button"},
    {button_art::Button::Back, "bwd.jpg", "ZOQ Sonavell #1 previous song button"},
};

// Appends pixels row by row from the top, the order RgbImage expects, giving 25 * 25 * 3 = 1875
// bytes.
draw_art::RgbImage DrawButton(button_art::Button button) {
  draw_art::RgbImage image{button_art::kSize, button_art::kSize, {}};
  for (int y = 0; y < button_art::kSize; ++y) {
    for (int x = 0; x < button_art::kSize; ++x) {
      const button_art::Rgb c = button_art::PixelColour(button, x, y);
      image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
    }
  }
  return image;
}

bool Write(const std::filesystem::path& path, const std::vector<unsigned char>& data) {
  // The encoders signal failure with an empty vector, so encoding errors are reported here, before
  // a file is created or truncated.
  if (data.empty()) {
    std::fprintf(stderr, "zoq-draw-art: could not encode %s\n", path.string().c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing before the test matters: buffered bytes may be written only now, and a failed flush
  // shows up in the stream state. A failed open is caught by the same test.
  out.close();
  if (!out) {
    std::fprintf(stderr, "zoq-draw-art: could not write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, failed work with 1, so a calling script can tell them apart.
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: zoq-draw-art <output-dir>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // create_directories reports no error for a directory that already exists, so the tool can run
  // again into the same place.
  if (error || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "zoq-draw-art: %s is not a usable directory\n", dir.string().c_str());
    return 1;
  }

  bool ok = Write(dir / "back.jpg",
                  draw_art::EncodeJpeg(draw_art::DrawBackground(), kJpegQuality, "ZOQ Sonavell #1 background"));
  for (const ButtonFile& file : kButtons) {
    // Write stands left of && so that it runs even after an earlier failure; the remaining
    // pictures are still attempted, and one failure is enough to make the exit code 1.
    ok = Write(dir / file.name, draw_art::EncodeJpeg(DrawButton(file.button), kJpegQuality, file.description)) && ok;
  }
  for (int size : draw_art::kIconSizes) {
    const std::string name = "icon-" + std::to_string(size) + ".png";
    ok = Write(dir / name, draw_art::EncodePng(draw_art::DrawIcon(size))) && ok;
  }
  return ok ? 0 : 1;
}
