// The file output: a sound card that writes what it plays to a WAV file (32-bit float, the
// mixer's rate, stereo), at the pace a sound card would take it. Each opening starts the file
// afresh; its length is filled in at the closing. Only when named, as "file:PATH".
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "audio/out/paced.h"

namespace audio::out {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV files are little-endian, as the samples are written");

constexpr std::uint32_t kHeaderBytes = 44;
// What the header says of the lengths while the file is being written: not known yet.
constexpr std::uint32_t kUnknownLength = 0xffffffff;

bool WriteAll(int fd, const void* data, std::size_t bytes, off_t at) {
    const auto* from = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, from, bytes, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        from += n;
        bytes -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

class WavFile {
public:
    WavFile(int fd, std::int32_t rate) : fd_(fd), rate_(rate) {}
    ~WavFile() {
        // The lengths, now that they are known; a file too long for them keeps "not known".
        if (ok_ && dataBytes_ <= kUnknownLength - kHeaderBytes) {
            WriteHeader(static_cast<std::uint32_t>(dataBytes_));
        }
        ::close(fd_);
    }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool WriteHeader(std::uint32_t dataBytes) {
        const std::uint32_t riffBytes = dataBytes == kUnknownLength ? kUnknownLength : dataBytes + kHeaderBytes - 8;
        const std::uint16_t channels = kOutputChannels, bits = 32, blockAlign = channels * bits / 8;
        const std::uint32_t rate = static_cast<std::uint32_t>(rate_), byteRate = rate * blockAlign;
        const std::uint32_t fmtBytes = 16;
        const std::uint16_t ieeeFloat = 3;
        unsigned char header[kHeaderBytes];
        unsigned char* at = header;
        const auto put = [&](const void* field, std::size_t size) {
            std::memcpy(at, field, size);
            at += size;
        };
        put("RIFF", 4);
        put(&riffBytes, 4);
        put("WAVEfmt ", 8);
        put(&fmtBytes, 4);
        put(&ieeeFloat, 2);
        put(&channels, 2);
        put(&rate, 4);
        put(&byteRate, 4);
        put(&blockAlign, 2);
        put(&bits, 2);
        put("data", 4);
        put(&dataBytes, 4);
        ok_ = WriteAll(fd_, header, sizeof header, 0);
        return ok_;
    }

    // The output's thread only.
    bool Append(const float* samples, int frames) {
        const std::size_t bytes = static_cast<std::size_t>(frames) * kOutputChannels * sizeof(float);
        ok_ = ok_ && WriteAll(fd_, samples, bytes, static_cast<off_t>(kHeaderBytes + dataBytes_));
        dataBytes_ += bytes;
        return ok_;
    }

private:
    const int fd_;
    const std::int32_t rate_;
    std::uint64_t dataBytes_ = 0;
    bool ok_ = true;
};

class FileBackend final : public Backend {
public:
    explicit FileBackend(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) override {
        failure = Failure::NoAnswer;
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            return nullptr;
        }
        auto file = std::make_shared<WavFile>(fd, request.mixer.SampleRate());
        if (!file->WriteHeader(kUnknownLength)) {
            return nullptr;
        }
        auto output = std::make_unique<PacedOutput>(
            request.mixer, request.notify,
            [file](const float* samples, int frames) { return file->Append(samples, frames); });
        if (!output->Start()) {
            return nullptr;
        }
        failure = Failure::None;
        return output;
    }

private:
    const std::string path_;
};

}  // namespace

std::unique_ptr<Backend> MakeFile(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    return std::make_unique<FileBackend>(path);
}

}  // namespace audio::out
