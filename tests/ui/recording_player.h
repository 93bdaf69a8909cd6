// Stands in for the player: each of its commands only records the window's handler that ran it.
#pragma once

#include <string>
#include <vector>

namespace recording_player {

// Names of the handlers run, in order.
std::vector<std::string>& Calls();
// The title start-up selects, as the player does with song 1's.
inline const std::string kFirstTitle = "vintu - rostiga r\xE4" "cken";

}  // namespace recording_player
