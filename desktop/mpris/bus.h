// sd-bus handles, each closed once.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace korva::mpris {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

struct SlotCloser {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotCloser>;

struct MessageCloser {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageCloser>;

// The user's session bus; empty, with the reason in `why`, when there is none.
BusPtr openSessionBus(std::string& why);

}  // namespace korva::mpris
