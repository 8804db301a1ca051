// korva-cdd as its clients meet it: the real service process on the demo disc, reached
// through the client connection and through the player's device backend.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/mmsystem/disc_switch.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/mmsystem/service/connection.h"
#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/tests/wire_calls.h"
#include "platform/mmsystem/service/wire.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/testing/service_runtime.h"

namespace korva::cdd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Goes out with each play of these tests and is checked on what comes back, so a notification for
// some other window does not count.
constexpr uint16_t kWindow = 0x42;

// A client of its own: one connection and the device it opened.
struct TestClient {
    std::unique_ptr<Connection> conn;
    uint16_t device = 0;
    // Guards `codes`, which the notify sink fills while the test is looking for a code in it.
    std::mutex lock;
    std::vector<uint16_t> codes;  // notifications received

    explicit TestClient(uint64_t idleExitMs = 0) {
        Status opened = Connection::open(ConnectOptions{.idleExitMs = idleExitMs}, conn);
        EXPECT_TRUE(opened) << opened.message;
        if (conn)
            conn->setNotifySink([this](uint16_t window, uint16_t code, uint16_t dev) {
                std::lock_guard<std::mutex> g(lock);
                if (window == kWindow && dev == device) codes.push_back(code);
            });
    }

    OpenReply open(const std::string& drive) {
        OpenReply reply = ask<op::Open>(conn.get(), OpenRequest{.shareable = false, .drive = drive, .baseDir = "/"}, {.error = 0xFFFFFFFF});
        if (reply.error == 0) {
            device = reply.device;
            EXPECT_EQ(command({.message = MCI_SET, .flags = MCI_SET_TIME_FORMAT, .hasBlock = true,
                               .timeFormat = MCI_FORMAT_TMSF}).error, 0u);
        }
        return reply;
    }

    mm::DeviceReply command(const mm::DeviceCommand& cmd) { return ask<op::Command>(conn.get(), {device, cmd}, {.error = 0xFFFFFFFF}); }

    // A failed status is recorded as a test failure but does not stop the test; the value of the
    // reply is returned either way.
    uint32_t status(uint32_t item) {
        mm::DeviceReply r = command({.message = MCI_STATUS, .flags = MCI_STATUS_ITEM | MCI_WAIT,
                                     .hasBlock = true, .item = item});
        EXPECT_EQ(r.error, 0u) << "status item " << item;
        return r.value;
    }

    // `from` and `to` count only with MCI_FROM and MCI_TO in `flags`, so a play to the end of the
    // disc can leave `to` at 0.
    uint32_t play(uint32_t flags, uint32_t from, uint32_t to = 0) {
        return command({.message = MCI_PLAY, .flags = flags, .hasBlock = true, .window = kWindow,
                        .from = from, .to = to}).error;
    }

    // Looks every 10 ms for up to 10 seconds. Codes are never taken out of the list, so one that
    // arrived before the call counts too.
    bool waitForCode(uint16_t code) {
        auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline) {
            {
                // Held for the look alone and not for the sleep, or the sink could not add the
                // awaited code.
                std::lock_guard<std::mutex> g(lock);
                for (uint16_t c : codes)
                    if (c == code) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// A status item of the device, as the player's poll asks it.
mm::DeviceCommand statusOf(uint32_t item) {
    return {.message = MCI_STATUS, .flags = MCI_STATUS_ITEM | MCI_WAIT, .hasBlock = true, .item = item};
}
// Track 2 played to the disc's end, with notification.
const mm::DeviceCommand kPlayTrack2{.message = MCI_PLAY, .flags = MCI_FROM | MCI_NOTIFY, .hasBlock = true,
                                    .window = kWindow, .from = MCI_MAKE_TMSF(2, 0, 0, 0)};

// Frames into the track of a TMSF position.
uint32_t framesOf(uint32_t tmsf) {
    // A second has 75 frames: 1 minute, 2 seconds and 3 frames make 62 * 75 + 3 = 4653. The track
    // number is left out, so two results compare only within one track.
    return (MCI_TMSF_MINUTE(tmsf) * 60u + MCI_TMSF_SECOND(tmsf)) * 75u + MCI_TMSF_FRAME(tmsf);
}

// A service of this build speaking protocol `version`, as a service of an older release
// would, started here in the test's runtime directory; its pid once it listens, else 0.
pid_t startOlderService(const ServicePaths& paths, uint16_t version) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
    std::string exe = locateService(), v = std::to_string(version);
    const char* argv[] = {exe.c_str(), "--runtime-dir", paths.dir.c_str(), "--ready-fd", "3",
                          "--protocol-version", v.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    std::string said;
    char buf[64];
    for (ssize_t n; rc == 0 && (n = ::read(ready[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    ::close(ready[0]);
    return rc == 0 && said.rfind("listening", 0) == 0 ? pid : 0;
}

// A connection that said hello in `version` and was welcomed: another client, to the
// service.
UniqueFd helloIn(const ServicePaths& paths, uint16_t version) {
    UniqueFd fd;
    connectTo(paths.socket, fd);  // nothing listening leaves `fd` empty
    Writer hello(Kind::Hello);
    hello.u32(kMagic).u16(version);
    if (!fd || !sendAll(fd.get(), hello.frame())) return {};
    uint8_t buf[64];
    timeval tv{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    return n > 4 && static_cast<Kind>(buf[4]) == Kind::Welcome ? std::move(fd) : UniqueFd();
}

using korva::testing::isService;
using korva::testing::processGone;
using korva::testing::waitGone;

// The notifications the device backend delivers, (device, window, code) each, recorded
// while it lives.
class Notified {
public:
    Notified() {
        mm::setNotifyHook([this](uint16_t device, uint16_t window, uint16_t code) {
            std::lock_guard<std::mutex> g(lock_);
            got_.push_back({device, window, code});
        });
    }
    // The hook holds a pointer to this object and must be gone before the object is.
    ~Notified() { mm::setNotifyHook({}); }
    // Returns a copy, so the caller can compare it at leisure while more notifications arrive.
    std::vector<std::array<uint16_t, 3>> got() {
        std::lock_guard<std::mutex> g(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    std::vector<std::array<uint16_t, 3>> got_;
};

// A runtime directory of its own; every service started in it is ended at the end.
class Service : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = runtime_.path();
        ASSERT_FALSE(root_.empty());
        Status resolved = resolveServicePaths(paths_);
        ASSERT_TRUE(resolved) << resolved.message;
    }

    pid_t servicePid() { return runtime_.servicePid(); }

    // A device of the service backend on the demo disc, in TMSF.
    void openDemoInTmsf(const mm::DeviceBackend& b, uint16_t& device) {
        // The assertions here return from this helper only. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so that the test ends as well and does not go on with an unset
        // device.
        setClientDrive("demo", root_);
        ASSERT_EQ(b.open(false, &device), 0u) << lastOpenMessage();
        ASSERT_EQ(b.command(device, {.message = MCI_SET, .flags = MCI_SET_TIME_FORMAT, .hasBlock = true,
                                     .timeFormat = MCI_FORMAT_TMSF}).error, 0u);
    }

    // Reads the file anew at each call, so it holds what the service has written up to now.
    std::string log() {
        std::ifstream in(paths_.log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    korva::testing::ServiceRuntime runtime_;
    std::string root_;
    ServicePaths paths_;
};

TEST_F(Service, DiscPlaysOnAfterItsClientLeavesAndALaterClientSeesIt) {
    pid_t pid;
    {
        TestClient first;
        ASSERT_EQ(first.open("demo").error, 0u);
        pid = first.conn->servicePid();
        ASSERT_EQ(first.status(MCI_STATUS_MEDIA_PRESENT) != 0, true);
        // Without MCI_TO the play has no end of its own that could stop it during the test. It
        // asks for a notification so that the last check can show that the second client does not
        // get it.
        ASSERT_EQ(first.play(MCI_FROM | MCI_NOTIFY, MCI_MAKE_TMSF(1, 0, 0, 0)), 0u);
    }  // the first client goes without closing its device

    // Gives the service time to notice that the first connection is closed.
    std::this_thread::sleep_for(200ms);
    TestClient second;
    ASSERT_EQ(second.open("demo").error, 0u);
    // The same process answers, so what plays below is the first client's play and not a new
    // service's.
    EXPECT_EQ(second.conn->servicePid(), pid);
    EXPECT_EQ(second.status(MCI_STATUS_MODE), static_cast<uint32_t>(MCI_MODE_PLAY));
    uint32_t p1 = second.status(MCI_STATUS_POSITION);
    EXPECT_EQ(MCI_TMSF_TRACK(p1), 1);
    // Long enough for a clear difference: 400 ms are about 30 frames. Both positions have to be in
    // track 1, since framesOf ignores the track.
    std::this_thread::sleep_for(400ms);
    uint32_t p2 = second.status(MCI_STATUS_POSITION);
    EXPECT_EQ(MCI_TMSF_TRACK(p2), 1);
    EXPECT_GT(framesOf(p2), framesOf(p1)) << "the position does not move";
    EXPECT_EQ(second.command({.message = MCI_STOP}).error, 0u);
    EXPECT_TRUE(second.codes.empty()) << "got the first client's notification";
}

TEST_F(Service, NotifyPlayEndsInSuccessForTheClientThatAsked) {
    TestClient asker, other;
    ASSERT_EQ(asker.open("demo").error, 0u);
    ASSERT_EQ(other.open("demo").error, 0u);
    // The range is 20 frames, about 0.27 seconds, so its end comes well within the 10 seconds of
    // waitForCode.
    ASSERT_EQ(asker.play(MCI_FROM | MCI_TO | MCI_NOTIFY, MCI_MAKE_TMSF(1, 0, 0, 0),
                         MCI_MAKE_TMSF(1, 0, 0, 20)), 0u);
    EXPECT_TRUE(asker.waitForCode(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_TRUE(other.codes.empty());
}

TEST_F(Service, BadDriveValueFailsTheOpenWithAMessageAndTheServiceGoesOn) {
    TestClient c;
    OpenReply bad = c.open("/no/such/disc.cue");
    EXPECT_NE(bad.error, 0u);
    EXPECT_EQ(bad.message, "\"/no/such/disc.cue\": no such file or device");
    EXPECT_NE(log().find("/no/such/disc.cue"), std::string::npos) << "not in the service's log";
    EXPECT_EQ(c.open("demo").error, 0u);
    EXPECT_TRUE(c.conn->alive());
}

// What the player shows under "Unable to open the CD Audio device": the service's reason for
// the failed open, from mciGetErrorString; once an open succeeds, the general texts again.
TEST_F(Service, TheReasonOfAFailedOpenIsTheErrorsText) {
    mm::useBackend(serviceBackend());
    setClientDrive(root_ + "/Gone.cue", root_);
    MCI_OPEN_PARMS p{};
    p.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    MCIERROR e = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &p);
    ASSERT_NE(e, 0u);
    char text[256];
    ASSERT_TRUE(mciGetErrorString(e, text, sizeof text));
    EXPECT_EQ(std::string(text), lastOpenMessage());
    EXPECT_NE(std::string(text).find("Gone.cue"), std::string::npos) << text;
    // A short buffer takes what fits.
    char four[4];
    ASSERT_TRUE(mciGetErrorString(e, four, sizeof four));
    EXPECT_EQ(std::string(four), lastOpenMessage().substr(0, 3));

    setClientDrive("demo", root_);
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &p), 0u) << lastOpenMessage();
    ASSERT_TRUE(mciGetErrorString(e, text, sizeof text));
    EXPECT_EQ(std::string(text).find("Gone.cue"), std::string::npos) << text;
    EXPECT_EQ(mciSendCommand(p.wDeviceID, MCI_CLOSE, 0, nullptr), 0u);
    mm::useBackend(mm::inProcessBackend());
}

// Another disc for the running player: its device keeps its id and sees the disc go once,
// then the new one, which every client of the service has. A disc that does not open, or
// a drive another program holds, leaves the device with the disc it had.
TEST_F(Service, TheClientSwitchesItsOpenDeviceToAnotherDisc) {
    mm::useBackend(serviceBackend());
    setClientDrive("demo", root_);
    MCI_OPEN_PARMS p{};
    p.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &p), 0u)
        << lastOpenMessage();
    auto status = [&p](uint32_t item) {
        MCI_STATUS_PARMS s{};
        s.dwItem = item;
        EXPECT_EQ(mciSendCommand(p.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &s), 0u) << item;
        return s.dwReturn;
    };
    ASSERT_EQ(status(MCI_STATUS_NUMBER_OF_TRACKS), 5u);

    std::ofstream(root_ + "/two.bin", std::ios::binary) << std::string(2352 * 750, '\0');
    std::ofstream(root_ + "/two.cue") << "FILE two.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         "TRACK 02 AUDIO\nINDEX 01 00:04:00\n";
    kernel::Status<> switched = mm::switchDrive("two.cue", root_);
    ASSERT_TRUE(switched) << switched.message;
    EXPECT_EQ(status(MCI_STATUS_MODE), DWORD(MCI_MODE_OPEN));
    EXPECT_EQ(status(MCI_STATUS_MEDIA_PRESENT), 0u);
    EXPECT_EQ(status(MCI_STATUS_MEDIA_PRESENT), 1u);
    EXPECT_EQ(status(MCI_STATUS_NUMBER_OF_TRACKS), 2u);
    {
        TestClient other;
        ASSERT_EQ(other.open("").error, 0u);
        EXPECT_EQ(other.status(MCI_STATUS_NUMBER_OF_TRACKS), 2u);
    }

    std::ofstream(root_ + "/gone.cue") << "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    kernel::Status<> refused = mm::switchDrive(root_ + "/gone.cue", "/");
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("Gone.wav"), std::string::npos) << refused.message;
    EXPECT_EQ(status(MCI_STATUS_MEDIA_PRESENT), 1u);
    EXPECT_EQ(status(MCI_STATUS_NUMBER_OF_TRACKS), 2u);

    TestClient holder;
    ASSERT_EQ(holder.open("").error, 0u);
    refused = mm::switchDrive("demo", "/");
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("another program"), std::string::npos) << refused.message;
    EXPECT_EQ(status(MCI_STATUS_MEDIA_PRESENT), 1u);
    EXPECT_EQ(status(MCI_STATUS_NUMBER_OF_TRACKS), 2u);
    EXPECT_EQ(holder.status(MCI_STATUS_NUMBER_OF_TRACKS), 2u);

    EXPECT_EQ(mciSendCommand(p.wDeviceID, MCI_CLOSE, 0, nullptr), 0u);
    mm::useBackend(mm::inProcessBackend());
}

// Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody does
// here. A service that waited for that would leave the opens below unanswered.
TEST_F(Service, AnImageNamingAFifoFailsItsOpenOnceAndHoldsNoOtherClient) {
    std::string fifo = root_ + "/track.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string toc = root_ + "/disc.toc";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the first open.
    std::ofstream(toc) << "CD_DA\nTRACK AUDIO\nFILE \"track.bin\" 0\n";
    TestClient c, other;
    for (int attempt = 0; attempt < 3; ++attempt) {
        OpenReply bad = c.open(toc);
        EXPECT_NE(bad.error, 0u);
        EXPECT_NE(bad.message.find("disc.toc"), std::string::npos) << bad.message;
    }
    // The player's retries do not open the image again and again: said once in the log.
    std::stringstream text(log());
    size_t said = 0;
    // Counts lines and not occurrences, so a line that names the image twice still counts once.
    for (std::string line; std::getline(text, line);) said += line.find("disc.toc") != std::string::npos;
    EXPECT_EQ(said, 1u) << log();
    EXPECT_EQ(other.open("demo").error, 0u);
    EXPECT_EQ(other.status(MCI_STATUS_MEDIA_PRESENT) != 0, true);
}

TEST_F(Service, AnotherDriveIsRefusedWhileAnotherProgramHoldsTheDevice) {
    TestClient holder, other;
    ASSERT_EQ(holder.open("demo").error, 0u);
    OpenReply r = other.open("none");
    // The refusal is to name the drive in use, so that the user can see why another one cannot be
    // had.
    EXPECT_EQ(r.error, static_cast<uint32_t>(MCIERR_DEVICE_OPEN));
    EXPECT_NE(r.message.find("demo"), std::string::npos) << r.message;
    // The same drive, or no preference, is shared.
    EXPECT_EQ(other.open("").error, 0u);
    EXPECT_EQ(other.status(MCI_STATUS_MEDIA_PRESENT) != 0, true);
}

TEST_F(Service, GarbageOnTheSocketClosesOnlyThatConnection) {
    TestClient c;
    ASSERT_EQ(c.open("demo").error, 0u);
    const std::vector<std::vector<uint8_t>> junk = {
        {0xFF, 0xFF, 0xFF, 0xFF, 'j', 'u', 'n', 'k'},   // a length past the limit
        {'h', 'e', 'l', 'l', 'o', '?', '\n'},            // text
        {0x05, 0x00, 0x00, 0x00, 0x01, 'K', 'C', 'D', 'D'},  // a hello without its version
    };
    for (const auto& bytes : junk) {
        UniqueFd raw;
        Status rawStatus = connectTo(paths_.socket, raw);
        ASSERT_TRUE(rawStatus) << rawStatus.message;
        ASSERT_TRUE(sendAll(raw.get(), bytes));
        char buf[64];
        // The service closes it; a receive timeout keeps a connection left open from
        // hanging the test.
        timeval tv{5, 0};
        ::setsockopt(raw.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        EXPECT_EQ(::recv(raw.get(), buf, sizeof buf, 0), 0) << "still open after garbage";
        EXPECT_EQ(c.status(MCI_STATUS_MEDIA_PRESENT) != 0, true);
    }
}

TEST_F(Service, KilledServiceComesBackAtTheNextCallWithTheDeviceAsItWas) {
    Notified notified;
    const mm::DeviceBackend& b = serviceBackend();
    uint16_t device = 0;
    ASSERT_NO_FATAL_FAILURE(openDemoInTmsf(b, device));
    const uint32_t volume = 0x4000C000;
    ASSERT_EQ(b.auxSetVolume(0, volume), MMSYSERR_NOERROR);
    const mm::DeviceCommand mode = statusOf(MCI_STATUS_MODE);
    const mm::DeviceCommand position = statusOf(MCI_STATUS_POSITION);
    const mm::DeviceCommand& play = kPlayTrack2;
    ASSERT_EQ(b.command(device, play).error, 0u);
    EXPECT_EQ(b.command(device, mode).value, uint32_t(MCI_MODE_PLAY));
    pid_t first = servicePid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitGone(first));

    // The next polls: a new service (a poll that comes before it is up fails, as a poll
    // waits only so long, and one that comes before the old one's last thread has closed
    // its socket tells what it last told), the disc stopped at its start, in the caller's
    // format.
    mm::DeviceReply r = b.command(device, mode);
    for (auto deadline = Clock::now() + 30s; (r.error != 0 || servicePid() == first) && Clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        r = b.command(device, mode);
    }
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.value, uint32_t(MCI_MODE_STOP));
    pid_t second = servicePid();
    EXPECT_NE(second, first);
    EXPECT_FALSE(processGone(second));
    r = b.command(device, position);
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.value, MCI_MAKE_TMSF(1, 0, 0, 0));
    uint32_t now = 0;
    EXPECT_EQ(b.auxGetVolume(0, &now), MMSYSERR_NOERROR);
    EXPECT_EQ(now, volume);
    std::vector<std::array<uint16_t, 3>> failure = {{device, kWindow, uint16_t(MCI_NOTIFY_FAILURE)}};
    EXPECT_EQ(notified.got(), failure) << "the play of the dead service did not end in failure";

    // Play plays again, and the device ids stay the caller's.
    ASSERT_EQ(b.command(device, play).error, 0u);
    EXPECT_EQ(b.command(device, mode).value, uint32_t(MCI_MODE_PLAY));
    r = b.command(device, position);
    EXPECT_EQ(MCI_TMSF_TRACK(r.value), 2u);
    uint16_t another = 0;
    ASSERT_EQ(b.open(false, &another), 0u) << lastOpenMessage();
    EXPECT_NE(another, device);
    EXPECT_EQ(servicePid(), second);
    EXPECT_EQ(b.close(another), 0u);
    EXPECT_EQ(b.close(device), 0u);
    EXPECT_EQ(b.close(device), static_cast<uint32_t>(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(Service, NoServiceToBeHadFailsTheCommandWithoutWaiting) {
    setClientDrive("demo", root_);
    const mm::DeviceBackend& b = serviceBackend();
    uint16_t device = 0;
    ASSERT_EQ(b.open(false, &device), 0u) << lastOpenMessage();
    pid_t first = servicePid();
    ASSERT_GT(first, 0);
    // No new service may be started.
    setClientConnectOptions(ConnectOptions{.autoStart = false});
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitGone(first));
    const mm::DeviceCommand mode = statusOf(MCI_STATUS_MODE);
    auto start = Clock::now();
    mm::DeviceReply r = b.command(device, mode);
    EXPECT_EQ(r.error, static_cast<uint32_t>(MCIERR_HARDWARE));
    EXPECT_EQ(r.value, 0u);
    EXPECT_LT(Clock::now() - start, 5s) << "the call waited for a dead service";
    uint32_t volume = 0;
    EXPECT_EQ(b.auxGetVolume(0, &volume), MMSYSERR_NODRIVER);
    EXPECT_EQ(b.close(device), 0u);  // it went with its service
    setClientConnectOptions(ConnectOptions{});
}

// A lock file that cannot be opened at all (a link, which the service refuses) is no
// running service to wait for: the start fails, saying which file and why.
TEST_F(Service, ALockFileThatCannotBeHadFailsTheStartWithItsReason) {
    ASSERT_EQ(::symlink((root_ + "/elsewhere").c_str(), paths_.lock.c_str()), 0);
    std::unique_ptr<Connection> conn;
    Status opened = Connection::open(ConnectOptions{}, conn);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(conn);
    EXPECT_NE(opened.message.find(paths_.lock), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(std::strerror(ELOOP)), std::string::npos) << opened.message;
}

TEST_F(Service, BackendDeliversTheEndOfANotifyPlayWithTheCallersDeviceId) {
    Notified notified;
    const mm::DeviceBackend& b = serviceBackend();
    uint16_t device = 0;
    ASSERT_NO_FATAL_FAILURE(openDemoInTmsf(b, device));
    // From the start of track 2 to frame 15, which is 0.2 seconds of sound, so the second play
    // soon reaches its end.
    mm::DeviceCommand play{.message = MCI_PLAY, .flags = MCI_FROM | MCI_TO | MCI_NOTIFY,
                           .hasBlock = true, .window = kWindow, .from = MCI_MAKE_TMSF(2, 0, 0, 0),
                           .to = MCI_MAKE_TMSF(2, 0, 0, 15)};
    ASSERT_EQ(b.command(device, play).error, 0u);
    // A second notify play supersedes the first; then the second plays to its end.
    ASSERT_EQ(b.command(device, play).error, 0u);
    // Two notifications are expected, and the wait ends as soon as both are in or after 10
    // seconds. The size is asserted before the entries are read, so a missing one fails the test
    // without reading past the end.
    auto deadline = Clock::now() + 10s;
    while (notified.got().size() < 2 && Clock::now() <= deadline) std::this_thread::sleep_for(10ms);
    std::vector<std::array<uint16_t, 3>> got = notified.got();
    ASSERT_EQ(got.size(), 2u);
    // The order matters too: the first play is reported as superseded before the second one
    // reports its success.
    EXPECT_EQ(got[0], (std::array<uint16_t, 3>{device, kWindow, MCI_NOTIFY_SUPERSEDED}));
    EXPECT_EQ(got[1], (std::array<uint16_t, 3>{device, kWindow, MCI_NOTIFY_SUCCESSFUL}));
    EXPECT_EQ(b.close(device), 0u);
}

TEST_F(Service, ClientsStartingAtOnceShareOneService) {
    std::vector<std::unique_ptr<TestClient>> clients(4);
    std::vector<std::thread> threads;
    // Each thread fills a slot of its own in a vector that already has its full size, so no lock
    // is needed; `c` refers to the element and stays valid after the loop step. The slots are read
    // after the joins.
    for (auto& c : clients) threads.emplace_back([&c] { c = std::make_unique<TestClient>(); });
    for (auto& t : threads) t.join();
    for (auto& c : clients) {
        // Has to stop the test, because the next line goes through the pointer. The first round
        // checks clients[0] as well, which the later rounds compare with.
        ASSERT_TRUE(c->conn);
        EXPECT_EQ(c->conn->servicePid(), clients[0]->conn->servicePid());
    }
    std::string text = log();
    size_t listening = 0;
    // Moves one character past each match, so that the next search does not find the same one
    // again.
    for (size_t at = 0; (at = text.find("listening on", at)) != std::string::npos; ++at) ++listening;
    EXPECT_EQ(listening, 1u) << text;
}

TEST_F(Service, EndsByItselfOnlyWhenNothingPlaysAndNoClientIsLeft) {
    pid_t pid;
    {
        // The first client's service is to end after 300 ms of idling. The waits below are chosen
        // against that: 1500 ms is five times the limit and 600 ms twice.
        TestClient c(300);
        ASSERT_EQ(c.open("demo").error, 0u);
        pid = c.conn->servicePid();
        ASSERT_EQ(c.play(MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0)), 0u);
    }
    EXPECT_FALSE(waitGone(pid, 1500ms)) << "ended while a disc played";
    {
        // Finds the service running, so nothing is started and the default of 0 for its idle time
        // does not matter.
        TestClient c;
        EXPECT_EQ(c.conn->servicePid(), pid);
        ASSERT_EQ(c.open("demo").error, 0u);
        // With the disc stopped, the open connection alone is left to keep the service alive.
        EXPECT_EQ(c.command({.message = MCI_STOP}).error, 0u);
        EXPECT_FALSE(waitGone(pid, 600ms)) << "ended with a client connected";
    }
    // Now neither a play nor a client is left, so the service has to go, and take its socket file
    // with it.
    EXPECT_TRUE(waitGone(pid));
    EXPECT_FALSE(fs::exists(paths_.socket));
}

TEST_F(Service, AnOlderServiceNoOtherClientUsesIsReplacedByThisBuilds) {
    pid_t old = startOlderService(paths_, 1);
    ASSERT_GT(old, 0);
    TestClient c;
    ASSERT_TRUE(c.conn);
    EXPECT_EQ(c.conn->version(), kProtocolVersion);
    EXPECT_NE(c.conn->servicePid(), old);
    EXPECT_TRUE(waitGone(old)) << "the older service is still there";
    ASSERT_EQ(c.open("demo").error, 0u);
    TextReply text = ask<op::DiscText>(c.conn.get(), {c.device, 0, CDTEXT_TITLE});
    EXPECT_EQ(text.error, 0u);
}

// Another client still uses the older service: it stays, and is spoken to in its version,
// so that a request it does not know is never sent to it (it would drop the connection).
TEST_F(Service, AnOlderServiceAnotherClientUsesStaysAndIsSpokenToInItsVersion) {
    pid_t old = startOlderService(paths_, 1);
    ASSERT_GT(old, 0);
    UniqueFd other = helloIn(paths_, 1);
    ASSERT_TRUE(other);
    TestClient c;
    ASSERT_TRUE(c.conn);
    EXPECT_EQ(c.conn->version(), 1);
    EXPECT_EQ(c.conn->servicePid(), old);
    ASSERT_EQ(c.open("demo").error, 0u);
    TextReply text;
    EXPECT_EQ(callService<op::DiscText>(c.conn.get(), {c.device, 0, CDTEXT_TITLE}, text), CallStatus::Unknown);
    EXPECT_EQ(c.status(MCI_STATUS_MEDIA_PRESENT) != 0, true);
    EXPECT_TRUE(c.conn->alive());

    // The player's backend says so as the device without texts does.
    uint16_t device = 0;
    ASSERT_NO_FATAL_FAILURE(openDemoInTmsf(serviceBackend(), device));
    std::string title;
    EXPECT_EQ(serviceBackend().discText(device, 0, CDTEXT_TITLE, &title), uint32_t(MCIERR_UNSUPPORTED_FUNCTION));
    EXPECT_EQ(servicePid(), old);
    EXPECT_EQ(serviceBackend().close(device), 0u);
    ::kill(old, SIGTERM);
    EXPECT_TRUE(waitGone(old));
}

// A TMSF position as a number that grows with it.
int64_t ordered(uint32_t tmsf) { return int64_t(MCI_TMSF_TRACK(tmsf)) * 1000000 + framesOf(tmsf); }

// The player's poll through the backend: from a service of this build its questions (mode,
// media present, position, volume) cost no request, from an older one a request each; the
// answers are those a client asking the service gets at the same moment either way.
TEST_F(Service, ThePollIsAnsweredFromWhatTheServiceTellsAndAnOlderServiceIsAsked) {
    for (uint16_t version : {kProtocolVersion, uint16_t(2)}) {
        SCOPED_TRACE(version);
        pid_t older = 0;
        UniqueFd holder;  // another client of the older service, so that it stays
        if (version < kProtocolVersion) {
            older = startOlderService(paths_, version);
            ASSERT_GT(older, 0);
            holder = helloIn(paths_, version);
            ASSERT_TRUE(holder);
        }
        const mm::DeviceBackend& b = serviceBackend();
        uint16_t device = 0;
        ASSERT_NO_FATAL_FAILURE(openDemoInTmsf(b, device));
        TestClient asker;
        ASSERT_EQ(asker.open("demo").error, 0u);
        if (older) {
            EXPECT_EQ(asker.conn->servicePid(), older);
        }

        // Each question through the backend, against the asker's answers just before and
        // just after it (the position may lie two frames outside them: each is taken to
        // the sector below).
        auto expectSame = [&](const char* when) {
            SCOPED_TRACE(when);
            uint64_t mark = clientRequestCount();
            for (uint32_t item : {MCI_STATUS_MODE, MCI_STATUS_MEDIA_PRESENT, MCI_STATUS_POSITION}) {
                SCOPED_TRACE(item);
                mm::DeviceReply before = asker.command(statusOf(item));
                mm::DeviceReply got = b.command(device, statusOf(item));
                mm::DeviceReply after = asker.command(statusOf(item));
                EXPECT_EQ(got.error, before.error);
                if (item != MCI_STATUS_POSITION) {
                    EXPECT_EQ(got.value, before.value);
                } else {
                    EXPECT_LE(ordered(before.value) - 2, ordered(got.value)) << std::hex << got.value << " " << before.value;
                    EXPECT_LE(ordered(got.value), ordered(after.value) + 2) << std::hex << got.value << " " << after.value;
                }
            }
            uint32_t volume = 0;
            EXPECT_EQ(b.auxGetVolume(0, &volume), MMSYSERR_NOERROR);
            EXPECT_EQ(volume, ask<op::AuxGetVolume>(asker.conn.get(), {0}).volume);
            EXPECT_EQ(clientRequestCount() - mark, version >= 3 ? 0u : 4u) << "requests for the poll's questions";
        };

        expectSame("stopped");
        ASSERT_EQ(b.command(device, kPlayTrack2).error, 0u);
        // Until the play is seen to move its position is asked (a request a question).
        auto positionAsked = [&] {
            uint64_t mark = clientRequestCount();
            b.command(device, statusOf(MCI_STATUS_POSITION));
            return clientRequestCount() != mark;
        };
        for (auto until = Clock::now() + 10s; version >= 3 && positionAsked() && Clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        if (version >= 3) {
            EXPECT_FALSE(positionAsked()) << "the play is never told as moving";
        }
        expectSame("playing");
        std::this_thread::sleep_for(300ms);  // the position moves on meanwhile
        expectSame("still playing");
        ASSERT_EQ(b.auxSetVolume(0, 0x40008000), MMSYSERR_NOERROR);
        expectSame("volume set");
        ASSERT_EQ(b.command(device, {.message = MCI_PAUSE}).error, 0u);
        expectSame("paused");
        ASSERT_EQ(b.command(device, {.message = MCI_STOP}).error, 0u);
        expectSame("stopped again");
        EXPECT_EQ(b.close(device), 0u);
        // The service ends, for the next one to take its place.
        pid_t used = asker.conn->servicePid();
        holder.reset();
        asker.conn.reset();
        ::kill(used, SIGTERM);
        EXPECT_TRUE(waitGone(used));
    }
}

// A stopped service (as a debugger or a hung call would stop it) is not answering: the
// status stays as it last was, and once it has stayed stuck it is ended and replaced as a
// dead one is.
TEST_F(Service, AStoppedServiceAnswersTheLastStateThenIsReplaced) {
    Notified notified;
    const mm::DeviceBackend& b = serviceBackend();
    uint16_t device = 0;
    ASSERT_NO_FATAL_FAILURE(openDemoInTmsf(b, device));
    const mm::DeviceCommand mode = statusOf(MCI_STATUS_MODE);
    const mm::DeviceCommand media = statusOf(MCI_STATUS_MEDIA_PRESENT);
    const mm::DeviceCommand& play = kPlayTrack2;
    ASSERT_EQ(b.command(device, play).error, 0u);
    ASSERT_EQ(b.command(device, mode).value, uint32_t(MCI_MODE_PLAY));
    ASSERT_EQ(b.command(device, media).value, 1u);
    uint32_t volume = 0;
    ASSERT_EQ(b.auxGetVolume(0, &volume), MMSYSERR_NOERROR);
    pid_t stopped = servicePid();
    ASSERT_GT(stopped, 0);
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);

    // Each poll while it is stopped: the last state.
    for (int tick = 0; tick < 3; ++tick) {
        mm::DeviceReply r = b.command(device, mode);
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(r.value, uint32_t(MCI_MODE_PLAY));
        EXPECT_EQ(b.command(device, media).value, 1u);
        uint32_t now = 0;
        EXPECT_EQ(b.auxGetVolume(0, &now), MMSYSERR_NOERROR);
        EXPECT_EQ(now, volume);
    }
    // Polled on, it is replaced: a new service, the disc stopped, the play failed.
    auto replaced = [&] { return b.command(device, mode).value == uint32_t(MCI_MODE_STOP) && servicePid() != stopped; };
    auto deadline = Clock::now() + 60s;
    while (!replaced() && Clock::now() < deadline) std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(replaced()) << "the stopped service was never replaced";
    EXPECT_TRUE(waitGone(stopped)) << "the stopped service was left";
    if (!processGone(stopped)) ::kill(stopped, SIGKILL);
    std::vector<std::array<uint16_t, 3>> failure = {{device, kWindow, uint16_t(MCI_NOTIFY_FAILURE)}};
    EXPECT_EQ(notified.got(), failure);
    EXPECT_EQ(b.command(device, play).error, 0u);
    EXPECT_EQ(b.command(device, mode).value, uint32_t(MCI_MODE_PLAY));
    EXPECT_EQ(b.close(device), 0u);
}

}  // namespace
}  // namespace korva::cdd
