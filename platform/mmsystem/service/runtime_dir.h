// Where the CD audio service listens: $XDG_RUNTIME_DIR/korva, else ~/.cache/korva. The
// directory is created owner-only; one owned by another user or open to others is refused.
#pragma once

#include <string>

#include "platform/kernel/status.h"

namespace korva::cdd {

struct ServicePaths {
    std::string dir;
    std::string socket;  // dir/cdd.sock
    std::string lock;    // dir/cdd.lock, held by the running service
    std::string log;     // dir/cdd.log, the service's stderr when it was started by a client
};

// Resolves the directory for this user, creating it if needed, and checks that only this
// user can reach it; a failure's message names the directory.
kernel::Status<> resolveServicePaths(ServicePaths& out);

// The same checks on a given directory (created if missing).
kernel::Status<> prepareServiceDir(const std::string& dir, ServicePaths& out);

}  // namespace korva::cdd
