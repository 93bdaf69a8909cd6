/*
 * Keeps the names of the handlers run in one process-wide list, which a test reads or clears
 * through Calls(); only StartUp sets the title and notifies observers, so Forward and Back just
 * add their names.
 */
#include "tests/ui/recording_player.h"

#include <algorithm>

#include "player/transport.h"

namespace recording_player {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace recording_player

namespace Main {

namespace {

std::vector<TPlayerObserver*> observers;
std::string title;

void Ran(const char* handler) { recording_player::Calls().push_back(handler); }

}  // namespace

void AddObserver(TPlayerObserver& observer) { observers.push_back(&observer); }
void RemoveObserver(TPlayerObserver& observer) { std::erase(observers, &observer); }

void StartUp() {
    Ran("FormCreate");
    // Set before the loop, so an observer reading SelectedTitle() in PlayerChanged finds it; it is
    // empty until then.
    title = recording_player::kFirstTitle;
    for (TPlayerObserver* observer : observers) {
        observer->PlayerChanged({.selection = true});
    }
}
void ShutDown() { Ran("FormDestroy"); }
void Play() { Ran("imgPlayClick"); }
void Stop() { Ran("imgStopClick"); }
void Forward() { Ran("imgFwdClick"); }
void Back() { Ran("imgBwdClick"); }
const std::string& SelectedTitle() { return title; }

}  // namespace Main
