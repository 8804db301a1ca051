#include "platform/mmsystem/service/connection.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/mmsystem/service/unique_fd.h"

namespace korva::cdd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kHelloTimeout = std::chrono::milliseconds(5000);
constexpr auto kRestartEvery = std::chrono::milliseconds(500);

// Reads one whole body from a blocking socket, waiting until `deadline`.
bool readBody(int fd, FrameBuffer& in, std::vector<uint8_t>& body, Clock::time_point deadline) {
    for (;;) {
        // Looks in the buffer before polling, because one recv may have brought several frames and
        // the socket need not become readable again for the later ones.
        auto state = in.next(body);
        if (state == FrameBuffer::State::Ready) return true;
        if (state == FrameBuffer::State::BadLength) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so with 0.9 ms left the count is 0 and the wait ends here.
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        int rc = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        uint8_t buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        in.append(buf, static_cast<size_t>(n));
    }
}

// Says hello in `version`; on a welcome, `version` is the one the service speaks with us.
// Fails with EIO when the service does not answer by `deadline` and with ECONNREFUSED when
// it refuses this client; a refusal by an older service leaves its version in `version`.
Status hello(int fd, FrameBuffer& in, pid_t& pid, uint16_t& version, Clock::time_point deadline) {
    Writer w(Kind::Hello);
    w.u32(kMagic).u16(version);
    std::vector<uint8_t> body;
    if (!sendAll(fd, w.frame()) || !readBody(fd, in, body, deadline))
        return kernel::failure(EIO, "the CD audio service did not answer");
    Reader r(body);
    auto kind = static_cast<Kind>(r.u8());
    uint16_t theirs = r.u16();
    if (kind == Kind::Refused) {
        std::string why = r.text();
        if (why.empty()) why = "the CD audio service refused protocol version " + std::to_string(version);
        version = theirs;
        return kernel::failure(ECONNREFUSED, why);
    }
    pid = static_cast<pid_t>(r.u32());
    if (kind != Kind::Welcome || !r.complete() || theirs > version || theirs < kOldestProtocolVersion)
        return kernel::failure(ECONNREFUSED, "the CD audio service answered with an unknown greeting");
    version = theirs;
    return {};
}

}  // namespace

struct Connection::Impl {
    UniqueFd fd;
    FrameBuffer in;  // the receiving thread's, after the hello
    std::thread receiver;

    std::mutex callLock;  // one request in flight
    std::mutex lock;      // guards everything below
    std::condition_variable cv;
    bool dead = false;
    uint32_t nextSeq = 1;
    uint32_t waitingSeq = 0;  // 0: nobody waits
    bool replied = false;
    bool unknown = false;  // the answer was Unknown
    std::vector<uint8_t> reply;
    // A request whose caller stopped waiting and whose answer has not come yet; 0: none.
    uint32_t owedSeq = 0;
    uint16_t owedOp = 0;
    pid_t peer = 0;  // the service's process, as the kernel says
    NotifySink sink;
    LateSink lateSink;
    StateSink stateSink;

    // Shuts the socket down but does not close it: that wakes a receiver blocked in poll, while
    // the descriptor number cannot be reused under it. Takes `lock`, so the caller must not hold
    // it.
    void die() {
        std::lock_guard<std::mutex> g(lock);
        if (!dead) ::shutdown(fd.get(), SHUT_RDWR);
        dead = true;
        cv.notify_all();
    }

    void receive() {
        std::vector<uint8_t> body;
        while (readBody(fd.get(), in, body, Clock::time_point::max())) {
            Reader r(body);
            auto kind = static_cast<Kind>(r.u8());
            if (kind == Kind::Reply || kind == Kind::Unknown) {
                uint32_t seq = r.u32();
                if (kind == Kind::Unknown) r.u16();
                if (!r.ok() || (kind == Kind::Unknown && !r.complete())) break;
                std::unique_lock<std::mutex> g(lock);
                if (seq == owedSeq && owedSeq != 0) {
                    // The answer to a call that stopped waiting: the caller may want it still.
                    uint16_t op = owedOp;
                    owedSeq = 0;
                    cv.notify_all();
                    LateSink late = lateSink;
                    g.unlock();
                    if (late && kind == Kind::Reply) late(op, std::vector<uint8_t>(body.begin() + 5, body.end()));
                    continue;
                }
                if (seq != waitingSeq || replied) break;  // an answer nobody asked for
                reply.assign(body.begin() + 5, body.end());
                unknown = kind == Kind::Unknown;
                replied = true;
                cv.notify_all();
            } else if (kind == Kind::Notify) {
                uint16_t window = r.u16(), code = r.u16(), device = r.u16();
                if (!r.complete()) break;
                NotifySink s;
                {
                    std::lock_guard<std::mutex> g(lock);
                    s = sink;
                }
                if (s) s(window, code, device);
            } else if (kind == Kind::State) {
                StateSink s;
                {
                    std::lock_guard<std::mutex> g(lock);
                    s = stateSink;
                }
                if (!s || !s(r)) break;  // nobody asked for it, or not a state
            } else {
                break;
            }
        }
        die();
    }
};

Connection::Connection(std::unique_ptr<Impl> impl, pid_t pid, uint16_t version)
    : impl_(std::move(impl)), pid_(pid), version_(version) {
    impl_->receiver = std::thread([this] {
        // Named, so that what it costs can be told apart from the program's own threads.
        ::pthread_setname_np(::pthread_self(), "cdd-receive");
        impl_->receive();
    });
}

Connection::~Connection() {
    // Has to come before the join, as the receiver may be blocked waiting for data.
    impl_->die();
    if (impl_->receiver.joinable()) impl_->receiver.join();
}

Status Connection::open(const ConnectOptions& options, std::unique_ptr<Connection>& out,
                        std::chrono::milliseconds limit, pid_t* silent) {
    out.reset();
    ServicePaths paths;
    if (Status resolved = resolveServicePaths(paths); !resolved) return resolved;
    Status failed;  // why an attempt cannot be repeated
    const auto deadline = Clock::now() + limit;
    auto left = [&] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                        std::chrono::milliseconds(1));
    };

    // Returns a connection, or null with `refused` set when retrying cannot help.
    auto attempt = [&](bool& refused) -> std::unique_ptr<Connection> {
        pid_t peer = 0;
        // The directory is owner-only; the service's own credentials are checked as well.
        auto reach = [&]() -> UniqueFd {
            UniqueFd fd;
            if (!connectTo(paths.socket, fd, left())) return {};
            uid_t uid;
            if (fd && (!peerUid(fd.get(), uid, &peer) || uid != ::getuid())) {
                refused = true;
                failed = kernel::failure(EPERM, "the CD audio service's socket " + paths.socket + " belongs to another user");
                return {};
            }
            return fd;
        };
        UniqueFd fd = reach();
        if (!fd) return nullptr;
        auto impl = std::make_unique<Impl>();
        pid_t pid = 0;
        uint16_t version = kProtocolVersion;
        Status greeted = hello(fd.get(), impl->in, pid, version, Clock::now() + std::min(left(), kHelloTimeout));
        // A version 1 service refuses a newer client: it is spoken to in its own version.
        if (greeted.code == ECONNREFUSED && version < kProtocolVersion && version >= kOldestProtocolVersion) {
            fd = reach();
            if (!fd) return nullptr;
            impl = std::make_unique<Impl>();
            greeted = hello(fd.get(), impl->in, pid, version, Clock::now() + std::min(left(), kHelloTimeout));
        }
        if (!greeted) {
            refused = greeted.code == ECONNREFUSED;
            if (refused) failed = greeted;
            // A service that takes the connection and says nothing is stuck.
            if (greeted.code == EIO && silent) *silent = peer;
            return nullptr;
        }
        impl->fd = std::move(fd);
        impl->peer = peer;
        return std::unique_ptr<Connection>(new Connection(std::move(impl), pid, version));
    };

    bool refused = false;
    if (auto c = attempt(refused)) {
        // An older service that no other client uses gives way to this build's.
        if (c->version() >= kProtocolVersion || !options.autoStart || !options.replaceOlder ||
            connectionsAt(paths.socket) != 1) {
            out = std::move(c);
            return {};
        }
        pid_t old = c->impl_->peer;
        c.reset();
        if (!endService(old, false))
            return kernel::failure(EBUSY, "the CD audio service of an older version (pid " + std::to_string(old) +
                                              ") did not end");
    } else if (refused) {
        return failed;
    }
    if (!options.autoStart) return kernel::failure(ESRCH, "the CD audio service is not running");
    // A service that is just ending, or one another client is starting, is waited for;
    // another start is tried now and then until one listens.
    std::optional<Clock::time_point> lastStart;
    while (Clock::now() < deadline) {
        if (!lastStart || Clock::now() - *lastStart >= kRestartEvery) {
            lastStart = Clock::now();
            if (Status started = startService(paths, options.servicePath, options.idleExitMs, left()); !started)
                return started;
        }
        if (auto c = attempt(refused)) {
            out = std::move(c);
            return {};
        }
        if (refused) return failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return kernel::failure(ETIMEDOUT, "the CD audio service did not answer (see " + paths.log + ")");
}

Connection::Answer Connection::call(uint16_t op, const Writer& args, std::vector<uint8_t>& reply,
                                   std::chrono::steady_clock::time_point deadline) {
    std::lock_guard<std::mutex> one(impl_->callLock);
    Writer w(Kind::Request);
    {
        std::unique_lock<std::mutex> g(impl_->lock);
        if (impl_->dead) return Answer::None;
        // Until the answer still owed has come, the service is not answering.
        if (impl_->owedSeq != 0) return Answer::Late;
        impl_->waitingSeq = impl_->nextSeq++;
        if (impl_->nextSeq == 0) impl_->nextSeq = 1;
        impl_->replied = impl_->unknown = false;
        w.u32(impl_->waitingSeq).u16(op).append(args);
    }
    if (w.body().size() > kMaxBody || !sendAll(impl_->fd.get(), w.frame())) {
        impl_->die();
        return Answer::None;
    }
    std::unique_lock<std::mutex> g(impl_->lock);
    impl_->cv.wait_until(g, deadline, [&] { return impl_->replied || impl_->dead; });
    Answer out = impl_->replied ? (impl_->unknown ? Answer::Unknown : Answer::Reply)
                 : impl_->dead  ? Answer::None
                                : Answer::Late;
    if (out == Answer::Reply) reply = std::move(impl_->reply);
    if (out == Answer::Late) {
        impl_->owedSeq = impl_->waitingSeq;
        impl_->owedOp = op;
    }
    impl_->waitingSeq = 0;
    impl_->replied = false;
    return out;
}

// True only says that no failure has been noticed yet; the next call can still fail.
bool Connection::alive() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return !impl_->dead;
}

bool Connection::hungUp() const {
    pollfd pfd{impl_->fd.get(), POLLRDHUP, 0};
    int rc = ::poll(&pfd, 1, 0);
    return rc > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// Does not wait for a notification being delivered, so the previous sink may still be running
// after this returns. Notifications that arrive while none is set are dropped.
void Connection::setNotifySink(NotifySink sink) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->sink = std::move(sink);
}

void Connection::setLateSink(LateSink sink) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->lateSink = std::move(sink);
}

void Connection::setStateSink(StateSink sink) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->stateSink = std::move(sink);
}

pid_t Connection::peerPid() const { return impl_->peer; }

}  // namespace korva::cdd
