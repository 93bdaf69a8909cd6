/*
 * Each handler appends its own name to one shared list, so a test can check which ran and in what
 * order; FormCreate also sets the title label's caption.
 */
#include "tests/ui/recording_player.h"

#include "player/main.h"

namespace recording_player {

std::vector<std::string>& Calls() {
    // Built on first use and kept until the process exits, so names accumulate across forms unless
    // a caller clears the list.
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace recording_player

using recording_player::Calls;

void TfrmMainEvents::FormCreate(TObject*) {
    Calls().push_back("FormCreate");
    TitleCaption().SetCaption(recording_player::kFirstTitle);
}
void TfrmMainEvents::FormDestroy(TObject*) { Calls().push_back("FormDestroy"); }
void TfrmMainEvents::imgFwdClick(TObject*) { Calls().push_back("imgFwdClick"); }
void TfrmMainEvents::imgPlayClick(TObject*) { Calls().push_back("imgPlayClick"); }
void TfrmMainEvents::imgStopClick(TObject*) { Calls().push_back("imgStopClick"); }
void TfrmMainEvents::imgBwdClick(TObject*) { Calls().push_back("imgBwdClick"); }
