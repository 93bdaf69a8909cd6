// The floating-point setting the playback library runs under: every exception masked.
#pragma once

#include <cfenv>
#include <cstdint>

namespace audio {

// Saves the thread's floating-point control state and installs one with all exceptions masked:
// on x86 the x87 control word 0x133F (64-bit precision, round to nearest) and every MXCSR mask
// bit; elsewhere through <cfenv>. The destructor installs the saved state again.
class FloatControlScope {
public:
    FloatControlScope();
    ~FloatControlScope();
    FloatControlScope(const FloatControlScope&) = delete;
    FloatControlScope& operator=(const FloatControlScope&) = delete;

    static constexpr std::uint16_t kInstalledX87ControlWord = 0x133F;

private:
#if defined(__i386__) || defined(__x86_64__)
    std::uint16_t savedX87_ = 0;
    std::uint32_t savedMxcsr_ = 0;
#else
    std::fenv_t savedEnv_{};
#endif
};

#if defined(__i386__) || defined(__x86_64__)
std::uint16_t ReadX87ControlWord();
std::uint32_t ReadMxcsr();
#endif

}  // namespace audio
