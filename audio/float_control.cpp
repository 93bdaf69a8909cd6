#include "audio/float_control.h"

namespace audio {

#if defined(__i386__) || defined(__x86_64__)

namespace {

constexpr std::uint32_t kMxcsrAllMasks = 0x1F80;
constexpr std::uint32_t kMxcsrFlags = 0x003F;

// Pending exceptions are cleared first so that loading the new word cannot raise one.
void InstallX87ControlWord(std::uint16_t word) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

void WriteMxcsr(std::uint32_t value) {
    asm volatile("ldmxcsr %0" : : "m"(value));
}

}  // namespace

std::uint16_t ReadX87ControlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::uint32_t ReadMxcsr() {
    std::uint32_t value = 0;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

FloatControlScope::FloatControlScope() : savedX87_(ReadX87ControlWord()), savedMxcsr_(ReadMxcsr()) {
    InstallX87ControlWord(kInstalledX87ControlWord);
    WriteMxcsr((savedMxcsr_ | kMxcsrAllMasks) & ~kMxcsrFlags);
}

FloatControlScope::~FloatControlScope() {
    InstallX87ControlWord(savedX87_);
    WriteMxcsr(savedMxcsr_ & ~kMxcsrFlags);
}

#else

FloatControlScope::FloatControlScope() {
    // Saves the environment, clears the flags and switches to non-stop mode in one call.
    std::feholdexcept(&savedEnv_);
}

FloatControlScope::~FloatControlScope() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&savedEnv_);
}

#endif

}  // namespace audio
