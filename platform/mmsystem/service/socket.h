// Unix-socket helpers of the service and its clients.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/status.h"
#include "platform/mmsystem/service/unique_fd.h"

namespace korva::cdd {

using Status = kernel::Status<>;

// A listening socket at `path` into `fd`, owner-only (0600), non-blocking, close-on-exec.
// A file already at `path` is removed first: call this only while holding the service
// lock.
Status listenAt(const std::string& path, UniqueFd& fd);

// A connected, blocking, close-on-exec socket into `fd`; fails (ENOENT, ECONNREFUSED) when
// nothing listens there, or (EAGAIN) when the listener's queue stays full for `limit` (a
// service that has stopped taking connections).
Status connectTo(const std::string& path, UniqueFd& fd,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// The uid (and pid) of the process at the other end, or false if the kernel does not say.
bool peerUid(int fd, uid_t& uid, pid_t* pid = nullptr);

// How many connections the process listening at `path` has accepted and not closed (its
// own ends, as the kernel lists them), or -1 if that cannot be read.
int connectionsAt(const std::string& path);

// Writes all of `bytes` to a blocking socket; false if the peer has gone.
bool sendAll(int fd, const std::vector<uint8_t>& bytes);

// The service's single-instance lock (flock on `path`) into `fd`; fails with EWOULDBLOCK
// when another process holds it.
Status tryLock(const std::string& path, UniqueFd& fd);

}  // namespace korva::cdd
