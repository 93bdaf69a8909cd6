// The file output: a sound card that writes what it plays to a WAV file (32-bit float, the
// mixer's rate, stereo), at the pace a sound card would take it. One recording a run: the first
// opening starts the file afresh, each later one writes on at its end, and each closing fills in
// its lengths. A file that cannot be opened or written, or that has no room left, is an output
// that cannot work: what it holds is kept. Only when named, as "file:PATH".
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "audio/out/paced.h"

namespace audio::out {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV files are little-endian, as the samples are written");

constexpr std::uint32_t kHeaderBytes = 44;
// What the header says of the lengths while the file is being written: not known yet.
constexpr std::uint32_t kUnknownLength = 0xffffffff;

// Writes what it can of `bytes` at `at`; how much was written, and errno set when not all.
std::size_t WriteAll(int fd, const void* data, std::size_t bytes, off_t at) {
    const auto* from = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < bytes) {
        const ssize_t n = ::pwrite(fd, from + written, bytes - written, at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    return written;
}

std::string Seconds(std::uint64_t bytes, std::int32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s",
                  static_cast<double>(bytes) / (static_cast<double>(rate) * kOutputChannels * sizeof(float)));
    return text;
}

// The run's one recording: every opening of the output writes on at its end.
class WavFile {
public:
    WavFile(int fd, std::int32_t rate) : fd_(fd), rate_(rate) {}
    ~WavFile() { ::close(fd_); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // While an output writes, the lengths are "not known"; at its closing they are filled in (a
    // file too long for them keeps "not known"). False, with errno set, if the header was not written.
    bool MarkWriting() { return WriteHeader(kUnknownLength); }
    void FillInLengths() {
        // A part of a frame that was written before the room ran out is cut off.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(kHeaderBytes + dataBytes_));
        if (dataBytes_ <= kUnknownLength - kHeaderBytes) {
            WriteHeader(static_cast<std::uint32_t>(dataBytes_));
        }
    }

    // The output's thread only. False once a write has failed; errno tells why.
    bool Append(const float* samples, int frames) {
        const std::size_t bytes = static_cast<std::size_t>(frames) * kOutputChannels * sizeof(float);
        const std::size_t written = WriteAll(fd_, samples, bytes, static_cast<off_t>(kHeaderBytes + dataBytes_));
        // Whole frames only: a part of one is written again with the rest.
        dataBytes_ += written / (kOutputChannels * sizeof(float)) * (kOutputChannels * sizeof(float));
        if (written < bytes) {
            error_ = errno;
            return false;
        }
        return true;
    }
    // The error of the last write that failed; 0 if none has.
    int Error() const { return error_; }
    std::uint64_t DataBytes() const { return dataBytes_; }
    std::int32_t Rate() const { return rate_; }

private:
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
        return WriteAll(fd_, header, sizeof header, 0) == sizeof header;
    }

    const int fd_;
    const std::int32_t rate_;
    // The output's thread while one is open; the supervisor's between.
    std::uint64_t dataBytes_ = 0;
    int error_ = 0;
};

// One opening's hold on the recording: its lengths are filled in when the output goes.
struct Session {
    std::shared_ptr<WavFile> file;
    ~Session() { file->FillInLengths(); }
};

class FileBackend final : public Backend {
public:
    explicit FileBackend(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<Output> Open(const OpenRequest& request, Failure& failure) override {
        failure = Failure::Unusable;
        reason_.clear();
        if (!file_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) {
                reason_ = "cannot open the sound output file " + path_ + " (" + std::strerror(errno) + "); nothing is heard";
                return nullptr;
            }
            file_ = std::make_shared<WavFile>(fd, request.mixer.SampleRate());
        }
        if (!file_->MarkWriting()) {
            reason_ = "cannot write the sound output file " + path_ + " (" + std::strerror(errno) + "); nothing is heard";
            if (file_->DataBytes() == 0) {
                file_.reset();  // tried afresh at the next Play
            }
            return nullptr;
        }
        auto session = std::make_shared<Session>(Session{file_});
        auto output = std::make_unique<PacedOutput>(
            request.mixer, request.notify,
            [session](const float* samples, int frames) { return session->file->Append(samples, frames); },
            [file = file_, path = path_] {
                return "the sound output file " + path + " has no room left (" + std::strerror(file->Error()) +
                       "): it keeps the " + Seconds(file->DataBytes(), file->Rate()) +
                       " recorded; nothing more is heard";
            });
        if (!output->Start()) {
            failure = Failure::NoAnswer;
            return nullptr;
        }
        failure = Failure::None;
        return output;
    }

    std::string Reason() const override { return reason_; }

private:
    const std::string path_;
    std::shared_ptr<WavFile> file_;
    std::string reason_;
};

}  // namespace

std::unique_ptr<Backend> MakeFile(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    return std::make_unique<FileBackend>(path);
}

}  // namespace audio::out
