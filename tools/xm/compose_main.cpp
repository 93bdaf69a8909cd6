// zoq-compose <output-dir>: writes the thirteen songs of the music disk into output-dir.
#include "tools/xm/songs.h"
#include "tools/xm/xm_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>

// Exits with 2 for wrong usage, 1 for a failure and 0 once every song is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zoq-compose <output-dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        std::filesystem::create_directories(dir);
        for (std::size_t i = 0; i < songs::kSongCount; ++i) {
            // Songs are composed and written one by one, so a failure stops the run but leaves the
            // files already written. The file name comes from the finished plan, which compose()
            // has checked against the song table.
            const songs::ComposedSong song = songs::compose(i);
            const std::filesystem::path path = dir / song.plan.file_name;
            if (!xm::write_file(path, xm::serialize(song.module))) {
                std::fprintf(stderr, "zoq-compose: cannot write %s\n", path.string().c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoq-compose: %s\n", e.what());
        return 1;
    }
    return 0;
}
