#include "ui/toolkit/library_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui {

namespace {

// Far more than any authority file or font configuration holds.
constexpr off_t kLargestSaneFile = 16 << 20;

// Why `path` is not a file to hand to a library; empty where it is one, or is not there at all
// (which the libraries handle themselves).
std::string WhyNotAFile(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        return errno == ENOENT ? std::string() : std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return "it is not a regular file";
    }
    if (status.st_size > kLargestSaneFile) {
        return "it is larger than " + std::to_string(kLargestSaneFile >> 20) + " MiB";
    }
    if (access(path, R_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

}  // namespace

void SetAsideUnreadableLibraryFiles() {
    // libXau reads XAUTHORITY, else ~/.Xauthority; an empty XAUTHORITY names no file.
    const char* authority = std::getenv("XAUTHORITY");
    std::string authorityPath;
    if (authority != nullptr) {
        authorityPath = authority;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        authorityPath = std::string(home) + "/.Xauthority";
    }
    if (!authorityPath.empty()) {
        if (const std::string why = WhyNotAFile(authorityPath.c_str()); !why.empty()) {
            std::fprintf(stderr, "%s: the X authority file \"%s\" (%s) is not read: %s\n", program_invocation_short_name,
                         authorityPath.c_str(), authority != nullptr ? "XAUTHORITY" : "HOME", why.c_str());
            setenv("XAUTHORITY", "", 1);
        }
    }
    // Without FONTCONFIG_FILE, fontconfig reads the system's configuration.
    if (const char* fonts = std::getenv("FONTCONFIG_FILE"); fonts != nullptr && *fonts != '\0') {
        if (const std::string why = WhyNotAFile(fonts); !why.empty()) {
            std::fprintf(stderr, "%s: the font configuration \"%s\" (FONTCONFIG_FILE) is not read, the system's is: %s\n",
                         program_invocation_short_name, fonts, why.c_str());
            unsetenv("FONTCONFIG_FILE");
        }
    }
}

}  // namespace ui
