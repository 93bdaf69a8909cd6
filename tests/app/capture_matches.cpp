// capture_matches CAPTURE SONG MIN_FRAMES
// Exits 0 when the float stereo audio in CAPTURE, from its first sound on, is sample-identical
// to the decoder's own rendering of SONG (44.1 kHz, read in blocks of 512 frames) for at least
// MIN_FRAMES frames. Prints how many frames matched.
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

std::vector<char> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t FirstSound(const std::vector<float>& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == 0.0f) {
        ++i;
    }
    return i - i % 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: capture_matches CAPTURE SONG MIN_FRAMES\n");
        return 2;
    }
    const std::vector<char> raw = ReadAll(argv[1]);
    std::vector<float> captured(raw.size() / sizeof(float));
    std::memcpy(captured.data(), raw.data(), captured.size() * sizeof(float));
    const std::size_t minFrames = std::strtoul(argv[3], nullptr, 10);

    const std::vector<char> song = ReadAll(argv[2]);
    std::ostringstream log;
    openmpt::module module(song.data(), song.size(), log);
    module.set_repeat_count(-1);
    std::vector<float> expected;
    while (expected.size() < captured.size() + 4096) {
        float block[512 * 2];
        module.read_interleaved_stereo(44100, 512, block);
        expected.insert(expected.end(), block, block + 1024);
    }

    const std::size_t start = FirstSound(captured), expectedStart = FirstSound(expected);
    std::size_t matched = 0;
    while (start + matched < captured.size() && captured[start + matched] == expected[expectedStart + matched]) {
        ++matched;
    }
    std::printf("%zu of %zu frames after the first sound match\n", matched / 2, (captured.size() - start) / 2);
    return matched / 2 >= minFrames ? 0 : 1;
}
