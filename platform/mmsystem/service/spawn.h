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

enum class StartResult {
    Listening,       // the new service listens on the socket
    AlreadyRunning,  // another service holds the lock (it may still be starting)
    Failed,
};

// Starts the service and waits (`limit` at most) until it reports.
StartResult startService(const ServicePaths& paths, const std::string& executable,
                         uint64_t idleExitMs, std::chrono::milliseconds limit, std::string& error);

// Ends a service of this user (SIGTERM, then SIGKILL if it is still there after a while,
// or SIGKILL at once when `now`), and waits a moment for it to be gone. False if it stays.
bool endService(pid_t pid, bool now);

}  // namespace korva::cdd
