// Unix-socket helpers of the service and its clients.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mmsystem/service/unique_fd.h"

namespace korva::cdd {

// A listening socket at `path`, owner-only (0600), non-blocking, close-on-exec. A file
// already at `path` is removed first: call this only while holding the service lock.
UniqueFd listenAt(const std::string& path, std::string& error);

// A connected, blocking, close-on-exec socket; an invalid fd if nothing listens there, or
// if the listener's queue stays full for `limit` (a service that has stopped taking
// connections).
UniqueFd connectTo(const std::string& path, std::string& error,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// The uid (and pid) of the process at the other end, or false if the kernel does not say.
bool peerUid(int fd, uid_t& uid, pid_t* pid = nullptr);

// How many connections the process listening at `path` has accepted and not closed (its
// own ends, as the kernel lists them), or -1 if that cannot be read.
int connectionsAt(const std::string& path);

// Writes all of `bytes` to a blocking socket; false if the peer has gone.
bool sendAll(int fd, const std::vector<uint8_t>& bytes);

// The service's single-instance lock (flock on `path`); an invalid fd if another process
// holds it.
UniqueFd tryLock(const std::string& path, std::string& error);

}  // namespace korva::cdd
