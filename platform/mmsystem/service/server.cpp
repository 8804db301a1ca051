#include "platform/mmsystem/service/server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mmsystem/service/socket.h"

namespace korva::cdd {

namespace {

// A client that does not read its replies is dropped before it costs real memory.
constexpr size_t kMaxPendingOut = 256 * 1024;
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Conn {
    UniqueFd fd;
    FrameBuffer in;
    std::vector<uint8_t> out;
    bool greeted = false;
    bool closeAfterFlush = false;
    bool dead = false;
};

struct PendingNotify {
    ClientId client;
    uint16_t window, code, device;
};

}  // namespace

struct Server::Impl {
    UniqueFd listener;
    UniqueFd wake;
    RequestHandler& handler;
    ServerOptions options;
    std::map<ClientId, Conn> conns;
    ClientId nextId = 1;

    std::thread::id loopThread;
    std::mutex lock;  // guards `queued`
    std::vector<PendingNotify> queued;

    Impl(UniqueFd l, RequestHandler& h, ServerOptions o)
        : listener(std::move(l)), wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), handler(h),
          options(o) {}

    // The eventfd counts stop requests in the high range and notifications as 1 each.
    static constexpr uint64_t kStopMark = uint64_t{1} << 40;

    void accept() {
        for (;;) {
            int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;  // EAGAIN, or a transient failure; poll will say when to retry
            }
            UniqueFd conn(fd);
            uid_t uid;
            if (!peerUid(fd, uid) || uid != ::getuid()) {
                std::fprintf(stderr, "korva-cdd: refused a connection from uid %ld\n",
                             static_cast<long>(peerUid(fd, uid) ? uid : -1));
                continue;  // closed by the destructor before a byte is read
            }
            conns[nextId++].fd = std::move(conn);
        }
    }

    void drop(ClientId id, Conn& c, const char* why) {
        if (why) std::fprintf(stderr, "korva-cdd: client %u dropped: %s\n", id, why);
        c.dead = true;
    }

    void queueOut(Conn& c, const Writer& w) {
        auto f = w.frame();
        c.out.insert(c.out.end(), f.begin(), f.end());
    }

    void greet(ClientId id, Conn& c, const std::vector<uint8_t>& body) {
        Reader r(body);
        auto kind = static_cast<Kind>(r.u8());
        uint32_t magic = r.u32();
        uint16_t version = r.u16();
        if (kind != Kind::Hello || magic != kMagic || !r.complete()) {
            drop(id, c, "no valid hello");
            return;
        }
        if (version != kProtocolVersion) {
            Writer w(Kind::Refused);
            w.u16(kProtocolVersion);
            w.text("korva-cdd speaks protocol version " + std::to_string(kProtocolVersion) +
                   ", the client version " + std::to_string(version));
            queueOut(c, w);
            c.closeAfterFlush = true;
            return;
        }
        Writer w(Kind::Welcome);
        w.u16(kProtocolVersion);
        w.u32(static_cast<uint32_t>(::getpid()));
        queueOut(c, w);
        c.greeted = true;
    }

    void serve(ClientId id, Conn& c, const std::vector<uint8_t>& body) {
        Reader r(body);
        auto kind = static_cast<Kind>(r.u8());
        uint32_t seq = r.u32();
        uint16_t op = r.u16();
        if (kind != Kind::Request || !r.ok()) {
            drop(id, c, "malformed message");
            return;
        }
        Writer reply(Kind::Reply);
        reply.u32(seq);
        if (!handler.handle(id, op, r, reply) || !r.complete() ||
            reply.body().size() > kMaxBody) {
            drop(id, c, "malformed request");
            return;
        }
        queueOut(c, reply);
    }

    void readFrom(ClientId id, Conn& c) {
        uint8_t buf[4096];
        for (;;) {
            ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                drop(id, c, nullptr);
                return;
            }
            c.in.append(buf, static_cast<size_t>(n));
            std::vector<uint8_t> body;
            for (;;) {
                auto state = c.in.next(body);
                if (state == FrameBuffer::State::NeedMore) break;
                if (state == FrameBuffer::State::BadLength) {
                    drop(id, c, "bad message length");
                    return;
                }
                // After a refusal nothing more is read from this client.
                if (c.closeAfterFlush) return;
                if (c.greeted) serve(id, c, body);
                else greet(id, c, body);
                if (c.dead) return;
            }
        }
    }

    void writeTo(ClientId id, Conn& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                drop(id, c, nullptr);
                return;
            }
            c.out.erase(c.out.begin(), c.out.begin() + n);
        }
        if (c.out.size() > kMaxPendingOut) drop(id, c, "not reading its replies");
        else if (c.out.empty() && c.closeAfterFlush) drop(id, c, "wrong protocol version");
    }

    // Returns false when a stop was requested.
    bool drainWake() {
        uint64_t count = 0;
        if (::read(wake.get(), &count, sizeof count) != sizeof count) count = 0;
        std::vector<PendingNotify> items;
        {
            std::lock_guard<std::mutex> g(lock);
            items.swap(queued);
        }
        for (const auto& n : items) deliver(n);
        return count < kStopMark;
    }

    void deliver(const PendingNotify& n) {
        auto it = conns.find(n.client);
        if (it == conns.end() || it->second.dead || !it->second.greeted) return;
        Writer w(Kind::Notify);
        w.u16(n.window).u16(n.code).u16(n.device);
        queueOut(it->second, w);
    }

    void reap() {
        for (auto it = conns.begin(); it != conns.end();) {
            if (it->second.dead) {
                ClientId id = it->first;
                it = conns.erase(it);
                handler.disconnected(id);
            } else {
                ++it;
            }
        }
    }

    int run() {
        loopThread = std::this_thread::get_id();
        int64_t idleSince = -1;
        for (;;) {
            int64_t due = handler.runDue();
            int64_t now = steadyMs();
            int64_t timeout = due;
            if (conns.empty()) {
                if (!handler.busy()) {
                    if (idleSince < 0) idleSince = now;
                    if (options.idleExitMs > 0) {
                        int64_t left = idleSince + static_cast<int64_t>(options.idleExitMs) - now;
                        if (left <= 0) return 0;
                        timeout = timeout < 0 ? left : std::min(timeout, left);
                    }
                } else {
                    idleSince = -1;
                    // With no client but a disc playing, look again when the play may end.
                    int64_t recheck = std::max<int64_t>(handler.busyRecheckMs(), 10);
                    timeout = timeout < 0 ? recheck : std::min(timeout, recheck);
                }
            } else {
                idleSince = -1;
            }

            std::vector<pollfd> fds;
            std::vector<ClientId> ids;
            fds.push_back({listener.get(), POLLIN, 0});
            fds.push_back({wake.get(), POLLIN, 0});
            for (auto& [id, c] : conns) {
                short ev = POLLIN;
                if (!c.out.empty()) ev |= POLLOUT;
                fds.push_back({c.fd.get(), ev, 0});
                ids.push_back(id);
            }
            int rc = ::poll(fds.data(), fds.size(),
                            timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout, 1 << 30)));
            if (rc < 0 && errno != EINTR) {
                std::fprintf(stderr, "korva-cdd: poll: %s\n", std::strerror(errno));
                return 1;
            }
            if (rc <= 0) continue;

            if ((fds[1].revents & POLLIN) && !drainWake()) return 0;
            for (size_t i = 0; i < ids.size(); ++i) {
                auto& c = conns[ids[i]];
                short re = fds[i + 2].revents;
                if (re & (POLLIN | POLLHUP | POLLERR)) readFrom(ids[i], c);
                if (!c.dead) writeTo(ids[i], c);
            }
            // Notifications queued while requests were served go out at once.
            for (auto& [id, c] : conns)
                if (!c.dead && !c.out.empty()) writeTo(id, c);
            reap();
            if (fds[0].revents & POLLIN) accept();
        }
    }
};

Server::Server(UniqueFd listener, RequestHandler& handler, ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(listener), handler, options)) {}

Server::~Server() = default;

int Server::run() { return impl_->run(); }

void Server::stop() {
    uint64_t v = Impl::kStopMark;
    [[maybe_unused]] auto n = ::write(impl_->wake.get(), &v, sizeof v);
}

void Server::notify(ClientId client, uint16_t window, uint16_t code, uint16_t device) {
    // From the loop itself (a command superseding a pending play) the notification goes
    // into the client's stream at once, ahead of the reply, as it was posted during the call.
    if (std::this_thread::get_id() == impl_->loopThread) {
        impl_->deliver({client, window, code, device});
        return;
    }
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->queued.push_back({client, window, code, device});
    }
    uint64_t v = 1;
    [[maybe_unused]] auto n = ::write(impl_->wake.get(), &v, sizeof v);
}

size_t Server::clientCount() const { return impl_->conns.size(); }

}  // namespace korva::cdd
