// Stands in for the player: the main window's six event methods only record that they ran.
#pragma once

#include <string>
#include <vector>

namespace recording_player {

// Names of the handlers run, in order.
std::vector<std::string>& Calls();
// The title FormCreate puts into the label, as the player does with song 1's.
inline const std::string kFirstTitle = "vintu - rostiga r\xE4" "cken";

}  // namespace recording_player
