// vintu: bright, folky and melodic; quick tempos, swing, plucked and blown instruments.
#ifndef ZOQ_TOOLS_XM_ARTISTS_VINTU_VINTU_H
#define ZOQ_TOOLS_XM_ARTISTS_VINTU_VINTU_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/compose/library.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songs::vintu {

// The artist's instrument library and habits.
const InstrumentLibrary& library();

// The songs, one file each.
ComposedSong rostiga_racken();
ComposedSong vita_stenen();
ComposedSong snigeln_somnade();
ComposedSong bruna_ladan();
ComposedSong pepparrot();
ComposedSong karusell();
ComposedSong tomtar_vid_brasan();

}  // namespace songs::vintu

#endif
