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

Status fillAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return kernel::failure(ENAMETOOLONG, "socket path too long: " + path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return {};
}

}  // namespace

Status listenAt(const std::string& path, UniqueFd& out) {
    out.reset();
    sockaddr_un addr;
    if (Status named = fillAddress(path, addr); !named) return named;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return kernel::errnoFailure(errno, "socket");
    ::unlink(path.c_str());
    // The directory is owner-only already; the mode of the socket itself is a second fence.
    mode_t old = ::umask(077);
    int rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0) return kernel::errnoFailure(errno, "bind " + path);
    if (::listen(fd.get(), 16) != 0) return kernel::errnoFailure(errno, "listen");
    out = std::move(fd);
    return {};
}

Status connectTo(const std::string& path, UniqueFd& out) {
    out.reset();
    sockaddr_un addr;
    if (Status named = fillAddress(path, addr); !named) return named;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return kernel::errnoFailure(errno, "socket");
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return kernel::errnoFailure(errno, "connect " + path);
    out = std::move(fd);
    return {};
}

bool peerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

Status tryLock(const std::string& path, UniqueFd& out) {
    out.reset();
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return kernel::errnoFailure(errno, "open " + path);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? kernel::failure(EWOULDBLOCK, "another korva-cdd is running")
                                    : kernel::errnoFailure(errno, "flock");
    out = std::move(fd);
    return {};
}

}  // namespace korva::cdd
