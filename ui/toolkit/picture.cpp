/*
 * Keeps a list of extensions with their readers and hands picture data to the reader that matches.
 * Lookup and removal search from the newest entry back, so a later registration hides an earlier
 * one until it is removed. The list has no lock.
 */
#include "ui/toolkit/picture.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ui {

namespace {

struct Registration {
    std::string extension;
    GraphicReader reader;
};

// Built on first use, so formats can register during static initialisation.
std::vector<Registration>& Registry() {
    static std::vector<Registration> registry;
    return registry;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

void RegisterPictureFormat(std::string_view extension, GraphicReader reader) {
    Registry().push_back({Lower(extension), reader});
}

void UnregisterPictureFormat(std::string_view extension, GraphicReader reader) {
    auto& registry = Registry();
    const std::string name = Lower(extension);
    const auto found = std::find_if(registry.rbegin(), registry.rend(),
                                    [&](const Registration& r) { return r.extension == name && r.reader == reader; });
    if (found != registry.rend()) {
        // base() points one past a reverse iterator's element; stepping on first makes it point at
        // the match itself.
        registry.erase(std::next(found).base());
    }
}

std::unique_ptr<Graphic> ReadPicture(std::string_view extension, PictureData data) {
    const auto& registry = Registry();
    const std::string name = Lower(extension);
    const auto found =
        std::find_if(registry.rbegin(), registry.rend(), [&](const Registration& r) { return r.extension == name; });
    if (found == registry.rend()) {
        throw UnknownPictureFormat("Unknown picture file extension (." + std::string(extension) + ")");
    }
    return found->reader(data);
}

}  // namespace ui
