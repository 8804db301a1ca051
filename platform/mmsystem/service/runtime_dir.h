// Where the CD audio service listens: $XDG_RUNTIME_DIR/korva, else ~/.cache/korva. The
// directory is created owner-only; one owned by another user or open to others is refused.
#pragma once

#include <string>

namespace korva::cdd {

struct ServicePaths {
    std::string dir;
    std::string socket;  // dir/cdd.sock
    std::string lock;    // dir/cdd.lock, held by the running service
    std::string log;     // dir/cdd.log, the service's stderr when it was started by a client
};

// Resolves the directory for this user, creating it if needed, and checks that only this
// user can reach it. On failure returns false with a message naming the directory.
bool resolveServicePaths(ServicePaths& out, std::string& error);

// The same checks on a given directory (created if missing).
bool prepareServiceDir(const std::string& dir, ServicePaths& out, std::string& error);

}  // namespace korva::cdd
