/*
 * Turns sd-bus's open call into an owning handle or a readable reason.
 */
#include "desktop/mpris/bus.h"

#include <cstring>

namespace korva::mpris {

BusPtr openSessionBus(std::string& why) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        // sd-bus reports failure as a negated errno.
        why = std::strerror(-r);
        return {};
    }
    return BusPtr(bus);
}

}  // namespace korva::mpris
