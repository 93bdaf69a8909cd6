/*
 * Hands out non-owning views of picture bytes compiled in from art_data.inc, so callers never free
 * them.
 */
#include "ui/art/art.h"

#include <array>

namespace art {
namespace {

#include "art_data.inc"

// Smallest first; static storage keeps the span from IconPngs() valid.
const std::array<Bytes, 8> kIcons{icon_16_png, icon_24_png, icon_32_png, icon_48_png,
                                  icon_64_png, icon_72_png, icon_96_png, icon_128_png};

}  // namespace

Bytes Background() { return back_jpg; }
Bytes PlayButton() { return play_jpg; }
Bytes StopButton() { return stop_jpg; }
Bytes ForwardButton() { return fwd_jpg; }
Bytes BackButton() { return bwd_jpg; }

std::span<const Bytes> IconPngs() { return kIcons; }

}  // namespace art
