// vintu: bright, folky and melodic; quick tempos, swing, plucked and blown instruments.
#ifndef ZOQ_TOOLS_XM_ARTISTS_VINTU_VINTU_H
#define ZOQ_TOOLS_XM_ARTISTS_VINTU_VINTU_H

#include "tools/xm/compose/arrange.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/xm_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songs::vintu {

// The instrument library, each recipe shaped by its arguments.
xm::Instrument pad(const std::string& name, double brightness, double tilt, double detune, int attack,
                   std::uint32_t seed, bool odd = false);
xm::Instrument bass(const std::string& name, double brightness, double attack_brightness, double tilt, bool odd,
                    int decay, int sustain, std::uint32_t seed);
xm::Instrument lead(const std::string& name, double brightness, double tilt, bool odd, double breath, int attack,
                    xm::AutoVibrato vibrato, std::uint32_t seed);
xm::Instrument organ(const std::string& name, std::vector<double> drawbars, xm::AutoVibrato vibrato, std::uint32_t seed);
xm::Instrument pluck(const std::string& name, double seconds, double damping, double brightness, std::uint32_t seed);
xm::Instrument bell(const std::string& name, std::vector<double> body, double strike, int length, std::uint32_t seed);
// A drum of the artist's own kit; the seed gives each song its own take of it.
xm::Instrument drum(const std::string& name, synth::Drum which, std::uint32_t seed);

// vintu's habits: long lead notes fade with a quick volume slide; the spare instrument slots
// carry a signature and greetings.
void habits(Arrangement& a, std::vector<std::string> message = {});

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
