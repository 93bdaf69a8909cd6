// Tasks posted from any thread and run on the main thread by the message loop, as one of its
// descriptor sources: how the tests drive a running loop from other threads.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "ui/toolkit/application.h"

namespace ui_testing {

class TaskPoster final : public ui::DescriptorSource {
public:
    // Main thread: the loop of `application` runs the tasks from its next wait on.
    explicit TaskPoster(ui::Application& application);
    ~TaskPoster();
    TaskPoster(const TaskPoster&) = delete;
    TaskPoster& operator=(const TaskPoster&) = delete;

    // Any thread: `task` runs on the main thread in a later turn of the loop, in posting order.
    // False, and the task dropped, once the poster is closed.
    bool Post(std::function<void()> task);
    // Main thread, once the loop has ended: runs what was posted before and refuses what comes.
    void Close();

    Wait Prepare() override;
    void Dispatch(short revents) override;

private:
    void RunQueued();

    ui::Application& application_;
    const int fd_;  // an eventfd, written by Post

    std::mutex mutex_;  // guards what follows
    std::deque<std::function<void()>> queued_;
    bool open_ = true;
};

// Declared before an application, so that it goes after it: the next application in this process
// starts with no end asked for, as a new process would.
struct FreshEnd {
    FreshEnd();
    ~FreshEnd();
};

// Main thread, between two Run()s: a loop that ended by a close alone may run again.
void ForgetClose();

}  // namespace ui_testing
