#include <gtest/gtest.h>

#include <cmath>

#include "audio/float_control.h"

#if defined(__i386__) || defined(__x86_64__)

namespace {

void LoadX87(std::uint16_t word) { asm volatile("fnclex\n\tfldcw %0" : : "m"(word)); }
void LoadMxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

constexpr std::uint32_t kMxcsrMasks = 0x1F80;
constexpr std::uint32_t kDivideByZeroMask = 0x0200;
constexpr std::uint16_t kX87DivideByZeroMask = 0x0004;
// Bit 6 of the x87 control word is reserved and reads back as set whatever was loaded.
constexpr std::uint16_t kX87ReservedBit = 0x0040;

TEST(FloatControl, MasksEverythingInsideAndRestoresWhatItFound) {
    const std::uint16_t originalX87 = audio::ReadX87ControlWord();
    const std::uint32_t originalMxcsr = audio::ReadMxcsr();
    // Start from a state with division by zero unmasked, so both installing and restoring show.
    const std::uint16_t unmaskedX87 = originalX87 & ~kX87DivideByZeroMask;
    const std::uint32_t unmaskedMxcsr = originalMxcsr & ~kDivideByZeroMask;
    LoadX87(unmaskedX87);
    LoadMxcsr(unmaskedMxcsr);
    {
        audio::FloatControlScope scope;
        EXPECT_EQ(audio::ReadX87ControlWord() & ~kX87ReservedBit, 0x133F);
        EXPECT_EQ(audio::ReadMxcsr() & kMxcsrMasks, kMxcsrMasks);
        volatile double zero = 0.0;
        EXPECT_TRUE(std::isinf(1.0 / zero));  // would trap with the exception unmasked
    }
    EXPECT_EQ(audio::ReadX87ControlWord(), unmaskedX87);
    EXPECT_EQ(audio::ReadMxcsr() & kMxcsrMasks, unmaskedMxcsr & kMxcsrMasks);
    LoadX87(originalX87);
    LoadMxcsr(originalMxcsr);
}

}  // namespace

#endif
