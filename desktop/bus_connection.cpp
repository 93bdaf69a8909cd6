#include "desktop/bus_connection.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace desktop {

namespace {

// The bus's answer to RequestName when another connection owns the name.
constexpr std::uint32_t kNameExists = 3;
// Messages handled in one turn of the main loop; more wait for the next turn.
constexpr int kMessagesPerTurn = 64;
// How long leaving the bus waits for what is still queued, such as the answer to Quit.
constexpr std::chrono::milliseconds kLeaveFlushTime{200};

std::uint64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// sd-bus gives its next deadline as an absolute CLOCK_MONOTONIC time, UINT64_MAX for none.
ui::DescriptorSource::Clock::time_point LoopDeadline(std::uint64_t deadline) {
    using Clock = ui::DescriptorSource::Clock;
    if (deadline == UINT64_MAX) {
        return Clock::time_point::max();
    }
    const std::uint64_t now = MonotonicMicroseconds();
    return Clock::now() + std::chrono::microseconds(deadline > now ? deadline - now : 0);
}

}  // namespace

BusConnection::BusConnection(ui::Application& application, std::function<void()> afterTurn)
    : application_(application), afterTurn_(std::move(afterTurn)) {}

BusConnection::~BusConnection() { Leave(); }

bool BusConnection::Open() {
    // Joining is asynchronous from here on: no call below waits for the bus to answer.
    const int opened = sd_bus_open_user_with_description(&bus_, program_invocation_short_name);
    if (opened == -EMFILE || opened == -ENFILE) {
        // Without a bus the program says nothing; without the descriptor for one it does.
        std::fprintf(stderr, "%s: too few file descriptors left for the session bus: the media keys "
                             "and the desktop's player controls will not reach the player\n",
                     program_invocation_short_name);
    }
    if (opened < 0) {
        bus_ = nullptr;
        return false;
    }
    fd_ = sd_bus_get_fd(bus_);
    if (fd_ < 0) {
        Leave();
        return false;
    }
    return true;
}

bool BusConnection::AddObject(const char* path, const char* interface, const sd_bus_vtable* vtable, void* userdata) {
    sd_bus_slot* slot = nullptr;
    if (bus_ == nullptr || sd_bus_add_object_vtable(bus_, &slot, path, interface, vtable, userdata) < 0) {
        return false;
    }
    objects_.push_back(slot);
    return true;
}

void BusConnection::Join(const std::string& name) {
    wanted_ = name;
    name_ = name;
    RequestName();
    application_.AddSource(*this);
}

void BusConnection::RequestName() {
    // A floating slot: freed with the bus, whose callbacks never run once it is closed.
    if (sd_bus_request_name_async(bus_, nullptr, name_.c_str(), 0, OnNameReply, this) < 0) {
        name_.clear();
    }
}

int BusConnection::OnNameReply(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    auto* self = static_cast<BusConnection*>(userdata);
    std::uint32_t result = 0;
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "u", &result) < 0) {
        return 0;
    }
    if (result == kNameExists && self->name_ == self->wanted_) {
        self->name_ = self->wanted_ + ".instance" + std::to_string(getpid());
        self->RequestName();
    }
    return 0;
}

void BusConnection::Leave() {
    application_.RemoveSource(*this);
    if (bus_ == nullptr) {
        return;
    }
    // Calls that arrive from now on find no object; what is still queued gets a short while.
    for (sd_bus_slot*& slot : objects_) {
        slot = sd_bus_slot_unref(slot);
    }
    objects_.clear();
    const auto end = std::chrono::steady_clock::now() + kLeaveFlushTime;
    for (;;) {
        const int wanted = sd_bus_get_events(bus_);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (wanted < 0 || (wanted & POLLOUT) == 0 || left.count() <= 0) {
            break;
        }
        pollfd p{fd_, static_cast<short>(wanted), 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0 || sd_bus_process(bus_, nullptr) < 0) {
            break;
        }
    }
    bus_ = sd_bus_close_unref(bus_);
    fd_ = -1;
}

ui::DescriptorSource::Wait BusConnection::Prepare() {
    Wait wait;
    wait.fd = fd_;
    const int wanted = sd_bus_get_events(bus_);
    std::uint64_t until = UINT64_MAX;
    if (wanted < 0 || sd_bus_get_timeout(bus_, &until) < 0) {
        // Closed: the next turn finds out and leaves the bus.
        wait.deadline = Clock::now();
        return wait;
    }
    wait.events = static_cast<short>(wanted);
    wait.deadline = LoopDeadline(until);
    return wait;
}

// One turn of the main loop for the bus: what has arrived is handled, a few messages at a time so
// that a flood of calls does not hold up the window.
void BusConnection::Dispatch(short /*revents*/) {
    int r = 0;
    for (int i = 0; i < kMessagesPerTurn; ++i) {
        r = sd_bus_process(bus_, nullptr);
        if (r <= 0) {
            break;
        }
    }
    if (r < 0) {
        Leave();  // the bus has gone away: the program goes on without it
        return;
    }
    if (afterTurn_) {
        afterTurn_();
    }
}

}  // namespace desktop
