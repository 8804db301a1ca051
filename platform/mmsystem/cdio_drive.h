// Drives through libcdio: NRG images and real CD drives (TOC, media
// and tray state, digital audio extraction corrected by libcdio-paranoia, eject and close).
#pragma once

#include <string>

#include "platform/mmsystem/drive.h"

namespace korva::mm {

DriveOpen openNrgImage(const std::string& path);
DriveOpen openCdioDevice(const std::string& path);
// The first real CD drive's device path, or "" when there is none.
std::string defaultCdDevice();

}  // namespace korva::mm
