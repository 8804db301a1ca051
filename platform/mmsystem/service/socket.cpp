/*
 * Opens, checks and writes to the Unix stream sockets between the service and its clients, and
 * takes the file lock that keeps a second service out. Functions that make a descriptor return it
 * in a UniqueFd, so an early return closes what was opened; on failure they return an empty one
 * and put the reason in `error`. The listening side is to hold tryLock's descriptor before it
 * calls listenAt, which deletes whatever is at the path.
 */
#include "platform/mmsystem/service/socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korva::cdd {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& addr, std::string& error) {
    addr = {};
    addr.sun_family = AF_UNIX;
    // `>=` leaves room for the closing NUL that the memcpy below takes along: with the 108 bytes
    // Linux gives sun_path, a path of 107 characters fits and one of 108 is refused.
    if (path.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

UniqueFd listenAt(const std::string& path, std::string& error) {
    sockaddr_un addr;
    if (!fillAddress(path, addr, error)) return {};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    ::unlink(path.c_str());
    // The directory is owner-only already; the mode of the socket itself is a second fence.
    mode_t old = ::umask(077);
    int rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    // umask cannot fail and leaves errno alone, so errno is still the one bind set.
    if (rc != 0) {
        error = "bind " + path + ": " + std::strerror(errno);
        return {};
    }
    if (::listen(fd.get(), 16) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        return {};
    }
    return fd;
}

UniqueFd connectTo(const std::string& path, std::string& error) {
    sockaddr_un addr;
    if (!fillAddress(path, addr, error)) return {};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = "connect " + path + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

bool peerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel fills this in, so the peer cannot choose what uid it shows; `uid` is left
    // untouched on failure.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // send may take just a part of the bytes, so the next round starts after those already
        // taken.
        done += static_cast<size_t>(n);
    }
    return true;
}

UniqueFd tryLock(const std::string& path, std::string& error) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        error = "open " + path + ": " + std::strerror(errno);
        return {};
    }
    // The lock lives as long as the returned descriptor stays open. The kernel drops it when the
    // holder dies, so a lock file left behind blocks nobody.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "another korva-cdd is running"
                                     : std::string("flock: ") + std::strerror(errno);
        return {};
    }
    return fd;
}

}  // namespace korva::cdd
