// The two collaborations with kessifon (qef): late train with dorrum, frostige tannen with vintu.
#ifndef ZOQ_TOOLS_XM_ARTISTS_COLLAB_COLLAB_H
#define ZOQ_TOOLS_XM_ARTISTS_COLLAB_COLLAB_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songs::collab {

// The songs, one file each.
ComposedSong late_train();
ComposedSong frostige_tannen();

}  // namespace songs::collab

#endif
