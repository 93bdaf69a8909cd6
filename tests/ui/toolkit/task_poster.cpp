/*
 * Carries closures from posting threads to the loop through a mutex-guarded queue and an eventfd
 * that wakes its wait; the free-standing helpers reset the process-wide end state.
 */
#include "tests/ui/toolkit/task_poster.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "ui/toolkit/end_state.h"

namespace ui_testing {

TaskPoster::TaskPoster(ui::Application& application)
    : application_(application), fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    application_.AddSource(*this);
}

TaskPoster::~TaskPoster() {
    application_.RemoveSource(*this);
    close(fd_);
}

bool TaskPoster::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (!open_) {
        return false;
    }
    queued_.push_back(std::move(task));
    const std::uint64_t one = 1;
    return write(fd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

void TaskPoster::Close() {
    {
        std::lock_guard lock(mutex_);
        // Cleared under the lock, so no Post can queue a task after the final run below.
        open_ = false;
    }
    RunQueued();
}

ui::DescriptorSource::Wait TaskPoster::Prepare() { return {.fd = fd_, .events = POLLIN}; }

void TaskPoster::Dispatch(short /*revents*/) {
    // Three posts leave the counter at 3 and one read zeroes it. Reading before the swap matters:
    // a later Post signals again, so its task isn't stranded.
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
    RunQueued();
}

void TaskPoster::RunQueued() {
    // Swapped out so that tasks run unlocked and may call Post without deadlocking.
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(queued_);
    }
    for (auto& task : tasks) {
        task();
    }
}

namespace {

void StartAfresh() {
    ui::end::EndState& state = ui::end::State();
    std::lock_guard lock(state.mutex);
    state.firstCause.reset();
    state.endBy.reset();
}

}  // namespace

FreshEnd::FreshEnd() { StartAfresh(); }
FreshEnd::~FreshEnd() { StartAfresh(); }

void ForgetClose() {
    ui::end::EndState& state = ui::end::State();
    std::lock_guard lock(state.mutex);
    // Any other cause, or a set endBy, stays.
    if (state.firstCause == ui::EndCause::Closed && !state.endBy) {
        state.firstCause.reset();
    }
}

}  // namespace ui_testing
