// Preloaded into the program: writes every playback library call, with its arguments and the
// floating-point control state at that moment, to the file named by ZOQ_CALL_LOG, then passes
// the call on to the real library. With ZOQ_SIGNAL_AFTER="CALL|NUMBER" (CALL as logged, without
// the control state) the process sends itself signal NUMBER as soon as that call has returned
// for the first time: a signal at a known moment, such as the start of a fade. "CALL|NUMBER|PID"
// sends it to process PID instead (the X server, say), and several triggers separated by ';'
// each fire once, in the order given. With ZOQ_NO_THREADS_AFTER="CALL" no thread can be started
// once that call has returned, as in a process that has run out of memory or of threads.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/float_control.h"
#include "audio/fmod.h"

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The log is opened as the shim is loaded, before the program has opened anything, and stays
// open, so that a program short of descriptors (started under a low ulimit -n) still has its
// calls logged; each line is one write.
int logFd = -1;

__attribute__((constructor)) void OpenLog() {
    const char* path = std::getenv("ZOQ_CALL_LOG");
    logFd = path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void Log(const char* format, ...) {
    const int fd = logFd;
    if (fd < 0) {
        return;
    }
    char line[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    length = std::min<int>(length, sizeof line - 1);
#if defined(__i386__) || defined(__x86_64__)
    length += std::snprintf(line + length, sizeof line - length, " | x87=%04" PRIX16 " mxcsr_masks=%04" PRIX32 "\n",
                            audio::ReadX87ControlWord(), audio::ReadMxcsr() & 0x1F80u);
#else
    length += std::snprintf(line + length, sizeof line - length, "\n");
#endif
    length = std::min<int>(length, sizeof line - 1);
    (void)!write(fd, line, static_cast<std::size_t>(length));
}

std::atomic<bool> threadsRefused{false};

// What the tests asked to happen once CALL has returned.
void AfterCall(const char* call) {
    const char* noThreads = std::getenv("ZOQ_NO_THREADS_AFTER");
    if (noThreads != nullptr && std::strcmp(noThreads, call) == 0) {
        threadsRefused = true;
    }
    constexpr int kMaxTriggers = 8;
    static bool sent[kMaxTriggers] = {};
    const char* triggers = std::getenv("ZOQ_SIGNAL_AFTER");
    for (int n = 0; triggers != nullptr && *triggers != '\0' && n < kMaxTriggers; ++n) {
        const char* end = std::strchr(triggers, ';');
        if (end == nullptr) {
            end = triggers + std::strlen(triggers);
        }
        const char* bar = std::find(triggers, end, '|');
        if (!sent[n] && bar != end && std::strlen(call) == static_cast<std::size_t>(bar - triggers) &&
            std::strncmp(call, triggers, static_cast<std::size_t>(bar - triggers)) == 0) {
            sent[n] = true;
            char* after = nullptr;
            const int number = static_cast<int>(std::strtol(bar + 1, &after, 10));
            const pid_t target = after < end && *after == '|' ? static_cast<pid_t>(std::atol(after + 1)) : getpid();
            // Addressed to the process, as a signal from outside is.
            kill(target, number);
        }
        triggers = *end == ';' ? end + 1 : end;
    }
}

// Songs are named by load order, so the log reads the same on every run.
constexpr int kMaxLoads = 64;
FMUSIC_MODULE* loaded[kMaxLoads];
int loadCount = 0;

void Name(FMUSIC_MODULE* mod, char (&out)[16]) {
    if (mod == nullptr) {
        std::snprintf(out, sizeof out, "null");
        return;
    }
    for (int i = 0; i < std::min(loadCount, kMaxLoads); ++i) {
        if (loaded[i] == mod) {
            std::snprintf(out, sizeof out, "song%d", i + 1);
            return;
        }
    }
    std::snprintf(out, sizeof out, "unknown");
}

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    if (threadsRefused) {
        return EAGAIN;
    }
    static const auto next = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return next(thread, attributes, start, argument);
}

FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t channels, uint32_t flags) {
    Log("FSOUND_Init %" PRId32 " %" PRId32 " %" PRIu32, mixrate, channels, flags);
    return Next<decltype(&FSOUND_Init)>("FSOUND_Init")(mixrate, channels, flags);
}

FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name) {
    Log("FMUSIC_LoadSong %s", name);
    FMUSIC_MODULE* mod = Next<decltype(&FMUSIC_LoadSong)>("FMUSIC_LoadSong")(name);
    if (mod != nullptr && loadCount < kMaxLoads) {
        loaded[loadCount] = mod;
    }
    ++loadCount;
    const std::string call = std::string("FMUSIC_LoadSong ") + (name != nullptr ? name : "null");
    AfterCall(call.c_str());
    return mod;
}

#define ZOQ_SONG_CALL(function)                                                 \
    FMOD_BOOL F_API function(FMUSIC_MODULE* mod) {                              \
        char name[16];                                                          \
        Name(mod, name);                                                        \
        Log(#function " %s", name);                                             \
        const FMOD_BOOL result = Next<decltype(&function)>(#function)(mod);     \
        char call[48];                                                          \
        std::snprintf(call, sizeof call, #function " %s", name);                \
        AfterCall(call);                                                        \
        return result;                                                          \
    }

ZOQ_SONG_CALL(FMUSIC_PlaySong)
ZOQ_SONG_CALL(FMUSIC_StopSong)
ZOQ_SONG_CALL(FMUSIC_FreeSong)

void F_API FSOUND_Close(void) {
    Log("FSOUND_Close");
    Next<decltype(&FSOUND_Close)>("FSOUND_Close")();
}

}  // extern "C"
