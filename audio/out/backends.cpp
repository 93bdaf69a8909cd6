/*
 * Decides which sound outputs are offered: ZOQ_SOUND_OUTPUT is asked first, then SDL_AUDIODRIVER,
 * then the kBackends entries marked as tried, in table order. A usable name gives a list of one,
 * "none" an empty list, and an unusable name a message before the later choices apply.
 */
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "audio/out/output.h"

namespace audio::out {

std::vector<std::unique_ptr<Backend>> ChooseBackends() {
    std::vector<std::unique_ptr<Backend>> chosen;
    if (const char* named = std::getenv("ZOQ_SOUND_OUTPUT"); named != nullptr && *named != '\0') {
        const std::string_view text(named);
        if (text == "none") {
            return chosen;
        }
        const std::string_view name = text.substr(0, text.find(':'));
        // "file:a:b" splits at its first colon into "file" and "a:b"; without a colon the argument
        // is empty.
        const std::string argument(name.size() < text.size() ? text.substr(name.size() + 1) : std::string_view());
        for (const BackendEntry& entry : kBackends) {
            if (name != entry.name) {
                continue;
            }
            // A null result ends the search and leads to the message below, as an unknown name
            // does.
            if (auto backend = entry.make(argument)) {
                chosen.push_back(std::move(backend));
                return chosen;
            }
            break;
        }
        std::fprintf(stderr, "%s: ZOQ_SOUND_OUTPUT names no sound output (pulse, sdl, null, file:PATH, none): %s\n",
                     program_invocation_short_name, named);
    }
    // A driver the user names is SDL's to find.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver != nullptr) {
        chosen.push_back(MakeSdl({}));
        return chosen;
    }
    for (const BackendEntry& entry : kBackends) {
        if (entry.tried) {
            chosen.push_back(entry.make({}));
        }
    }
    return chosen;
}

}  // namespace audio::out
