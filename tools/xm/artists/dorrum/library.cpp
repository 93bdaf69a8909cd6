#include "tools/xm/artists/dorrum/dorrum.h"

namespace songs::dorrum {

const InstrumentLibrary& library() {
    // dorrum samples his tones at 22 kHz and his drums at 32 kHz, in 16 bits (his Amiga songs in 8
    // bits at low rates, a bank of their own), and sets his peaks lower, each of its own; his
    // plain basses are synths that breathe, his pads sweep wide, his kit is deep and soft, and long
    // notes fade slowly under a gentle volume slide. The spare instrument slots carry a signature,
    // greetings and a word to the listener.
    static const InstrumentLibrary kLibrary({.bank = {.rate = 22050, .drum_rate = 32000, .sixteen_bit = true},
                                                 .peak_base = 0.42,
                                                 .peak_step = 0.1,
                                                 .pad_sweep = 0.75,
                                                 .plain_bass = synth::breathing_synth_bass(),
                                                 .lead_vibrato_cents = 10,
                                                 .kit = synth::deep_soft_kit(),
                                                 .tail_slide = 1,
                                                 .signature = {"", "-- dorrum / zoq --", "hi vintu & qef!"},
                                                 .sign_off = {"thanks for listening"}});
    return kLibrary;
}

}  // namespace songs::dorrum
