// The message loop's descriptor sources, on a real display server (X, or Wayland under
// with-wayland.sh, where a thread watches the sources): a descriptor that becomes ready and
// a deadline that passes are served on the main thread inside Run(), a source may remove itself
// or another while it is dispatched, and a source that is always due starves neither the tasks
// posted from other threads nor the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "tests/ui/toolkit/task_poster.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/form_description.h"

namespace {

using Clock = ui::DescriptorSource::Clock;

class PlainForm : public ui::Form {
public:
    static const ui::FormDescription<PlainForm>& Description() {
        static const ui::FormDescription<PlainForm> description = [] {
            ui::FormDescription<PlainForm> plain;
            plain.caption = "Loop sources";
            plain.clientWidth = 120;
            plain.clientHeight = 40;
            plain.font.family = "MS Sans Serif";
            plain.font.pixelHeight = 11;
            plain.font.designTextHeight = 13;
            return plain;
        }();
        return description;
    }
};

PlainForm* plainForm = nullptr;

// A source made of two functions, for the cases below.
struct Source final : ui::DescriptorSource {
    std::function<Wait()> prepare;
    std::function<void(short)> dispatch;
    Wait Prepare() override { return prepare(); }
    void Dispatch(short revents) override { dispatch(revents); }
};

struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
    void Put(std::uint8_t byte) const { ASSERT_EQ(write(ends[1], &byte, 1), 1); }
    int ends[2] = {-1, -1};
};

class LoopSources : public ::testing::Test {
protected:
    ui_testing::FreshEnd fresh;
    ui::Application application;
    ui::FormPtr<PlainForm> form = application.CreateForm<PlainForm>(plainForm);
    const std::thread::id mainThread = std::this_thread::get_id();
};

// Bytes written by another thread, one at a time, each after the last was read, arrive on the main
// thread with POLLIN, in order; the loop ends when the source says so.
TEST_F(LoopSources, AReadyDescriptorIsDispatchedOnTheMainThread) {
    constexpr int kBytes = 50;
    Pipe pipe;
    std::vector<int> received;
    bool offMainThread = false;
    bool withoutPollIn = false;
    std::atomic<int> readSoFar{0};
    Source source;
    source.prepare = [&] { return ui::DescriptorSource::Wait{.fd = pipe.ends[0], .events = POLLIN}; };
    source.dispatch = [&](short revents) {
        offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
        withoutPollIn = withoutPollIn || (revents & POLLIN) == 0;
        std::uint8_t byte = 0;
        while (read(pipe.ends[0], &byte, 1) == 1) {
            received.push_back(byte);
        }
        readSoFar = static_cast<int>(received.size());
        if (received.size() >= kBytes) {
            application.Quit();
        }
    };
    application.AddSource(source);
    std::thread writer([&] {
        for (int i = 0; i < kBytes; ++i) {
            pipe.Put(static_cast<std::uint8_t>(i));
            // The next byte once this one was read: each is a wake-up of its own.
            for (int waited = 0; readSoFar.load() <= i && waited < 30000; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    application.Run();
    writer.join();
    std::vector<int> expected;
    for (int i = 0; i < kBytes; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(received, expected);
    EXPECT_FALSE(offMainThread);
    EXPECT_FALSE(withoutPollIn);
}

// A deadline alone (no descriptor) is served once it has passed, never before, with no events;
// also while another source keeps the loop turning.
TEST_F(LoopSources, APassedDeadlineIsDispatchedWithNoEvents) {
    constexpr int kRounds = 5;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(20);
    std::vector<Clock::duration> late;  // how long after the deadline each dispatch came
    std::vector<short> events;
    Source source;
    source.prepare = [&] { return ui::DescriptorSource::Wait{.deadline = deadline}; };
    source.dispatch = [&](short revents) {
        late.push_back(Clock::now() - deadline);
        events.push_back(revents);
        deadline = Clock::now() + std::chrono::milliseconds(20);
        if (late.size() == kRounds) {
            application.Quit();
        }
    };
    Source busy;
    busy.prepare = [&] { return ui::DescriptorSource::Wait{.deadline = Clock::now()}; };
    busy.dispatch = [](short) {};
    application.AddSource(source);
    application.AddSource(busy);
    application.Run();
    ASSERT_EQ(late.size(), static_cast<std::size_t>(kRounds));
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_GE(late[i].count(), 0) << "dispatch " << i << " came before its deadline";
        EXPECT_EQ(events[i], 0) << "dispatch " << i;
    }
}

// Two sources ready in the same wait: the first removes the second and itself; neither is
// dispatched again, and a source added later still is.
TEST_F(LoopSources, ASourceRemovedWhileDispatchingIsNotDispatchedAgain) {
    Pipe pipe;
    pipe.Put(1);
    int firstRuns = 0;
    int secondRuns = 0;
    int laterRuns = 0;
    Source first;
    Source second;
    Source later;
    const auto ready = [&] { return ui::DescriptorSource::Wait{.fd = pipe.ends[0], .events = POLLIN}; };
    first.prepare = ready;
    second.prepare = ready;
    first.dispatch = [&](short) {
        ++firstRuns;
        application.RemoveSource(second);
        application.RemoveSource(first);
        application.RemoveSource(first);  // not there any more: nothing happens
        application.AddSource(later);
    };
    second.dispatch = [&](short) { ++secondRuns; };
    // Ends the loop on its third dispatch: the other two had their chance by then.
    later.prepare = [&] { return ui::DescriptorSource::Wait{.deadline = Clock::now()}; };
    later.dispatch = [&](short) {
        if (++laterRuns == 3) {
            application.Quit();
        }
    };
    application.AddSource(first);
    application.AddSource(second);
    application.Run();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(laterRuns, 3);
}

// A source that is due at every turn (a flood of bus calls) still lets the tasks posted from
// another thread run, each of them, and the window close.
TEST_F(LoopSources, AnAlwaysDueSourceStarvesNeitherPostsNorTheWindow) {
    constexpr int kTasks = 200;
    std::atomic<int> dispatched{0};
    std::atomic<int> ran{0};
    Source flood;
    flood.prepare = [&] { return ui::DescriptorSource::Wait{.deadline = Clock::now()}; };
    flood.dispatch = [&](short) { ++dispatched; };
    application.AddSource(flood);
    ui_testing::TaskPoster tasks(application);
    std::thread poster([&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < kTasks && Clock::now() < giveUp; ++i) {
            EXPECT_TRUE(tasks.Post([&] { ++ran; }));
            while (ran.load() <= i && Clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // The window is closed as its close box would: the loop must see it behind the flood.
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    });
    application.Run();
    poster.join();
    EXPECT_EQ(ran.load(), kTasks);
    EXPECT_GT(dispatched.load(), 0);
}

}  // namespace
