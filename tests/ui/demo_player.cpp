// A player for window_demo: prints each handler's name as it runs and steps through a few titles.
#include <cstdio>
#include <string>

#include "player/main.h"

namespace {

// The literal is split after \xE4 because a hex escape takes in every hex digit that follows, and
// the c of "cken" is one.
const std::string kTitles[] = {"vintu - rostiga r\xE4" "cken", "dorrum - fjord", "drm&&qef - &late train",
                               "vtu/qef - frostige tannen - a title long enough to cover the buttons"};
// Index of the title shown; the click handlers keep it from 0 to 3 by testing before they step.
int current = 0;

void Say(const char* name) {
    std::printf("%s\n", name);
    // Flushed at once, so a reader on a pipe sees each name as its handler runs.
    std::fflush(stdout);
}

}  // namespace

void TfrmMainEvents::FormCreate(TObject*) {
    Say("FormCreate");
    TitleCaption().SetCaption(kTitles[current]);
}
void TfrmMainEvents::FormDestroy(TObject*) { Say("FormDestroy"); }
void TfrmMainEvents::imgPlayClick(TObject*) { Say("imgPlayClick"); }
void TfrmMainEvents::imgStopClick(TObject*) { Say("imgStopClick"); }
void TfrmMainEvents::imgFwdClick(TObject*) {
    Say("imgFwdClick");
    if (current + 1 < static_cast<int>(std::size(kTitles))) {
        TitleCaption().SetCaption(kTitles[++current]);
    }
}
void TfrmMainEvents::imgBwdClick(TObject*) {
    Say("imgBwdClick");
    if (current > 0) {
        TitleCaption().SetCaption(kTitles[--current]);
    }
}
