// capture_matches CAPTURE SONG MIN_FRAMES
// Exits 0 when the float stereo audio in CAPTURE, from its first sound on, is sample-identical
// to the decoder's own rendering of SONG (44.1 kHz, read in blocks of 512 frames) for at least
// MIN_FRAMES frames. Prints how many frames matched.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "tests/audio/fixtures.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: capture_matches CAPTURE SONG MIN_FRAMES\n");
        return 2;
    }
    try {
        const std::vector<float> captured = fixtures::ReadFloats(argv[1]);
        const std::size_t minFrames = std::strtoul(argv[3], nullptr, 10);
        // Room for a lead-in of silence before the song's first sound.
        const int frames = static_cast<int>(captured.size() / 2) + 4096;
        const std::vector<float> expected = fixtures::Reference(fixtures::ReadBytes(argv[2])).Render(frames);

        const std::size_t start = fixtures::FirstSound(captured), expectedStart = fixtures::FirstSound(expected);
        std::size_t matched = 0;
        while (start + matched < captured.size() && expectedStart + matched < expected.size() &&
               captured[start + matched] == expected[expectedStart + matched]) {
            ++matched;
        }
        std::printf("%zu of %zu frames after the first sound match\n", matched / 2, (captured.size() - start) / 2);
        return matched / 2 >= minFrames ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "capture_matches: %s\n", e.what());
        return 2;
    }
}
