/*
 * Puts a test's hook in front of three decoder member functions. The linker sends calls of each to
 * its __wrap_ function here, which runs the hook, then forwards the same arguments to the
 * decoder's own code under the __real_ name.
 */
#include "tests/audio/decoder_faults.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace openmpt {
class module;
}

namespace decoder_faults {

namespace {

std::atomic<Fault> current{nullptr};

void Inject(Call call) {
    // Loaded once into a local: with a second load, a Set(nullptr) in between would make this call
    // null.
    if (const Fault fault = current.load()) {
        fault(call);
    }
}

}  // namespace

// A thread that has already loaded the old fault may still run it after this returns.
void Set(Fault fault) { current.store(fault); }

}  // namespace decoder_faults

// The decoder's own members, by their linker names; a member called as a function takes the
// object first. Set once a decoder is made (the repeat count), reading a block, rewinding.
void RealSetRepeatCount(openmpt::module* self, std::int32_t count) __asm__("__real__ZN7openmpt6module16set_repeat_countEi");
std::size_t RealReadStereo(openmpt::module* self, std::int32_t rate, std::size_t frames, float* out) __asm__(
    "__real__ZN7openmpt6module23read_interleaved_stereoEimPf");
double RealSetPosition(openmpt::module* self, std::int32_t order, std::int32_t row) __asm__(
    "__real__ZN7openmpt6module22set_position_order_rowEii");

void WrapSetRepeatCount(openmpt::module* self, std::int32_t count) __asm__("__wrap__ZN7openmpt6module16set_repeat_countEi");
// The label must spell the mangled parameter types: i, m and Pf are int, unsigned long and float*.
std::size_t WrapReadStereo(openmpt::module* self, std::int32_t rate, std::size_t frames, float* out) __asm__(
    "__wrap__ZN7openmpt6module23read_interleaved_stereoEimPf");
double WrapSetPosition(openmpt::module* self, std::int32_t order, std::int32_t row) __asm__(
    "__wrap__ZN7openmpt6module22set_position_order_rowEii");

void WrapSetRepeatCount(openmpt::module* self, std::int32_t count) {
    decoder_faults::Inject(decoder_faults::Call::Load);
    RealSetRepeatCount(self, count);
}

std::size_t WrapReadStereo(openmpt::module* self, std::int32_t rate, std::size_t frames, float* out) {
    // If this throws, the decoder is not entered, so its position and out stay as they were.
    decoder_faults::Inject(decoder_faults::Call::Read);
    return RealReadStereo(self, rate, frames, out);
}

double WrapSetPosition(openmpt::module* self, std::int32_t order, std::int32_t row) {
    decoder_faults::Inject(decoder_faults::Call::Seek);
    return RealSetPosition(self, order, row);
}
