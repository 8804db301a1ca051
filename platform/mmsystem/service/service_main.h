// The whole of korva-cdd, the per-user CD audio service: its command line, its runtime
// directory and lock, its loop. Owns the drive and the sound output and serves the CD audio
// device to every client of this user over a Unix socket.
#pragma once

#include "platform/mmsystem/service/device_service.h"

namespace korva::cdd {

// Runs the service on the command line `argv`, its drives selected as `device` says (the
// in-process device's own selection by default); the process's exit code.
int serviceMain(int argc, char** argv, DeviceOptions device = {});

}  // namespace korva::cdd
