// dorrum: dark, wide and slow to change; pads, echoes and long patterns.
#ifndef ZOQ_TOOLS_XM_ARTISTS_DORRUM_DORRUM_H
#define ZOQ_TOOLS_XM_ARTISTS_DORRUM_DORRUM_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/library.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songs::dorrum {

// The artist's instrument library and habits.
const InstrumentLibrary& library();

// The songs, one file each.
ComposedSong miss_echo();
ComposedSong harbour_gate();
ComposedSong fjord();
ComposedSong nightrun();

}  // namespace songs::dorrum

#endif
