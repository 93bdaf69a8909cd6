/*
 * Keeps plain pointers to the loop's sources and, at the same index, what each asked for. A turn
 * calls Prepare, polls, then calls DispatchDue, which matches sources, waits and poll results by
 * index. The list must therefore stay unchanged between those two calls.
 */
#include "ui/toolkit/loop_sources.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace ui {

using Clock = DescriptorSource::Clock;

void LoopSources::Add(DescriptorSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
        sources_.push_back(&source);
    }
}

void LoopSources::Remove(DescriptorSource& source) {
    const auto found = std::find(sources_.begin(), sources_.end(), &source);
    if (found != sources_.end()) {
        waits_.erase(waits_.begin() + (found - sources_.begin()));
        sources_.erase(found);
    }
}

int LoopSources::Prepare(std::vector<pollfd>& waits) {
    waits_.clear();
    for (DescriptorSource* source : sources_) {
        waits_.push_back(source->Prepare());
    }
    Clock::time_point nearest = Clock::time_point::max();
    for (const DescriptorSource::Wait& wait : waits_) {
        waits.push_back({wait.fd, wait.events, 0});
        nearest = std::min(nearest, wait.deadline);
    }
    if (nearest == Clock::time_point::max()) {
        return -1;
    }
    // Rounded up so that poll does not return before the deadline: 0.3 ms left gives 1, where
    // truncation would give 0 and the loop would spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

bool LoopSources::DispatchDue(const pollfd* ready, const Runner& run) {
    const Clock::time_point now = Clock::now();
    // Collected before any source runs, since a dispatched one may change `sources_` and shift its
    // indexes.
    std::vector<std::pair<DescriptorSource*, short>> due;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (ready[i].revents != 0 || waits_[i].deadline <= now) {
            due.emplace_back(sources_[i], ready[i].revents);
        }
    }
    for (const auto& [source, revents] : due) {
        // One dispatched before may have removed it.
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
            continue;
        }
        if (!run(*source, revents)) {
            break;
        }
    }
    // Stays true when `run` ended the round early.
    return !due.empty();
}

}  // namespace ui
