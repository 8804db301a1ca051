#include "platform/mmsystem/service/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/mmsystem/service/unique_fd.h"

namespace korva::cdd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kHelloTimeout = std::chrono::seconds(5);
// A real drive may take seconds to eject or read a table of contents.
constexpr auto kCallTimeout = std::chrono::seconds(20);
constexpr auto kStartWindow = std::chrono::seconds(10);
constexpr auto kRestartEvery = std::chrono::milliseconds(500);

// Reads one whole body from a blocking socket, waiting until `deadline`.
bool readBody(int fd, FrameBuffer& in, std::vector<uint8_t>& body, Clock::time_point deadline) {
    for (;;) {
        auto state = in.next(body);
        if (state == FrameBuffer::State::Ready) return true;
        if (state == FrameBuffer::State::BadLength) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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

// The greeting. Fails with EIO when the service does not answer (it may be ending: try
// again) and with ECONNREFUSED when it refuses this client (trying again cannot help).
Status hello(int fd, FrameBuffer& in, pid_t& pid) {
    Writer w(Kind::Hello);
    w.u32(kMagic).u16(kProtocolVersion);
    std::vector<uint8_t> body;
    if (!sendAll(fd, w.frame()) || !readBody(fd, in, body, Clock::now() + kHelloTimeout))
        return kernel::failure(EIO, "the CD audio service did not answer");
    Reader r(body);
    auto kind = static_cast<Kind>(r.u8());
    uint16_t version = r.u16();
    if (kind == Kind::Refused) {
        std::string why = r.text();
        if (why.empty()) why = "the CD audio service refused protocol version " + std::to_string(kProtocolVersion);
        return kernel::failure(ECONNREFUSED, why);
    }
    pid = static_cast<pid_t>(r.u32());
    if (kind != Kind::Welcome || !r.complete() || version != kProtocolVersion)
        return kernel::failure(ECONNREFUSED, "the CD audio service answered with an unknown greeting");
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
    std::vector<uint8_t> reply;
    NotifySink sink;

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
            if (kind == Kind::Reply) {
                uint32_t seq = r.u32();
                std::lock_guard<std::mutex> g(lock);
                if (!r.ok() || seq != waitingSeq || replied) break;  // an answer nobody asked for
                reply.assign(body.begin() + 5, body.end());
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
            } else {
                break;
            }
        }
        die();
    }
};

Connection::Connection(std::unique_ptr<Impl> impl, pid_t pid) : impl_(std::move(impl)), pid_(pid) {
    impl_->receiver = std::thread([this] { impl_->receive(); });
}

Connection::~Connection() {
    impl_->die();
    if (impl_->receiver.joinable()) impl_->receiver.join();
}

std::unique_ptr<Connection> Connection::open(const ConnectOptions& options, std::string& error) {
    ServicePaths paths;
    if (Status resolved = resolveServicePaths(paths); !resolved) {
        error = resolved.message;
        return nullptr;
    }

    // Returns a connection, or null with `refused` set when retrying cannot help.
    auto attempt = [&](bool& refused) -> std::unique_ptr<Connection> {
        UniqueFd fd;
        if (!connectTo(paths.socket, fd)) return nullptr;
        // The directory is owner-only; the service's own credentials are checked as well.
        uid_t uid;
        if (!peerUid(fd.get(), uid) || uid != ::getuid()) {
            refused = true;
            error = "the CD audio service's socket " + paths.socket + " belongs to another user";
            return nullptr;
        }
        auto impl = std::make_unique<Impl>();
        pid_t pid = 0;
        if (Status greeted = hello(fd.get(), impl->in, pid); !greeted) {
            refused = greeted.code == ECONNREFUSED;
            if (refused) error = greeted.message;
            return nullptr;
        }
        impl->fd = std::move(fd);
        return std::unique_ptr<Connection>(new Connection(std::move(impl), pid));
    };

    bool refused = false;
    if (auto c = attempt(refused)) return c;
    if (refused) return nullptr;
    if (!options.autoStart) {
        error = "the CD audio service is not running";
        return nullptr;
    }
    // A service that is just ending, or one another client is starting, is waited for;
    // another start is tried now and then until one listens.
    auto deadline = Clock::now() + kStartWindow;
    std::optional<Clock::time_point> lastStart;
    while (Clock::now() < deadline) {
        if (!lastStart || Clock::now() - *lastStart >= kRestartEvery) {
            lastStart = Clock::now();
            if (Status started = startService(paths, options.servicePath, options.idleExitMs); !started) {
                error = started.message;
                return nullptr;
            }
        }
        if (auto c = attempt(refused)) return c;
        if (refused) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "the CD audio service did not answer (see " + paths.log + ")";
    return nullptr;
}

bool Connection::call(uint16_t op, const Writer& args, std::vector<uint8_t>& reply) {
    std::lock_guard<std::mutex> one(impl_->callLock);
    Writer w(Kind::Request);
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        if (impl_->dead) return false;
        impl_->waitingSeq = impl_->nextSeq++;
        if (impl_->nextSeq == 0) impl_->nextSeq = 1;
        impl_->replied = false;
        w.u32(impl_->waitingSeq).u16(op).append(args);
    }
    if (w.body().size() > kMaxBody || !sendAll(impl_->fd.get(), w.frame())) {
        impl_->die();
        return false;
    }
    std::unique_lock<std::mutex> g(impl_->lock);
    bool answered = impl_->cv.wait_for(g, kCallTimeout, [&] { return impl_->replied || impl_->dead; });
    bool ok = answered && impl_->replied;
    if (ok) reply = std::move(impl_->reply);
    impl_->waitingSeq = 0;
    impl_->replied = false;
    g.unlock();
    // A service that does not answer in time is treated as gone.
    if (!ok) impl_->die();
    return ok;
}

bool Connection::alive() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return !impl_->dead;
}

void Connection::setNotifySink(NotifySink sink) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->sink = std::move(sink);
}

}  // namespace korva::cdd
