// Starting korva-cdd from a client: detached in its own session, its output in the log
// beside the socket, and a pipe on which it says when it listens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mmsystem/service/runtime_dir.h"

namespace korva::cdd {

// The service executable: beside the running program, else the one the build made.
std::string locateService();

// Starts the service and waits (a few seconds at most) until it reports: it listens on the
// socket, or another service holds the lock (and may still be starting). Fails when the
// service cannot be run or ends at start, saying why.
kernel::Status<> startService(const ServicePaths& paths, const std::string& executable, uint64_t idleExitMs);

}  // namespace korva::cdd
