#include "tools/xm/artists/vintu/vintu.h"

namespace songs::vintu {

const InstrumentLibrary& library() {
    // vintu samples at 22 kHz in 16 bits on his PC, each at a peak of its own (his Amiga songs keep
    // the 8-bit, low-rate samples of his old disks: a bank of their own); he picks his basses,
    // keeps his pads fairly still, plays a dry and driven kit and lets long lead notes fade on a
    // quick volume slide. The spare instrument slots carry a signature and
    // greetings.
    static const InstrumentLibrary kLibrary({.bank = {.rate = 22050, .drum_rate = 22050, .sixteen_bit = true},
                                                 .peak_base = 0.48,
                                                 .peak_step = 0.09,
                                                 .pad_sweep = 0.45,
                                                 .plain_bass = synth::picked_bass(),
                                                 .lead_vibrato_cents = 14,
                                                 .kit = synth::dry_crunchy_kit(),
                                                 .tail_slide = 2,
                                                 .signature = {"", "vintu of zoq 2026", "greets: dorrum, qef", "and everyone at zoq"},
                                                 .sign_off = {}});
    return kLibrary;
}

}  // namespace songs::vintu
