// A player for window_demo: prints the name of the window's handler that ran each command, and
// steps through a few titles.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "player/transport.h"

namespace Main {

namespace {

// The literal is split after \xE4 because a hex escape takes in every hex digit that follows, and
// the c of "cken" is one.
const std::string kTitles[] = {"vintu - rostiga r\xE4" "cken", "dorrum - fjord", "drm&&qef - &late train",
                               "vtu/qef - frostige tannen - a title long enough to cover the buttons"};
int current = 0;
std::vector<TPlayerObserver*> observers;

void Say(const char* name) {
    std::printf("%s\n", name);
    // Piped output is usually block-buffered; the flush lets a reader see each name at once.
    std::fflush(stdout);
}

// Stores the index before notifying, so an observer calling SelectedTitle() from PlayerChanged
// gets the new title. Callers keep song in range.
void Select(int song) {
    current = song;
    for (TPlayerObserver* observer : observers) {
        observer->PlayerChanged({.selection = true});
    }
}

}  // namespace

void AddObserver(TPlayerObserver& observer) { observers.push_back(&observer); }
void RemoveObserver(TPlayerObserver& observer) { std::erase(observers, &observer); }

void StartUp() {
    Say("FormCreate");
    Select(current);
}
void ShutDown() { Say("FormDestroy"); }
void Play() { Say("imgPlayClick"); }
void Stop() { Say("imgStopClick"); }
void Forward() {
    Say("imgFwdClick");
    // At the last of the four titles 3 + 1 < 4 fails, so no observer is told.
    if (current + 1 < static_cast<int>(std::size(kTitles))) {
        Select(current + 1);
    }
}
void Back() {
    Say("imgBwdClick");
    if (current > 0) {
        Select(current - 1);
    }
}
const std::string& SelectedTitle() { return kTitles[current]; }

}  // namespace Main
