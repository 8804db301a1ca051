// Starting korva-cdd from a client: detached in its own session, its output in the log
// beside the socket, and a pipe on which it says when it listens.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/mmsystem/service/runtime_dir.h"

namespace korva::cdd {

// The service executable: beside the running program, else the one the build made.
std::string locateService();

// Starts the service and waits (`limit` at most) until it reports: it listens on the
// socket, or another service holds the lock (and may still be starting). Fails when the
// service cannot be run, ends at start or does not report in time, saying why.
kernel::Status<> startService(const ServicePaths& paths, const std::string& executable, uint64_t idleExitMs,
                              std::chrono::milliseconds limit);

// Ends a service of this user (SIGTERM, then SIGKILL if it is still there after a while,
// or SIGKILL at once when `now`), and waits a moment for it to be gone. False if it stays.
bool endService(pid_t pid, bool now);

}  // namespace korva::cdd
