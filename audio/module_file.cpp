#include "audio/module_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string NativePath(const char* path) {
    std::string native(path);
#if !defined(_WIN32)
    std::replace(native.begin(), native.end(), '\\', '/');
#endif
    return native;
}

std::optional<FileBytes> ReadModuleFile(const std::string& path) {
    // Opened without blocking and checked afterwards: whatever sits under the name at the moment
    // of the open is what gets checked, so a FIFO or device swapped in can neither block nor
    // stream forever.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            // Started under too low a limit of descriptors: every song would be silent without a
            // word, so the lack is said, once for the whole run.
            static std::atomic<bool> told{false};
            if (!told.exchange(true)) {
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                std::fprintf(stderr, "%s: too few file descriptors to read the songs (the limit is %llu); a song that "
                             "cannot be read stays silent\n",
                             program_invocation_short_name, static_cast<unsigned long long>(limit.rlim_cur));
            }
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxModuleFileBytes) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    FileBytes data(size, FileBytes::Placement::StartupSlab);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(file.get(), data.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A file that shrank between fstat and read is as good as truncated.
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return data;
}

}  // namespace audio
