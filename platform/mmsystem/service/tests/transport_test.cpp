// The service's transport on a fake device: framing faults, credentials, notifications,
// the idle exit and the runtime directory's checks.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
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
constexpr uid_t kNobody = 65534;

// Echoes numbers and notifies on demand; "plays" while `playing` is set.
struct FakeDevice : RequestHandler {
    Server* server = nullptr;
    std::atomic<bool> playing{false};
    std::atomic<int> gone{0};
    std::atomic<int> requests{0};

    bool handle(ClientId client, uint16_t op, Reader& args, Writer& reply) override {
        ++requests;
        if (op == kOpEcho) {
            uint32_t v = args.u32();
            if (!args.complete()) return false;
            reply.u32(v + 1);
            return true;
        }
        if (op == kOpNotify) {
            uint16_t window = args.u16(), code = args.u16();
            if (!args.complete()) return false;
            server->notify(client, window, code, 7);
            return true;
        }
        return false;
    }
    void disconnected(ClientId) override { ++gone; }
    bool busy() override { return playing; }
    int64_t runDue() override { return -1; }
};

// A runtime directory of its own, the fake device and the loop on a thread.
class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path();
        ASSERT_FALSE(root_.empty());
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        std::string error;
        ASSERT_TRUE(resolveServicePaths(paths_, error)) << error;
    }
    void TearDown() override {
        if (server_) server_->stop();
        if (loop_.joinable()) loop_.join();
        server_.reset();
    }

    // With `queueClient`, a raw connection waits in the listener's queue before the loop
    // starts (held in `queued_`), so the loop has a client from its first turn.
    void startServer(uint64_t idleExitMs = 0, bool queueClient = false) {
        std::string error;
        UniqueFd listener = listenAt(paths_.socket, error);
        ASSERT_TRUE(listener) << error;
        if (queueClient) {
            queued_ = connectTo(paths_.socket, error);
            ASSERT_TRUE(queued_) << error;
        }
        server_ = std::make_unique<Server>(std::move(listener), device_, ServerOptions{idleExitMs});
        device_.server = server_.get();
        loop_ = std::thread([this] {
            server_->run();
            finished_ = true;
        });
    }

    std::unique_ptr<Connection> connect() {
        std::string error;
        auto c = Connection::open(ConnectOptions{.autoStart = false}, error);
        EXPECT_TRUE(c) << error;
        return c;
    }

    static bool echo(Connection& c, uint32_t v) {
        Writer args;
        args.u32(v);
        std::vector<uint8_t> reply;
        if (!c.call(kOpEcho, args, reply)) return false;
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
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            uint8_t buf[512];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return true;
            if (received) received->insert(received->end(), buf, buf + n);
        }
        return false;
    }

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
    UniqueFd queued_;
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
    Writer unknownOp(Kind::Request);
    unknownOp.u32(1).u16(999);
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
        {"unknown operation", concat(helloFrame(), unknownOp.frame())},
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

TEST_F(Transport, WrongVersionIsToldThenClosed) {
    startServer();
    UniqueFd raw = rawSocket();
    ASSERT_TRUE(sendAll(raw.get(), helloFrame(kMagic, kProtocolVersion + 1)));
    std::vector<uint8_t> got;
    ASSERT_TRUE(closedByPeer(raw.get(), &got));
    FrameBuffer in;
    in.append(got.data(), got.size());
    std::vector<uint8_t> body;
    ASSERT_EQ(in.next(body), FrameBuffer::State::Ready);
    Reader r(body);
    EXPECT_EQ(static_cast<Kind>(r.u8()), Kind::Refused);
    EXPECT_EQ(r.u16(), kProtocolVersion);
    EXPECT_NE(r.text().find("version"), std::string::npos);
    EXPECT_TRUE(r.complete());
}

TEST_F(Transport, BodyAtTheLimitReachesTheDeviceOneMoreDoesNot) {
    startServer();
    for (size_t size : {kMaxBody, kMaxBody + 1}) {
        SCOPED_TRACE(size);
        int before = device_.requests;
        UniqueFd raw = rawSocket();
        Writer big(Kind::Request);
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
    ASSERT_TRUE(asker->call(kOpNotify, args, reply));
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
        queued_.reset();
        std::this_thread::sleep_for(400ms);
        EXPECT_FALSE(finished_) << "ended with a client connected";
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
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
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
                  return got.empty() ? 0 : 5;
              }),
              0);
    EXPECT_TRUE(echo(*good, 5));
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
    ASSERT_EQ(::chmod((root + "/open").c_str(), 0755), 0);
    EXPECT_FALSE(prepareServiceDir(root + "/open", p, error));
    EXPECT_NE(error.find("0755"), std::string::npos) << error;

    ASSERT_EQ(::symlink((root + "/fresh").c_str(), (root + "/link").c_str()), 0);
    EXPECT_FALSE(prepareServiceDir(root + "/link", p, error));

    if (::getuid() == 0) {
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
