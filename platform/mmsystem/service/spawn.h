// Starting korva-cdd from a client: detached in its own session, its output in the log
// beside the socket, and a pipe on which it says when it listens.
#pragma once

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

// Starts the service and waits (a few seconds at most) until it reports.
StartResult startService(const ServicePaths& paths, const std::string& executable,
                         uint64_t idleExitMs, std::string& error);

}  // namespace korva::cdd
