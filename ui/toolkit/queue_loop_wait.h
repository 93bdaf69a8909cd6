// The message loop's wait where it cannot wait on the window system's connection (Wayland, other
// video drivers): SDL's queue wakes it, for an event, a wake-up, or the word of a thread that
// watches the sources' descriptors meanwhile (SourceWatch). Main thread only.
#pragma once

#include <SDL.h>
#include <poll.h>

#include <memory>
#include <vector>

#include "ui/toolkit/loop_sources.h"
#include "ui/toolkit/source_watch.h"

namespace ui {

class QueueLoopWait {
public:
    // The SDL event types of a wake-up and of the watch's word; both immutable.
    QueueLoopWait(Uint32 wakeEvent, Uint32 sourcesEvent) : wakeEvent_(wakeEvent), sourcesEvent_(sourcesEvent) {}

    // The next turn: an event of SDL's, a wake-up, or sources dispatched through `run`.
    LoopTurn Wait(LoopSources& sources, const LoopSources::Runner& run, SDL_Event& event);

private:
    LoopTurn TurnOf(const SDL_Event& event) const {
        return event.type == wakeEvent_ ? LoopTurn::Woken : LoopTurn::Event;
    }

    const Uint32 wakeEvent_;
    const Uint32 sourcesEvent_;
    std::unique_ptr<SourceWatch> watch_;  // made at the first wait with sources
    std::vector<pollfd> waits_;
};

}  // namespace ui
