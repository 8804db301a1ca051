// Another disc for the running program: the drive of the CD audio device is switched while
// the program's device stays open (a second start's argument, the desktop's OpenUri, a
// drop). Each device that was open then sees the disc go, as it would when a disc is
// taken out of a drive and another put in: its mode is "open" and no media is present
// until it has asked once whether media is present; from then on it sees the new disc.
// So a program that polls the drive, and notices a new disc only after a poll without
// one, reads the new disc through its own new-disc path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel/status.h"

namespace korva::mm {

// Switches the current backend's drive to `value` (a [cdaudio] drive value; relative
// paths from `baseDir`). The drive is looked at first: a value that cannot be opened
// fails saying why, and the drive the device has stays as it was.
kernel::Status<> switchDrive(const std::string& value, const std::string& baseDir);

// The MCI layer's bookkeeping (mci.cpp): a device opened or closed, and the answer a status
// item gets while the device has yet to see its disc go (none: ask the backend).
void discSwitchOpened(uint16_t device);
void discSwitchClosed(uint16_t device);
std::optional<uint32_t> discSwitchStatus(uint16_t device, uint32_t item);

}  // namespace korva::mm
