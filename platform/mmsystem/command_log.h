// The device's command log: each command in one canonical form ("PLAY FROM 1:0:0:0 TO
// 1:3:59:74 NOTIFY", "STATUS MODE", "AUXSET 100 200", ...), so that tests and scenarios can
// compare what the player sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/mmsystem/device_backend.h"

namespace korva::mm {

// The canonical form of a command; positions in `timeFormat`.
std::string describeCommand(const DeviceCommand& cmd, uint32_t timeFormat);

// Keeps the most recent entries; entries are numbered from 0 for the whole run, so a mark
// stays valid while old entries are dropped.
class CommandLog {
public:
    void add(std::string entry);
    void clear();
    // Number of entries ever added (the next entry's number).
    size_t count() const { return first_ + entries_.size(); }
    // Entries from number `mark` on (those still kept).
    std::vector<std::string> since(size_t mark) const;
    // The latest entry starting with "PLAY", or "".
    std::string lastPlay() const { return lastPlay_; }

private:
    static constexpr size_t kKeep = 100000;
    std::deque<std::string> entries_;
    size_t first_ = 0;
    std::string lastPlay_;
};

}  // namespace korva::mm
