// write_seeds DIR: writes the seed inputs that come from the tests' own fixtures: small modules
// into DIR/module and label texts into DIR/label_text.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/audio/fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    // Creates missing parents and accepts folders that already exist, so the tool can run again on
    // the same DIR.
    std::filesystem::create_directories(dir / "module");
    std::filesystem::create_directories(dir / "label_text");
    for (int seed = 0; seed < 3; ++seed) {
        // Gives tiny0.xm to tiny2.xm, one for each fixture seed.
        fixtures::WriteBytes(dir / "module" / ("tiny" + std::to_string(seed) + ".xm"), fixtures::TinyModule(seed));
    }
    fixtures::WriteBytes(dir / "module" / "tiny.mod", fixtures::TinyMod());
    fixtures::WriteBytes(dir / "module" / "endless.xm", fixtures::EndlessInstrumentsModule());

    // The explicit length 12 (6 + 1 + 5) keeps the zero byte and what follows it; a plain literal
    // would end at "before". The empty text yields an empty seed file.
    const std::vector<std::string> texts = {
        "Vintu - Rost", "drm&qef - late train", "&Play", "a&&b&", "\tone\ttwo\t", "K\xE4lla \x80 \x81\x8D\x8F\x90\x9D",
        std::string("before\0after", 12), "",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        fixtures::WriteBytes(dir / "label_text" / ("text" + std::to_string(i)), std::vector<std::uint8_t>(texts[i].begin(), texts[i].end()));
    }
    return 0;
}
