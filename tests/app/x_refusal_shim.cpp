// Preloaded into the program: the first ZOQ_REFUSE_X_OPENS calls of XOpenDisplay fail, as an X
// server busy with other clients now and then refuses a connection. Each refusal adds a line to
// the file ZOQ_REFUSE_X_LOG names, if any.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" Display* XOpenDisplay(const char* name) {
    static std::atomic<long> refused{0};
    const char* count = std::getenv("ZOQ_REFUSE_X_OPENS");
    if (count != nullptr && refused.fetch_add(1) < std::atol(count)) {
        if (const char* log = std::getenv("ZOQ_REFUSE_X_LOG")) {
            if (std::FILE* file = std::fopen(log, "a")) {
                std::fputs("refused\n", file);
                std::fclose(file);
            }
        }
        return nullptr;
    }
    using Open = Display* (*)(const char*);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return next(name);
}
