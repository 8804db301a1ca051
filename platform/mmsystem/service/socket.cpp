#include "platform/mmsystem/service/socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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
    // The directory is owner-only already; the mode of the socket itself (0600: read and
    // write, the connect, for the owner) is a second fence.
    mode_t old = ::umask(0177);
    int rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0) return kernel::errnoFailure(errno, "bind " + path);
    if (::listen(fd.get(), 16) != 0) return kernel::errnoFailure(errno, "listen");
    out = std::move(fd);
    return {};
}

Status connectTo(const std::string& path, UniqueFd& out, std::chrono::milliseconds limit) {
    out.reset();
    sockaddr_un addr;
    if (Status named = fillAddress(path, addr); !named) return named;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return kernel::errnoFailure(errno, "socket");
    // A Unix socket connects at once or not at all, but for a full queue: then EAGAIN,
    // tried again until the limit.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline)
            return kernel::errnoFailure(errno, "connect " + path);
        ::usleep(5000);
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    out = std::move(fd);
    return {};
}

bool peerUid(int fd, uid_t& uid, pid_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    if (pid) *pid = cred.pid;
    return true;
}

// /proc/net/unix lists every socket with its state and the path it is bound to; a
// listener's accepted sockets carry its path and the connected state (03).
int connectionsAt(const std::string& path) {
    std::ifstream in("/proc/net/unix");
    if (!in) return -1;
    std::string line;
    std::getline(in, line);  // the heading
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, st, inode, bound;
        if (!(fields >> num >> refs >> protocol >> flags >> type >> st >> inode >> bound)) continue;
        if (bound == path && st == "03") ++count;
    }
    return count;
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
