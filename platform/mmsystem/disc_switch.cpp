#include "platform/mmsystem/disc_switch.h"

#include <map>
#include <mutex>

#include "platform/mmsystem/device_backend.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm {
namespace {

// Per open device: the number of switches it has seen its disc go for. A device behind
// the count has a switch to show.
std::mutex lock;
uint64_t switches = 0;
std::map<uint16_t, uint64_t> seen;

}  // namespace

kernel::Status<> switchDrive(const std::string& value, const std::string& baseDir) {
    const DeviceBackend& backend = currentBackend();
    if (!backend.switchDrive) return kernel::failure(ENOTSUP, "this CD audio device cannot change its drive");
    kernel::Status<> switched = backend.switchDrive(value, baseDir);
    if (switched) {
        std::lock_guard g(lock);
        ++switches;
    }
    return switched;
}

void discSwitchOpened(uint16_t device) {
    std::lock_guard g(lock);
    seen[device] = switches;
}

void discSwitchClosed(uint16_t device) {
    std::lock_guard g(lock);
    seen.erase(device);
}

std::optional<uint32_t> discSwitchStatus(uint16_t device, uint32_t item) {
    std::lock_guard g(lock);
    auto it = seen.find(device);
    if (it == seen.end() || it->second == switches) return std::nullopt;
    switch (item) {
    case MCI_STATUS_MODE: return MCI_MODE_OPEN;
    case MCI_STATUS_MEDIA_PRESENT:
        it->second = switches;  // the disc has been seen to go
        return 0;
    case MCI_STATUS_READY: return 0;
    }
    return std::nullopt;
}

}  // namespace korva::mm
