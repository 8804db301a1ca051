#include "platform/mmsystem/service/server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
// A client's requests are read only while its queued replies stay below this, and at most
// this much of its input is taken in one turn, so that one client never holds the loop.
constexpr size_t kMaxQueuedReplies = 64 * 1024;
constexpr size_t kReadPerTurn = 16 * 1024;
// With descriptors used up, accepting pauses this long (or until a client leaves).
constexpr int64_t kAcceptPauseMs = 1000;
// How often the log's size is looked at.
constexpr int64_t kLogCheckMs = 1000;

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Conn {
    UniqueFd fd;
    FrameBuffer in;
    std::vector<uint8_t> out;
    int64_t connectedAt = 0;
    bool greeted = false;
    bool awaitingReply = false;  // a deferred reply is still to come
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

    int64_t acceptPausedUntil = -1;  // descriptors ran out: not accepting until then
    bool toldNoDescriptors = false;
    int64_t logCheckedAt = -1;

    std::thread::id loopThread;
    std::mutex lock;  // guards `queued` and `posted`
    std::vector<PendingNotify> queued;
    std::vector<std::function<void()>> posted;

    // The request being handled, while handle() runs; `deferred` once the handler has
    // taken its reply on itself.
    Server::ReplyToken serving;
    bool deferred = false;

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
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // The connection stays queued and the listener readable: polling it now
                    // would spin. Pause, and say so once.
                    if (!toldNoDescriptors)
                        std::fprintf(stderr, "korva-cdd: cannot accept a client: %s; waiting for one to leave\n",
                                     std::strerror(errno));
                    toldNoDescriptors = true;
                    acceptPausedUntil = steadyMs() + kAcceptPauseMs;
                }
                return;  // EAGAIN, or a transient failure; poll will say when to retry
            }
            toldNoDescriptors = false;
            UniqueFd conn(fd);
            uid_t uid;
            if (!peerUid(fd, uid) || uid != ::getuid()) {
                std::fprintf(stderr, "korva-cdd: refused a connection from uid %ld\n",
                             static_cast<long>(peerUid(fd, uid) ? uid : -1));
                continue;  // closed by the destructor before a byte is read
            }
            Conn& c = conns[nextId++];
            c.fd = std::move(conn);
            c.connectedAt = steadyMs();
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

    // A State message goes first when what the client watches has changed.
    void pushState(ClientId id, Conn& c) {
        if (!c.greeted || c.dead) return;
        Writer state;
        if (!handler.stateUpdate(id, state)) return;
        Writer w(Kind::State);
        w.append(state);
        queueOut(c, w);
    }

    // A reply or a notification, behind the state it follows.
    void queueTo(ClientId id, Conn& c, const Writer& w) {
        pushState(id, c);
        queueOut(c, w);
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
        // A client of any version from the oldest on is welcomed with the lower of the two
        // versions. A version 1 service welcomed its own version only.
        uint16_t speaks = options.protocolVersion;
        bool welcome = speaks == 1 ? version == 1 : version >= kOldestProtocolVersion;
        if (!welcome) {
            Writer w(Kind::Refused);
            w.u16(speaks);
            w.text("korva-cdd speaks protocol version " + std::to_string(speaks) + ", the client version " +
                   std::to_string(version));
            queueOut(c, w);
            c.closeAfterFlush = true;
            return;
        }
        Writer w(Kind::Welcome);
        w.u16(std::min(version, speaks));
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
        serving = {id, seq};
        deferred = false;
        Served served = handler.handle(id, op, r, reply);
        serving = {};
        if (served == Served::Unknown && options.protocolVersion >= 2) {
            Writer unknown(Kind::Unknown);
            unknown.u32(seq).u16(op);
            queueTo(id, c, unknown);
            return;
        }
        if (served != Served::Answered || !r.complete() || (!deferred && reply.body().size() > kMaxBody)) {
            drop(id, c, "malformed request");
            return;
        }
        if (!deferred) queueTo(id, c, reply);
    }

    void sendReply(Server::ReplyToken token, const Writer& fields) {
        auto it = conns.find(token.client);
        if (it == conns.end() || it->second.dead) return;
        Writer reply(Kind::Reply);
        reply.u32(token.seq).append(fields);
        queueTo(token.client, it->second, reply);
        it->second.awaitingReply = false;
    }

    bool roomForReplies(const Conn& c) const { return !c.awaitingReply && c.out.size() < kMaxQueuedReplies; }

    // Serves the whole requests already read, while the client's replies can be queued.
    void serveBuffered(ClientId id, Conn& c) {
        std::vector<uint8_t> body;
        while (!c.dead && !c.closeAfterFlush && roomForReplies(c)) {
            auto state = c.in.next(body);
            if (state == FrameBuffer::State::NeedMore) return;
            if (state == FrameBuffer::State::BadLength) {
                drop(id, c, "bad message length");
                return;
            }
            if (c.greeted) serve(id, c, body);
            else greet(id, c, body);
        }
    }

    // Reads a bounded share of the client's input and serves it. Nothing is read while its
    // replies cannot be queued (or after a refusal): its requests wait in its socket.
    void readFrom(ClientId id, Conn& c) {
        uint8_t buf[4096];
        size_t taken = 0;
        while (taken < kReadPerTurn && !c.dead && !c.closeAfterFlush && roomForReplies(c)) {
            ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                drop(id, c, nullptr);
                return;
            }
            taken += static_cast<size_t>(n);
            c.in.append(buf, static_cast<size_t>(n));
            serveBuffered(id, c);
        }
    }

    // Whether the client may be read from this turn.
    bool wantsInput(const Conn& c) const { return !c.closeAfterFlush && roomForReplies(c); }

    // Drops clients that have not said hello in time; returns the milliseconds until the
    // next such deadline, or -1.
    int64_t dropSilent(int64_t now) {
        int64_t next = -1;
        for (auto& [id, c] : conns) {
            if (c.greeted || c.dead || options.helloTimeoutMs == 0) continue;
            int64_t left = c.connectedAt + static_cast<int64_t>(options.helloTimeoutMs) - now;
            if (left <= 0) drop(id, c, "said no hello");
            else next = next < 0 ? left : std::min(next, left);
        }
        return next;
    }

    // Cuts the log (standard error, when it is a file) once it has grown past its bound.
    void capLog(int64_t now) {
        if (options.maxLogBytes == 0 || (logCheckedAt >= 0 && now - logCheckedAt < kLogCheckMs)) return;
        logCheckedAt = now;
        struct stat st {};
        if (::fstat(2, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > options.maxLogBytes) {
            [[maybe_unused]] int cut = ::ftruncate(2, 0);
            std::fprintf(stderr, "korva-cdd: log cut at %llu bytes\n", static_cast<unsigned long long>(st.st_size));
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
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> g(lock);
            items.swap(queued);
            work.swap(posted);
        }
        for (const auto& n : items) deliver(n);
        for (auto& w : work) w();
        return count < kStopMark;
    }

    void deliver(const PendingNotify& n) {
        auto it = conns.find(n.client);
        if (it == conns.end() || it->second.dead || !it->second.greeted) return;
        Writer w(Kind::Notify);
        w.u16(n.window).u16(n.code).u16(n.device);
        queueTo(n.client, it->second, w);
    }

    void reap() {
        for (auto it = conns.begin(); it != conns.end();) {
            if (it->second.dead) {
                ClientId id = it->first;
                it = conns.erase(it);
                handler.disconnected(id);
                acceptPausedUntil = -1;  // a descriptor is free again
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
            // What changed since the last turn (a play that ended, another client's
            // command, the drive) goes to those who watch.
            for (auto& [id, c] : conns) {
                pushState(id, c);
                if (!c.dead && !c.out.empty()) writeTo(id, c);
            }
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
            capLog(now);
            int64_t silent = dropSilent(now);
            if (silent >= 0) timeout = timeout < 0 ? silent : std::min(timeout, silent);
            reap();
            bool accepting = acceptPausedUntil < 0 || now >= acceptPausedUntil;
            if (!accepting) {
                int64_t left = acceptPausedUntil - now;
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }

            std::vector<pollfd> fds;
            std::vector<ClientId> ids;
            fds.push_back({listener.get(), static_cast<short>(accepting ? POLLIN : 0), 0});
            fds.push_back({wake.get(), POLLIN, 0});
            for (auto& [id, c] : conns) {
                short ev = wantsInput(c) ? POLLIN : 0;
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
                if ((re & POLLIN) || ((re & (POLLHUP | POLLERR)) && wantsInput(c))) readFrom(ids[i], c);
                if (!c.dead) writeTo(ids[i], c);
                // Requests that waited for room go on once replies have left.
                if (!c.dead) serveBuffered(ids[i], c);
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

uint16_t Server::protocolVersion() const { return impl_->options.protocolVersion; }

Server::ReplyToken Server::deferReply() {
    impl_->deferred = true;
    auto it = impl_->conns.find(impl_->serving.client);
    if (it != impl_->conns.end()) it->second.awaitingReply = true;
    return impl_->serving;
}

void Server::sendReply(ReplyToken token, const Writer& fields) { impl_->sendReply(token, fields); }

void Server::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        impl_->posted.push_back(std::move(work));
    }
    uint64_t v = 1;
    [[maybe_unused]] auto n = ::write(impl_->wake.get(), &v, sizeof v);
}

}  // namespace korva::cdd
