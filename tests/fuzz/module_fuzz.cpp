// Any bytes as a song file, through the library's calls in the order the player makes them and
// the render hook: load, play, render, stop, play again, free or close.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/fmod.h"
#include "audio/render.h"

namespace {

constexpr int kRate = 44100;

void RenderAndCheck(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    fmod_render_frames(out.data(), frames);
    for (const float sample : out) {
        if (!std::isfinite(sample)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // No output at all: the library runs without a sound device and the test renders for it.
    setenv("ZOQ_SOUND_OUTPUT", "none", 1);
    // The file lives in memory; the library opens it by name like any other.
    const int fd = memfd_create("song", MFD_CLOEXEC);
    if (fd < 0) {
        std::abort();
    }
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) {
            std::abort();
        }
        done += static_cast<std::size_t>(wrote);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    FSOUND_Init(kRate, 32, 0);
    FMUSIC_MODULE* mod = FMUSIC_LoadSong(path.c_str());
    close(fd);
    if (mod != nullptr) {
        // A handle is a song that plays: one whose decoder is made after the load must be one the
        // decoder accepts.
        if (FMUSIC_PlaySong(mod) == 0) {
            std::abort();
        }
        RenderAndCheck(4096);
        FMUSIC_StopSong(mod);
        RenderAndCheck(512);
        FMUSIC_PlaySong(mod);
        RenderAndCheck(1024);
        // Half the time the song is left for the close to release.
        if (size % 2 == 0) {
            if (FMUSIC_FreeSong(mod) == 0 || FMUSIC_PlaySong(mod) != 0) {
                std::abort();
            }
            RenderAndCheck(512);
        }
    }
    FSOUND_Close();
    return 0;
}
