// The service with a drive that hangs: its selection and its slow calls run beside the
// loop, other clients are answered meanwhile, and a call past its time limit fails cleanly
// (the open with its message, the drive as holding no disc), said once and not retried.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/connection.h"
#include "platform/mmsystem/service/device_service.h"
#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/server.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/tests/loop_service.h"
#include "platform/mmsystem/service/tests/wire_calls.h"
#include "platform/mmsystem/watched_drive.h"
#include "platform/testing/temp_dir.h"

namespace korva::cdd {
namespace {

using namespace std::chrono_literals;

// Holds whoever passes it until released.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;  // callers held now
    int passed = 0;   // callers that came to it in all

    void pass() {
        std::unique_lock g(lock);
        ++passed;
        ++waiting;
        changed.notify_all();
        changed.wait(g, [&] { return open; });
        --waiting;
    }
    void release() {
        std::lock_guard g(lock);
        open = true;
        changed.notify_all();
    }
    // Generous: the wait is for another thread to get there, not a measure of speed.
    bool waitHeld(int n) {
        std::unique_lock g(lock);
        return changed.wait_for(g, 20s, [&] { return waiting >= n; });
    }
    int count() {
        std::lock_guard g(lock);
        return passed;
    }
};

// A real drive's stand-in whose media call hangs on a gate; it holds a disc of two tracks.
Gate* slowGate = nullptr;
const mm::DriveClass slowDriveClass{
    .name = "slow drive",
    .virtualTray = false,
    .media = [](void*) {
        slowGate->pass();
        return mm::Media::Present;
    },
    .readToc = [](void*, mm::Toc* toc) {
        toc->tracks = {{.start = 150}, {.start = 900}};
        toc->leadout = 1800;
        return mm::Status{};
    },
    .readAudio = [](void*, uint32_t, uint32_t, int16_t*) { return kernel::failure(EIO, "the slow drive reads nothing"); },
    .eject = [](void*) { return mm::Status{}; },
    .closeTray = [](void*) { return mm::Status{}; },
    .destroy = [](void*) {},
};

struct Reports {
    std::mutex lock;
    std::vector<std::string> lines;
    void add(const std::string& s) {
        std::lock_guard g(lock);
        lines.push_back(s);
    }
    size_t matching(const std::string& word) {
        std::lock_guard g(lock);
        size_t n = 0;
        for (const auto& l : lines) n += l.find(word) != std::string::npos;
        return n;
    }
    // The drive's state is looked at when asked: `ask` asks meanwhile.
    bool waitFor(const std::string& word, const std::function<void()>& ask) {
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            if (matching(word) > 0) return true;
            ask();
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

// The service's loop on a thread, selecting drives with the options' `select`.
class DriveThread : public ::testing::Test {
protected:
    void start(DeviceOptions options) { service_.start(std::move(options)); }
    void TearDown() override {
        gate_.release();
        service_.stop();
        slowGate = nullptr;
    }

    Gate gate_;
    Reports reports_;
    LoopService service_;
};

TEST_F(DriveThread, AHangingDriveHoldsNoClientAndFailsCleanlyPastItsLimit) {
    slowGate = &gate_;
    start({.select = [this](const std::string& value, const std::string& base) {
        if (value != "slow") return mm::selectDrive(value, base);
        auto inner = std::make_unique<mm::Drive>(slowDriveClass, nullptr);
        mm::inProcessDevice().useDrive({.drive = mm::watchDrive(
            std::move(inner), {.limitMs = 200, .refreshMs = 0, .retryMs = 600000,
                               .report = [this](const std::string& s) { reports_.add(s); }})});
        return mm::Status{};
    }});

    // The drive hangs from its first call: the open and every status are answered at once,
    // the drive reading as holding no disc yet.
    SocketClient a, b;
    ASSERT_EQ(a.open("slow").error, 0u);
    ASSERT_TRUE(gate_.waitHeld(1));
    EXPECT_EQ(a.status(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_NOT_READY));
    ASSERT_EQ(b.open("").error, 0u);
    EXPECT_EQ(b.status(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_NOT_READY));
    EXPECT_EQ(b.status(MCI_STATUS_NUMBER_OF_TRACKS).error, uint32_t(MCIERR_DEVICE_NOT_READY));
    EXPECT_EQ(b.auxDevices(), 1);

    // Past its limit the call is said to have failed, once; the tray refuses and the drive
    // is not asked again while it hangs.
    ASSERT_TRUE(reports_.waitFor("did not answer", [&] {
        EXPECT_EQ(b.status(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_NOT_READY));
    }));
    EXPECT_EQ(a.command({.message = MCI_SET, .flags = MCI_SET_DOOR_OPEN}).error, uint32_t(MCIERR_HARDWARE));
    EXPECT_EQ(a.status(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_NOT_READY));
    EXPECT_EQ(reports_.matching("did not answer"), 1u);
    EXPECT_EQ(gate_.count(), 1);

    // Its late answer is taken and said; it is asked again only after a pause, not at each
    // status.
    gate_.release();
    ASSERT_TRUE(reports_.waitFor("answered again", [] {}));
    EXPECT_EQ(a.status(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_STOP));
    EXPECT_EQ(b.status(MCI_STATUS_NUMBER_OF_TRACKS).value, 2u);
    EXPECT_EQ(gate_.count(), 1);
}

TEST_F(DriveThread, AnOpenWaitsForItsDriveOnlyUntilTheLimitAndTheFailedOneIsNotTriedAgain) {
    std::atomic<int> selections{0};
    start({.openLimitMs = 200, .select = [&](const std::string& value, const std::string& base) {
        ++selections;
        if (value == "stuck") {
            gate_.pass();
            return mm::selectDrive("sim", base);
        }
        return mm::selectDrive(value, base);
    }});

    SocketClient a, b, c;
    auto first = std::async(std::launch::async, [&] { return a.open("stuck"); });
    ASSERT_TRUE(gate_.waitHeld(1));
    // Another client is served while the selection hangs.
    EXPECT_EQ(b.auxDevices(), 1);
    ASSERT_EQ(first.wait_for(20s), std::future_status::ready);
    OpenReply late = first.get();
    EXPECT_EQ(late.error, uint32_t(MCIERR_DEVICE_OPEN));
    EXPECT_NE(late.message.find("did not answer within 200 ms"), std::string::npos) << late.message;

    // An open of the same drive meanwhile waits for the one selection (and fails the same
    // way); it starts no other.
    EXPECT_EQ(c.open("stuck").error, uint32_t(MCIERR_DEVICE_OPEN));
    EXPECT_EQ(selections.load(), 1);

    // Once the drive answers, it opens.
    gate_.release();
    OpenReply now{};
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        now = c.open("stuck");
        if (now.error == 0) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(now.error, 0u) << now.message;
    EXPECT_EQ(selections.load(), 1);
}

}  // namespace
}  // namespace korva::cdd
