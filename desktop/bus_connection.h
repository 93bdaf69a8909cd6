// A connection to the session bus as a source of the main loop (sd-bus): joined without waiting
// for the bus, with the objects added to it, a well-known name asked for, a few messages handled
// a turn, and a short while for what is still queued when it is left. Main thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/toolkit/application.h"

namespace desktop {

class BusConnection final : public ui::DescriptorSource {
public:
    // `afterTurn` runs after each turn of the loop that handled the bus's messages.
    BusConnection(ui::Application& application, std::function<void()> afterTurn);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Opens the connection; false without a session bus, which is said nowhere, or without a
    // descriptor left for one, which is said once on stderr.
    bool Open();
    // Serves `vtable` as `interface` of `path` with `userdata` until the bus is left.
    bool AddObject(const char* path, const char* interface, const sd_bus_vtable* vtable, void* userdata);
    // Asks for `name` (or, when another connection owns it, `name` plus ".instance" and the process
    // id) and joins the loop. No name got leaves the connection out of sight, the program runs on.
    void Join(const std::string& name);
    // Leaves the bus, and the loop no longer waits on it; once left, or after the bus went away,
    // Bus() is null.
    void Leave();

    sd_bus* Bus() const { return bus_; }

    Wait Prepare() override;
    void Dispatch(short revents) override;

private:
    void RequestName();
    static int OnNameReply(sd_bus_message* m, void* userdata, sd_bus_error* error);

    ui::Application& application_;
    std::function<void()> afterTurn_;
    sd_bus* bus_ = nullptr;
    int fd_ = -1;
    std::vector<sd_bus_slot*> objects_;
    std::string wanted_;
    std::string name_;
};

}  // namespace desktop
