// The client of the CD audio service as the MCI layer's device backend: the player's and
// korva-cd's MCI and aux calls travel to korva-cdd, which is started by the first open if it
// is not running. When the service dies (killed, crashed), the next call of a client that
// has devices open starts a new service and opens them again as they were (drive, time
// format, the volume last known): the disc is then stopped, and a play of the dead
// service that was to notify notifies failure. Only when no new service can be had does a
// command fail (MCIERR_HARDWARE, value 0). A service of version 3 tells the client its
// device's state as it changes, and the status questions of the player's poll (mode,
// media present, position) and the volume are answered from it; an older service, or one
// that has stopped telling, is asked.
#pragma once

#include <string>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/service/connection.h"

namespace korva::cdd {

const mm::DeviceBackend& serviceBackend();

// Makes mciSendCommand and aux* use the service (normal runs of the player and korva-cd).
void useServiceBackend();

// The drive value each open sends, resolved against `baseDir`. By default the player's
// SYSTEM.INI [cdaudio] drive, from the program's directory. An empty value takes whatever
// drive the service has.
void setClientDrive(std::string value, std::string baseDir);

// How the client reaches the service (tests start it with a short idle exit).
void setClientConnectOptions(const ConnectOptions& options);

// The requests this process has sent to the service: the status items and the volume the
// player polls are answered from the state a service of version 3 tells, without one.
uint64_t clientRequestCount();

// Why the last open failed, for the user; empty after a good open.
std::string lastOpenMessage();

}  // namespace korva::cdd
