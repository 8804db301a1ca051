// Drives through libcdio: NRG images and real CD drives (TOC, media
// and tray state, digital audio extraction corrected by libcdio-paranoia, eject and close).
#pragma once

#include <memory>
#include <string>

#include "platform/mmsystem/drive.h"

namespace korva::mm {
struct CdioCalls;
}

namespace korva::mm {

DriveOpen openNrgImage(const std::string& path);
// An image as libcdio's image drivers read it, over `calls` (imageCalls() of a driver, or a
// test's table that fails or holds some of them): a disc in a tray of the engine's. `kind`
// names the image in the message when it cannot be read ("an NRG image").
DriveOpen openCdioImage(const std::string& path, std::shared_ptr<const CdioCalls> calls,
                        const std::string& kind = "an image");
// A CD drive's device; `speed` (in multiples of 1x, 0 for the drive's own) is set on each
// disc. A device this user may not open is refused with a line naming the group that may.
DriveOpen openCdioDevice(const std::string& path, int speed = 0);
// The same drive over other calls: libcdio's image drivers (imageCalls()) for the tests and
// the bench, or a table that fails some of them.
DriveOpen openCdioDrive(const std::string& path, std::shared_ptr<const CdioCalls> calls, int speed = 0);
// The first real CD drive's device path (one this user may not open too), or "" when there
// is none.
std::string defaultCdDevice();

}  // namespace korva::mm
