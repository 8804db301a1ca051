// Which drive the device in this process uses. The choice is written as SYSTEM.INI's
// [cdaudio] drive value: "auto" (the first real drive, else the demo disc), a device path,
// an image path (.cue, .toc, .nrg), "demo", "none", or "sim" (the simulated drive of the
// tests and scenarios). A real drive reads at [cdaudio] speed (multiples of 1x, 0 for the
// drive's own; 2 when not set).
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/status.h"

namespace korva::mm {

// Chooses the drive; the next open uses it. Fails, saying what is wrong, when the value is
// no good (the device then fails to open until another choice). Relative paths are taken
// from `baseDir` (the program's directory when empty).
kernel::Status<> selectDrive(std::string_view value, std::string_view baseDir = {});

// Chooses the drive as selectDrive does, but only when it opens: else the device keeps the
// drive it had, and the reason is returned.
kernel::Status<> replaceDrive(std::string_view value, std::string_view baseDir = {});

// Whether the drive for `value` would open, for a process that is not to open a real
// drive itself (the service's client): an image is read and dropped; a device path, or
// the first drive ("auto"), is taken as it is.
kernel::Status<> checkDrive(std::string_view value, std::string_view baseDir = {});

// The [cdaudio] drive value of SYSTEM.INI in the program's directory; "auto" when the file
// or the key is missing. Until selectDrive() is called, the first open uses this.
std::string driveSettingFromSystemIni();

}  // namespace korva::mm
