// The service's transport on a fake device: framing faults, credentials, notifications,
// the idle exit and the runtime directory's checks.
#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/mmsystem/service/connection.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/server.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/wire.h"
#include "platform/testing/temp_dir.h"

namespace korva::cdd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint16_t kOpEcho = 1;     // u32 -> u32 + 1
constexpr uint16_t kOpNotify = 2;   // u16 window, u16 code: notifies the caller
constexpr uint16_t kOpSlow = 3;     // u32 -> u32 + 1, answered beside the loop once released
constexpr uid_t kNobody = 65534;

// Echoes numbers and notifies on demand; "plays" while `playing` is set.
struct FakeDevice : RequestHandler {
    // Set by makeServer() or by the test itself before the loop starts, because handle() uses it
    // for deferred replies and notifications.
    Server* server = nullptr;
    std::atomic<bool> playing{false};
    std::atomic<int> gone{0};
    std::atomic<int> requests{0};
    // Incremented in runDue() on the loop's thread and read by the test's thread, hence atomic;
    // the descriptor test takes the difference of two readings to tell a paused loop from a
    // spinning one.
    std::atomic<int> turns{0};  // turns of the loop
    // The slow requests' helpers wait here until `released`.
    std::vector<std::thread> slow;
    std::mutex slowLock;
    std::condition_variable slowGo;
    // Guarded by slowLock and not set back to false, so a slow request that comes after release()
    // is answered without waiting.
    bool released = false;
    void release() {
        {
            // The flag changes under the lock so that a helper between testing it and going to
            // sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> g(slowLock);
            released = true;
        }
        slowGo.notify_all();
    }
    ~FakeDevice() {
        // The helpers must be let go before the joins, or a test that ends without calling
        // release() would hang here. Destroying a std::thread that is still joinable would end the
        // process.
        release();
        for (auto& t : slow) t.join();
    }

    Served handle(ClientId client, uint16_t op, Reader& args, Writer& reply) override {
        ++requests;
        if (op == kOpEcho) {
            uint32_t v = args.u32();
            if (!args.complete()) return Served::Malformed;
            reply.u32(v + 1);
            return Served::Answered;
        }
        if (op == kOpSlow) {
            uint32_t v = args.u32();
            if (!args.complete()) return Served::Malformed;
            Server::ReplyToken token = server->deferReply();
            slow.emplace_back([this, token, v] {
                std::unique_lock<std::mutex> g(slowLock);
                slowGo.wait(g, [this] { return released; });
                server->post([this, token, v] {
                    Writer fields;
                    fields.u32(v + 1);
                    server->sendReply(token, fields);
                });
            });
            return Served::Answered;
        }
        if (op == kOpNotify) {
            uint16_t window = args.u16(), code = args.u16();
            if (!args.complete()) return Served::Malformed;
            server->notify(client, window, code, 7);
            return Served::Answered;
        }
        return Served::Unknown;
    }
    void disconnected(ClientId) override { ++gone; }
    bool busy() override { return playing; }
    int64_t runDue() override {
        ++turns;
        return -1;
    }
};

// A runtime directory of its own, the fake device and the loop on a thread.
class Transport : public ::testing::Test {
protected:
    // The variable has to point at the temporary directory before the paths are resolved.
    // connect() passes no path of its own, so each test's client and service meet through this
    // setting.
    void SetUp() override {
        root_ = dir_.path();
        ASSERT_FALSE(root_.empty());
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        std::string error;
        ASSERT_TRUE(resolveServicePaths(paths_, error)) << error;
    }
    void TearDown() override {
        // The order matters: stop() lets run() return, the join waits until the loop's thread is
        // done with the server, and only then is the server destroyed. Both checks allow for a
        // test that has stopped, joined or reset them already.
        if (server_) server_->stop();
        if (loop_.joinable()) loop_.join();
        server_.reset();
    }

    // With `queueClient`, a raw connection waits in the listener's queue before the loop
    // starts (held in `queued_`), so the loop has a client from its first turn.
    void startServer(uint64_t idleExitMs = 0, bool queueClient = false) {
        makeServer(idleExitMs, queueClient ? 1 : 0);
        runLoop();
    }
    // The server, with `queued` raw connections waiting in the listener's queue (kept in
    // `waiting_`, the first also as `queued_`).
    void makeServer(uint64_t idleExitMs, int queued) {
        std::string error;
        UniqueFd listener = listenAt(paths_.socket, error);
        ASSERT_TRUE(listener) << error;
        for (int i = 0; i < queued; ++i) {
            UniqueFd fd = connectTo(paths_.socket, error);
            ASSERT_TRUE(fd) << error;
            if (i == 0) queued_ = std::move(fd);
            else waiting_.push_back(std::move(fd));
        }
        server_ = std::make_unique<Server>(
            std::move(listener), device_,
            ServerOptions{.idleExitMs = idleExitMs, .helloTimeoutMs = helloTimeoutMs_, .maxLogBytes = 0,
                          .protocolVersion = protocolVersion_});
        device_.server = server_.get();
    }
    void runLoop() {
        loop_ = std::thread([this] {
            server_->run();
            finished_ = true;
        });
    }

    std::unique_ptr<Connection> connect() {
        std::string error;
        // Without autoStart a missing service is an error here instead of a reason to launch one,
        // so the tests talk to the server inside this process.
        auto c = Connection::open(ConnectOptions{.autoStart = false}, error);
        EXPECT_TRUE(c) << error;
        return c;
    }

    static bool echo(Connection& c, uint32_t v) {
        Writer args;
        args.u32(v);
        std::vector<uint8_t> reply;
        if (c.call(kOpEcho, args, reply) != Connection::Answer::Reply) return false;
        Reader r(reply);
        return r.u32() == v + 1 && r.complete();
    }

    // A raw socket, for sending what no client of ours would send.
    UniqueFd rawSocket() {
        std::string error;
        UniqueFd fd = connectTo(paths_.socket, error);
        EXPECT_TRUE(fd) << error;
        return fd;
    }

    // Reads until the service closes the connection; false if it stays open for seconds.
    static bool closedByPeer(int fd, std::vector<uint8_t>* received = nullptr) {
        // The deadline bounds the whole wait while poll() sleeps at most 100 ms at a time, so a
        // peer that keeps sending cannot hold the test past about 10 seconds.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            uint8_t buf[512];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero is an orderly end and a negative result an error such as a reset; both count as
            // closed, since a service that drops a client with unread input may cause either.
            if (n <= 0) return true;
            if (received) received->insert(received->end(), buf, buf + n);
        }
        return false;
    }

    // The first whole body the service sends on `fd`; false if none comes within seconds.
    static bool firstBody(int fd, std::vector<uint8_t>& body) {
        FrameBuffer in;
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (in.next(body) == FrameBuffer::State::Ready) return true;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            uint8_t buf[512];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, static_cast<size_t>(n));
        }
        return false;
    }

    // The defaults give a valid greeting; a test passes another magic or version to spoil just
    // that field.
    static std::vector<uint8_t> helloFrame(uint32_t magic = kMagic, uint16_t version = kProtocolVersion) {
        Writer w(Kind::Hello);
        w.u32(magic).u16(version);
        return w.frame();
    }

    korva::testing::TempDir dir_;
    std::string root_;
    ServicePaths paths_;
    FakeDevice device_;
    std::unique_ptr<Server> server_;
    uint64_t helloTimeoutMs_ = 5000;
    uint16_t protocolVersion_ = kProtocolVersion;
    UniqueFd queued_;
    std::vector<UniqueFd> waiting_;
    std::thread loop_;
    std::atomic<bool> finished_{false};
};

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Transport, ClientCallsAndGetsRepliesInOrder) {
    startServer();
    auto c = connect();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->servicePid(), ::getpid());
    // The last value is the largest whose successor still fits: 0xFFFFFFFE + 1 = 0xFFFFFFFF.
    for (uint32_t v : {0u, 41u, 0xFFFFFFFEu}) EXPECT_TRUE(echo(*c, v));
}

TEST_F(Transport, GarbageClosesOnlyThatConnection) {
    startServer();
    auto good = connect();
    ASSERT_TRUE(good);

    Writer shortEcho(Kind::Request);
    shortEcho.u32(1).u16(kOpEcho).u16(5);  // echo wants a u32
    Writer longEcho(Kind::Request);
    longEcho.u32(1).u16(kOpEcho).u32(5).u8(0);  // a byte too many
    Writer notify(Kind::Notify);  // only the service sends these
    notify.u16(1).u16(1).u16(1);
    std::vector<uint8_t> oversized = {0x01, 0x10, 0x00, 0x00};  // 4097 bytes announced
    std::vector<uint8_t> hugeLength = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> zeroLength = {0, 0, 0, 0};
    std::vector<uint8_t> textNoise = {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '\r', '\n'};
    Writer helloTooLong(Kind::Hello);
    helloTooLong.u32(kMagic).u16(kProtocolVersion).u8(0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"text instead of frames", textNoise},
        {"wrong magic", helloFrame(0x12345678)},
        {"hello with extra byte", helloTooLong.frame()},
        {"request before hello", shortEcho.frame()},
        {"oversized body", oversized},
        {"huge length", hugeLength},
        {"zero length", zeroLength},
        {"short arguments", concat(helloFrame(), shortEcho.frame())},
        {"extra argument byte", concat(helloFrame(), longEcho.frame())},
        {"notify from client", concat(helloFrame(), notify.frame())},
        {"oversized after hello", concat(helloFrame(), oversized)},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        UniqueFd raw = rawSocket();
        ASSERT_TRUE(sendAll(raw.get(), tc.bytes));
        EXPECT_TRUE(closedByPeer(raw.get()));
        EXPECT_TRUE(echo(*good, 1)) << "the good client lost its service";
    }
    EXPECT_TRUE(good->alive());
    auto later = connect();
    ASSERT_TRUE(later);
    EXPECT_TRUE(echo(*later, 2));
}

TEST_F(Transport, ClientsOfEveryVersionAreWelcomedInTheLowerOfTheTwoAndVersion1OnlyIn1) {
    struct Case {
        uint16_t service, client;
        Kind kind;
        uint16_t version;
    };
    const Case cases[] = {
        {kProtocolVersion, 1, Kind::Welcome, 1},
        {kProtocolVersion, kProtocolVersion, Kind::Welcome, kProtocolVersion},
        {kProtocolVersion, kProtocolVersion + 1, Kind::Welcome, kProtocolVersion},
        {kProtocolVersion, 0, Kind::Refused, kProtocolVersion},
        // As a version 1 service answered.
        {1, 1, Kind::Welcome, 1},
        {1, 2, Kind::Refused, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::Message() << "service " << tc.service << ", client " << tc.client);
        protocolVersion_ = tc.service;
        startServer();
        UniqueFd raw = rawSocket();
        ASSERT_TRUE(sendAll(raw.get(), helloFrame(kMagic, tc.client)));
        std::vector<uint8_t> body;
        ASSERT_TRUE(firstBody(raw.get(), body));
        Reader r(body);
        EXPECT_EQ(static_cast<Kind>(r.u8()), tc.kind);
        EXPECT_EQ(r.u16(), tc.version);
        if (tc.kind == Kind::Refused) {
            EXPECT_TRUE(closedByPeer(raw.get()));
            EXPECT_NE(r.text().find("version"), std::string::npos);
        } else {
            r.u32();  // pid
        }
        EXPECT_TRUE(r.complete());
        TearDown();
    }
}

TEST_F(Transport, UnknownRequestIsAnsweredUnknownAndTheConnectionGoesOnButVersion1DropsIt) {
    for (uint16_t version : {kProtocolVersion, uint16_t{1}}) {
        SCOPED_TRACE(version);
        protocolVersion_ = version;
        startServer();
        auto c = connect();
        ASSERT_TRUE(c);
        std::vector<uint8_t> reply;
        Connection::Answer got = c->call(999, Writer(), reply);
        if (version == 1) {
            EXPECT_EQ(got, Connection::Answer::None);
            EXPECT_FALSE(c->alive());
        } else {
            EXPECT_EQ(got, Connection::Answer::Unknown);
            EXPECT_TRUE(echo(*c, 5));
        }
        c.reset();
        TearDown();
    }
}

TEST_F(Transport, BodyAtTheLimitReachesTheDeviceOneMoreDoesNot) {
    startServer();
    for (size_t size : {kMaxBody, kMaxBody + 1}) {
        SCOPED_TRACE(size);
        int before = device_.requests;
        UniqueFd raw = rawSocket();
        Writer big(Kind::Request);
        // Starts as a valid echo of 9 and is padded with zeros to the wanted size. At kMaxBody the
        // frame passes and the device refuses the padding; one byte more is stopped by the
        // framing.
        big.u32(1).u16(kOpEcho).u32(9);
        while (big.body().size() < size) big.u8(0);
        ASSERT_TRUE(sendAll(raw.get(), concat(helloFrame(), big.frame())));
        // The device refuses the surplus arguments, so either way the connection ends.
        EXPECT_TRUE(closedByPeer(raw.get()));
        EXPECT_EQ(device_.requests - before, size == kMaxBody ? 1 : 0);
    }
}

TEST_F(Transport, NotificationReachesTheClientThatAsked) {
    startServer();
    auto asker = connect();
    auto other = connect();
    ASSERT_TRUE(asker && other);
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::array<uint16_t, 3>> got, otherGot;
    asker->setNotifySink([&](uint16_t w, uint16_t c, uint16_t d) {
        std::lock_guard<std::mutex> g(m);
        got.push_back({w, c, d});
        cv.notify_all();
    });
    other->setNotifySink([&](uint16_t w, uint16_t c, uint16_t d) {
        std::lock_guard<std::mutex> g(m);
        otherGot.push_back({w, c, d});
    });
    Writer args;
    args.u16(0x1234).u16(1);
    std::vector<uint8_t> reply;
    ASSERT_EQ(asker->call(kOpNotify, args, reply), Connection::Answer::Reply);
    // The notification goes out ahead of the reply, so it is there when the call returns
    // or very soon after.
    std::unique_lock<std::mutex> g(m);
    ASSERT_TRUE(cv.wait_for(g, 5s, [&] { return !got.empty(); }));
    EXPECT_EQ(got[0], (std::array<uint16_t, 3>{0x1234, 1, 7}));
    g.unlock();
    EXPECT_TRUE(echo(*other, 3));
    g.lock();
    EXPECT_TRUE(otherGot.empty());
}

TEST_F(Transport, NotificationFromAnotherThreadIsDelivered) {
    startServer();
    auto c = connect();
    ASSERT_TRUE(c);
    std::atomic<int> count{0};
    c->setNotifySink([&](uint16_t, uint16_t code, uint16_t) { count += code; });
    ASSERT_TRUE(echo(*c, 1));  // the service knows the client now
    std::thread t([&] {
        // The test counts on the first connection being client 1. Five notifications of code 1 add
        // up to 5, while the one for client 999 carries 100, so a wrong delivery would show as a
        // count far above 5.
        for (int i = 0; i < 5; ++i) server_->notify(1, 1, 1, 0);
        server_->notify(999, 1, 100, 0);  // nobody: dropped
    });
    t.join();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (count < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(count, 5);
}

TEST_F(Transport, ServiceGoneMakesCallsFailAndMarksConnectionDead) {
    startServer();
    auto c = connect();
    ASSERT_TRUE(c);
    ASSERT_TRUE(echo(*c, 1));
    server_->stop();
    loop_.join();
    server_.reset();  // closes every connection
    EXPECT_FALSE(echo(*c, 2));
    EXPECT_FALSE(c->alive());
    EXPECT_FALSE(echo(*c, 3));
}

TEST_F(Transport, IdleExitWaitsForClientsAndPlay) {
    // The queued connection keeps the loop from its idle exit until the client is there,
    // however late this thread gets to connect on a busy machine.
    startServer(100, true);
    {
        auto c = connect();
        ASSERT_TRUE(c);
        // Closed only once the real client is connected, so that from here on that client alone
        // keeps the service up. The wait that follows is four times the 100 ms idle limit.
        queued_.reset();
        std::this_thread::sleep_for(400ms);
        EXPECT_FALSE(finished_) << "ended with a client connected";
        // Set while the client is still connected, so there is no moment with neither a client nor
        // play in which the idle time could start.
        device_.playing = true;
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(finished_) << "ended while playing";
    device_.playing = false;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!finished_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(finished_);
}

// Runs `fn` in a child process as user nobody; returns its exit code.
template <class Fn>
int asNobody(Fn fn) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first, because after setuid() the process may no longer change it. The
        // child leaves through _exit(), which skips the exit handlers and stdio buffers it
        // inherited from the test program.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 98 stands for a child that did not exit normally and 99 for a failed change of user, apart
    // from the codes the callers' functions return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(Transport, AnotherUserIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    startServer();
    auto good = connect();
    ASSERT_TRUE(good);
    std::string sock = paths_.socket;

    // The owner-only directory keeps another user from reaching the socket at all.
    EXPECT_EQ(asNobody([&] {
                  std::string e;
                  // Only EACCES passes as the refusal meant here: 1 says the connection got
                  // through, 2 that it failed for some other reason.
                  return connectTo(sock, e) ? 1 : (errno == EACCES ? 0 : 2);
              }),
              0);

    // With the directory and socket opened up, the credential check refuses the peer:
    // the connection is closed before any greeting.
    ASSERT_EQ(::chmod(root_.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(paths_.dir.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(sock.c_str(), 0777), 0);
    EXPECT_EQ(asNobody([&] {
                  std::string e;
                  UniqueFd fd = connectTo(sock, e);
                  if (!fd) return 3;
                  if (!sendAll(fd.get(), helloFrame())) return 0;  // already closed
                  std::vector<uint8_t> got;
                  if (!closedByPeer(fd.get(), &got)) return 4;
                  // Any byte received before the close fails the test with 5; 3 means no
                  // connection was made and 4 that it stayed open.
                  return got.empty() ? 0 : 5;
              }),
              0);
    EXPECT_TRUE(echo(*good, 5));
}

TEST_F(Transport, AClientFloodingRequestsWithoutReadingStarvesNoOther) {
    startServer();
    UniqueFd flooder = rawSocket();
    ASSERT_TRUE(sendAll(flooder.get(), helloFrame()));
    std::vector<uint8_t> burst;
    for (int i = 0; i < 4096; ++i) {
        Writer w(Kind::Request);
        w.u32(static_cast<uint32_t>(i)).u16(kOpEcho).u32(1);
        burst = concat(std::move(burst), w.frame());
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> sent{0};
    std::thread flood([&] {
        while (!stop && sendAll(flooder.get(), burst)) sent += static_cast<long long>(burst.size());
    });
    auto good = connect();
    ASSERT_TRUE(good);
    for (uint32_t v = 0; v < 20; ++v) EXPECT_TRUE(echo(*good, v)) << "call " << v;
    // The flooder's requests are read only as far as its replies can be queued: it is held
    // up in its own socket, and the service's memory for it stays bounded.
    EXPECT_LT(device_.requests.load(), 100000);
    // Setting the flag is not enough, as the flooding thread may be blocked sending into a full
    // socket. The shutdown makes that send fail, and only then can the join return.
    stop = true;
    ::shutdown(flooder.get(), SHUT_RDWR);
    flood.join();
    EXPECT_TRUE(echo(*good, 99));
}

TEST_F(Transport, AReplyGivenBesideTheLoopHoldsNoOtherClient) {
    startServer();
    auto waiting = connect();
    auto other = connect();
    ASSERT_TRUE(waiting && other);
    std::atomic<bool> answered{false};
    std::thread call([&] {
        Writer args;
        args.u32(41);
        std::vector<uint8_t> reply;
        if (waiting->call(kOpSlow, args, reply) == Connection::Answer::Reply) {
            Reader r(reply);
            answered = r.u32() == 42 && r.complete();
        }
    });
    // While the slow request is open, another client is served at once.
    for (uint32_t v = 0; v < 5; ++v) EXPECT_TRUE(echo(*other, v));
    EXPECT_FALSE(answered);
    device_.release();
    call.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(echo(*waiting, 7));
}

// A call that is not answered by its deadline is Late and the connection stays; until the
// owed answer has come nothing more is sent, and the answer goes to the late sink.
TEST_F(Transport, ALateAnswerIsOwedThenGivenToTheLateSinkAndCallsGoOn) {
    startServer();
    auto c = connect();
    ASSERT_TRUE(c);
    std::mutex lock;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> late;
    c->setLateSink([&](uint16_t op, std::vector<uint8_t> body) {
        std::lock_guard<std::mutex> g(lock);
        late.push_back({op, std::move(body)});
    });
    Writer args;
    args.u32(41);
    std::vector<uint8_t> reply;
    EXPECT_EQ(c->call(kOpSlow, args, reply, std::chrono::steady_clock::now() + 50ms), Connection::Answer::Late);
    EXPECT_TRUE(c->alive());
    int sent = device_.requests;
    EXPECT_FALSE(echo(*c, 1)) << "answered while an answer was owed";
    EXPECT_EQ(device_.requests, sent) << "a request was sent while an answer was owed";
    device_.release();
    auto lateCame = [&] {
        std::lock_guard<std::mutex> g(lock);
        return !late.empty();
    };
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!lateCame() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(lateCame());
    EXPECT_EQ(late[0].first, kOpSlow);
    Reader r(late[0].second);
    EXPECT_EQ(r.u32(), 42u);
    EXPECT_TRUE(echo(*c, 2));
}

// A listener that takes no connection (a stopped service): once its queue is full a
// connect fails at its limit, where a blocking one would wait for ever.
TEST_F(Transport, ConnectingToAFullQueueFailsAtItsLimit) {
    std::string error;
    UniqueFd listener = listenAt(paths_.socket, error);
    ASSERT_TRUE(listener) << error;
    std::vector<UniqueFd> queued;
    bool refused = false;
    for (int i = 0; i < 256 && !refused; ++i) {
        UniqueFd fd = connectTo(paths_.socket, error, 20ms);
        if (fd) queued.push_back(std::move(fd));
        else refused = true;
    }
    EXPECT_TRUE(refused) << queued.size() << " connections queued";
    EXPECT_NE(error.find("connect"), std::string::npos) << error;
}

TEST_F(Transport, AClientThatSaysNoHelloIsDroppedAndTheServiceStillLeaves) {
    // Kept below the 300 ms idle limit; the 400 ms pause further down outlasts both, so the
    // greeted client is tested against each.
    helloTimeoutMs_ = 200;
    startServer(300);
    UniqueFd silent = rawSocket();
    auto greeted = connect();
    ASSERT_TRUE(greeted);
    EXPECT_TRUE(closedByPeer(silent.get()));
    // A client that said hello stays however long it is quiet.
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(echo(*greeted, 1));
    greeted.reset();
    silent.reset();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!finished_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(finished_);
}

// The count includes the descriptor that the directory iterator itself holds open during the walk.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) n++;
    return n;
}

TEST_F(Transport, RunningOutOfDescriptorsPausesAcceptingAndSaysSoOnce) {
    // The log of this test, in a file of its own.
    std::string logPath = root_ + "/log";
    UniqueFd log(::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(log);
    UniqueFd savedErr(::dup(2));
    // Text still buffered belongs to the old stderr and must go out before descriptor 2 is
    // replaced; the same holds in reverse before it is restored.
    std::fflush(stderr);
    ::dup2(log.get(), 2);

    // The listener and the six clients need descriptors of their own, so they are made before the
    // limit is lowered, and the loop starts after it.
    makeServer(0, 6);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Room for two of the six waiting clients, as under a small `ulimit -n`.
    rlimit small = saved;
    // With 10 descriptors open, the count gives 11 because of the iterator's own, and the limit
    // becomes 12. The iterator's is closed again by then, which leaves two free.
    small.rlim_cur = static_cast<rlim_t>(openDescriptors() + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    runLoop();
    std::this_thread::sleep_for(200ms);
    int before = device_.turns;
    std::this_thread::sleep_for(2500ms);
    int turns = device_.turns - before;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // A spinning loop turns hundreds of thousands of times in this while; a paused one
    // turns when its pause ends.
    EXPECT_LT(turns, 50);
    // Descriptors back: the waiting clients are taken on, and served.
    auto c = connect();
    ASSERT_TRUE(c);
    EXPECT_TRUE(echo(*c, 3));

    std::fflush(stderr);
    ::dup2(savedErr.get(), 2);
    std::ifstream in(logPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t said = 0;
    for (size_t at = text.find("cannot accept"); at != std::string::npos; at = text.find("cannot accept", at + 1)) said++;
    EXPECT_EQ(said, 1u) << text;
}

TEST_F(Transport, TheLogIsCutWhileTheServiceRuns) {
    std::string logPath = root_ + "/log";
    // Appending matters once the file is cut: each write then goes to the new end, where a kept
    // offset would leave a hole and the old size.
    UniqueFd log(::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    ASSERT_TRUE(log);
    UniqueFd savedErr(::dup(2));
    std::fflush(stderr);
    ::dup2(log.get(), 2);
    std::string error;
    UniqueFd listener = listenAt(paths_.socket, error);
    ASSERT_TRUE(listener) << error;
    // Built here instead of in makeServer(), which turns the log limit off with 0.
    server_ = std::make_unique<Server>(std::move(listener), device_,
                                       ServerOptions{.idleExitMs = 0, .maxLogBytes = 4096});
    device_.server = server_.get();
    runLoop();
    // A client dropped again and again would fill the log without end.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    bool cut = false;
    while (!cut && std::chrono::steady_clock::now() < deadline) {
        UniqueFd raw = rawSocket();
        sendAll(raw.get(), {'n', 'o', 'i', 's', 'e', '!', '!', '!'});
        closedByPeer(raw.get());
        std::ifstream in(logPath);
        cut = std::string(std::istreambuf_iterator<char>(in), {}).find("log cut") != std::string::npos;
    }
    std::fflush(stderr);
    ::dup2(savedErr.get(), 2);
    EXPECT_TRUE(cut);
    EXPECT_LT(fs::file_size(logPath), 2 * 4096u);
}

TEST(RuntimeDir, WithoutXdgRuntimeDirTheServiceLivesUnderTheHome) {
    char tmpl[] = "/tmp/korva-home-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string home = tmpl;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, since the pointer from getenv() may not survive the changes to the
    // environment below.
    std::string savedXdg = xdg ? xdg : "";
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    ServicePaths p;
    std::string error;
    bool ok = resolveServicePaths(p, error);
    // The environment is put back before the first assertion on the result, so a failure does not
    // leave later tests with the temporary home.
    if (xdg) ::setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(p.dir, home + "/.cache/korva");
    struct stat st {};
    ASSERT_EQ(::stat(p.dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    fs::remove_all(home);
}

TEST(RuntimeDir, CreatesOwnerOnlyAndRefusesUnsafeOnes) {
    korva::testing::TempDir dir;
    std::string root = dir.path();
    ASSERT_FALSE(root.empty());
    ServicePaths p;
    std::string error;

    ASSERT_TRUE(prepareServiceDir(root + "/fresh", p, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat((root + "/fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(p.socket, root + "/fresh/cdd.sock");

    ASSERT_EQ(::mkdir((root + "/open").c_str(), 0700), 0);
    // mkdir() filters its mode through the umask, so chmod() sets the exact 0755 that the error
    // text is searched for.
    ASSERT_EQ(::chmod((root + "/open").c_str(), 0755), 0);
    EXPECT_FALSE(prepareServiceDir(root + "/open", p, error));
    EXPECT_NE(error.find("0755"), std::string::npos) << error;

    // The target is the directory accepted above under its own name, so the refusal can only be
    // about the link.
    ASSERT_EQ(::symlink((root + "/fresh").c_str(), (root + "/link").c_str()), 0);
    EXPECT_FALSE(prepareServiceDir(root + "/link", p, error));

    if (::getuid() == 0) {
        // The mode is the accepted 0700, which leaves the owner as the only thing wrong; giving a
        // directory away needs root.
        ASSERT_EQ(::mkdir((root + "/theirs").c_str(), 0700), 0);
        ASSERT_EQ(::chown((root + "/theirs").c_str(), kNobody, kNobody), 0);
        EXPECT_FALSE(prepareServiceDir(root + "/theirs", p, error));
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    }
}

TEST(Wire, ReaderRefusesShortAndOverlongTexts) {
    Writer w;
    w.u16(3).u8('a');  // a text of 3 announced, 1 there
    Reader r(w.body());
    EXPECT_EQ(r.text(), "");
    EXPECT_FALSE(r.ok());

    Writer big;
    big.u16(static_cast<uint16_t>(kMaxText + 1));
    // Writes kMaxText + 1 characters, as many as announced, so the text is refused for its length
    // and not for missing bytes.
    for (size_t i = 0; i <= kMaxText; ++i) big.u8('x');
    Reader r2(big.body());
    r2.text();
    EXPECT_FALSE(r2.ok());

    Writer good;
    good.text("drive=demo").u32(0xDEADBEEF);
    Reader r3(good.body());
    EXPECT_EQ(r3.text(), "drive=demo");
    EXPECT_EQ(r3.u32(), 0xDEADBEEFu);
    EXPECT_TRUE(r3.complete());
}

}  // namespace
}  // namespace korva::cdd
