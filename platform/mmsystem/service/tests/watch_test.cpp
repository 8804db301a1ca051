// A client that watches its device against one that asks: at every moment of a disc's
// life (play, pause, resume, seek, the end, a join, stop, the tray, the disc taken out and
// put back, another program's play, the volume) what the watcher answers from what it was
// told is what the service answers when asked; and a notification never comes before the
// state it implies. The service's loop runs here, over the simulated drive, which the test
// changes as a user or another program would.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/mmsystem/service/tests/loop_service.h"
#include "platform/mmsystem/service/watch_state.h"
#include "platform/mmsystem/sim_drive.h"

namespace korva::cdd {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kWindow = 0x42;
// Three tracks of 8, 4 and 6 seconds.
const std::vector<uint32_t> kDisc = {600, 300, 450};

mm::DeviceCommand statusOf(uint32_t item) {
    return {.message = MCI_STATUS, .flags = MCI_STATUS_ITEM | MCI_WAIT, .hasBlock = true, .item = item};
}

mm::DeviceCommand playOf(uint32_t flags, uint32_t from, uint32_t to = 0) {
    return {.message = MCI_PLAY, .flags = uint32_t(flags | MCI_NOTIFY), .hasBlock = true, .window = kWindow, .from = from, .to = to};
}

// The end of track `t` of kDisc as the player asks it: the last frame of its whole seconds.
uint32_t trackEnd(int t) {
    uint32_t secs = kDisc[t - 1] / 75;
    return MCI_MAKE_TMSF(t, secs / 60, secs % 60, 74);
}

// A TMSF position as a number that grows with it.
int64_t ordered(uint32_t tmsf) {
    return int64_t(MCI_TMSF_TRACK(tmsf)) * 1000000 +
           (MCI_TMSF_MINUTE(tmsf) * 60 + MCI_TMSF_SECOND(tmsf)) * 75 + MCI_TMSF_FRAME(tmsf);
}

// A client that watches: what it was told last, and for each notification what it had
// been told when the notification came.
struct Watcher : SocketClient {
    struct Note {
        uint16_t code;
        std::optional<WatchState> told;
    };
    std::mutex lock;
    std::optional<WatchState> told;
    std::vector<Note> notes;

    Watcher() {
        if (!conn) return;
        conn->setStateSink([this](Reader& r) {
            WatchState state;
            if (!getWhole(r, state)) return false;
            std::lock_guard g(lock);
            told = state;
            return true;
        });
        conn->setNotifySink([this](uint16_t window, uint16_t code, uint16_t) {
            std::lock_guard g(lock);
            if (window == kWindow) notes.push_back({code, told});
        });
    }

    std::optional<WatchState> state() {
        std::lock_guard g(lock);
        return told;
    }

    // Waits until what it was told passes `test`.
    bool waitTold(const std::function<bool(const WatchState&)>& test) {
        for (auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(5ms))
            if (auto s = state(); s && test(*s)) return true;
        return false;
    }

    // Waits for notification `code`; what it had been told when it came.
    std::optional<WatchState> waitNote(uint16_t code) {
        for (auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
            std::lock_guard g(lock);
            for (const Note& n : notes)
                if (n.code == code) return n.told ? n.told : WatchState{};
        }
        ADD_FAILURE() << "no notification " << code;
        return std::nullopt;
    }
};

class Watch : public ::testing::Test {
protected:
    void SetUp() override {
        service_.start();
        watcher_ = std::make_unique<Watcher>();
        asker_ = std::make_unique<SocketClient>();
        ASSERT_TRUE(watcher_->conn && asker_->conn);
        ASSERT_EQ(watcher_->open("sim").error, 0u);
        ASSERT_EQ(asker_->open("sim").error, 0u);
        ASSERT_TRUE(mm::sim::insertDisc(kDisc));
        for (SocketClient* c : {static_cast<SocketClient*>(watcher_.get()), asker_.get()})
            ASSERT_EQ(c->command({.message = MCI_SET, .flags = MCI_SET_TIME_FORMAT, .hasBlock = true,
                                  .timeFormat = MCI_FORMAT_TMSF}).error, 0u);
        ErrorReply watched = ask<op::Watch>(conn(), {watcher_->device}, {.error = 0xFFFFFFFF});
        ASSERT_EQ(watched.error, 0u);
        ASSERT_TRUE(watcher_->state()) << "no state came ahead of the answer";
    }
    void TearDown() override {
        watcher_.reset();
        asker_.reset();
        service_.stop();
    }

    Connection* conn() { return watcher_->conn.get(); }

    mm::DeviceReply command(const mm::DeviceCommand& cmd) { return watcher_->command(cmd); }

    // What the watcher answers now, against what the asker is answered just before and
    // just after; the position may lie two frames outside the two (each is taken to the
    // sector below).
    void expectSame(const char* when) {
        SCOPED_TRACE(when);
        for (uint32_t item : {MCI_STATUS_MODE, MCI_STATUS_MEDIA_PRESENT, MCI_STATUS_POSITION}) {
            SCOPED_TRACE(item);
            mm::DeviceReply before = asker_->command(statusOf(item));
            std::optional<WatchState> told = watcher_->state();
            ASSERT_TRUE(told);
            std::optional<mm::DeviceReply> got = statusFromState(*told, statusOf(item), MCI_FORMAT_TMSF, monotonicUs());
            mm::DeviceReply after = asker_->command(statusOf(item));
            // The position of a play not yet seen to move is asked.
            if (!got && item == MCI_STATUS_POSITION && told->playing && !told->moving) continue;
            ASSERT_TRUE(got) << "not answered from the state";
            ASSERT_EQ(before.error, after.error) << "changed meanwhile";
            EXPECT_EQ(got->error, before.error);
            if (item != MCI_STATUS_POSITION) {
                ASSERT_EQ(before.value, after.value) << "changed meanwhile";
                EXPECT_EQ(got->value, before.value);
            } else if (before.error == 0) {
                EXPECT_LE(ordered(before.value) - 2, ordered(got->value)) << std::hex << got->value << " " << before.value;
                EXPECT_LE(ordered(got->value), ordered(after.value) + 2) << std::hex << got->value << " " << after.value;
            }
        }
        VolumeReply asked = ask<op::AuxGetVolume>(asker_->conn.get(), {0});
        VolumeReply none = ask<op::AuxGetVolume>(asker_->conn.get(), {1});
        std::optional<WatchState> told = watcher_->state();
        ASSERT_TRUE(told);
        EXPECT_EQ(volumeFromState(*told, 0).result, asked.result);
        EXPECT_EQ(volumeFromState(*told, 0).volume, asked.volume);
        EXPECT_EQ(volumeFromState(*told, 1).result, none.result);
    }

    // The watcher's answer to `item` now.
    mm::DeviceReply told(uint32_t item) {
        std::optional<WatchState> s = watcher_->state();
        if (!s) return {.error = 0xFFFFFFFF};
        return statusFromState(*s, statusOf(item), MCI_FORMAT_TMSF, monotonicUs()).value_or(mm::DeviceReply{.error = 0xFFFFFFFE});
    }

    LoopService service_;
    // The clients connect once the service listens.
    std::unique_ptr<Watcher> watcher_;
    std::unique_ptr<SocketClient> asker_;
};

// The player's own commands: each reply comes behind the state it made.
TEST_F(Watch, WhatTheWatcherIsToldIsWhatTheDeviceAnswersThroughAPlaysLife) {
    expectSame("stopped with a disc in");

    ASSERT_EQ(command(playOf(MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), trackEnd(1))).error, 0u);
    expectSame("play");
    EXPECT_EQ(told(MCI_STATUS_MODE).value, uint32_t(MCI_MODE_PLAY));
    // Told as held until it is seen to move, then moving on by itself.
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return s.playing && s.moving; }))
        << "the play is never told as moving";
    expectSame("moving");
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(300ms);  // the position moves on meanwhile
        expectSame("playing");
    }
    EXPECT_GT(ordered(told(MCI_STATUS_POSITION).value), ordered(MCI_MAKE_TMSF(1, 0, 0, 50)));

    ASSERT_EQ(command({.message = MCI_PAUSE}).error, 0u);
    uint32_t pausedAt = told(MCI_STATUS_POSITION).value;
    expectSame("paused");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told(MCI_STATUS_POSITION).value, pausedAt) << "the position moves while paused";
    expectSame("still paused");

    ASSERT_EQ(command(playOf(MCI_TO, 0, trackEnd(1))).error, 0u);
    expectSame("resumed");

    // A seek supersedes the play: the notification comes behind the new play's state.
    ASSERT_EQ(command(playOf(MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 6, 0), trackEnd(1))).error, 0u);
    expectSame("sought");
    std::optional<WatchState> atSuperseded = watcher_->waitNote(MCI_NOTIFY_SUPERSEDED);
    ASSERT_TRUE(atSuperseded);
    EXPECT_TRUE(atSuperseded->playing);
    ASSERT_FALSE(atSuperseded->tracks.empty());
    const uint32_t first = atSuperseded->tracks[0].start;
    EXPECT_GE(atSuperseded->position, first + 6 * 75);

    // The end: told before its notification, and the position stays at the play's end.
    std::optional<WatchState> atEnd = watcher_->waitNote(MCI_NOTIFY_SUCCESSFUL);
    ASSERT_TRUE(atEnd);
    EXPECT_FALSE(atEnd->playing) << "the end was notified before it was told";
    EXPECT_EQ(atEnd->mode, uint32_t(MCI_MODE_STOP));
    EXPECT_GE(atEnd->position, first + 7 * 75 + 74) << "not at the play's end";
    expectSame("ended");

    // The next track, as continuous play starts it on the end's notification.
    ASSERT_EQ(command(playOf(MCI_FROM | MCI_TO, MCI_MAKE_TMSF(2, 0, 0, 0), trackEnd(2))).error, 0u);
    expectSame("joined");
    std::this_thread::sleep_for(300ms);
    expectSame("the next track playing");

    ASSERT_EQ(command({.message = MCI_STOP}).error, 0u);
    expectSame("stopped");

    ASSERT_EQ(command({.message = MCI_SET, .flags = MCI_SET_DOOR_OPEN}).error, 0u);
    expectSame("tray open");
    EXPECT_EQ(told(MCI_STATUS_MEDIA_PRESENT).value, 0u);
    ASSERT_EQ(command({.message = MCI_SET, .flags = MCI_SET_DOOR_CLOSED}).error, 0u);
    expectSame("tray closed");

    ASSERT_EQ(ask<op::AuxSetVolume>(conn(), {0, 0x20004000}).result, MMSYSERR_NOERROR);
    expectSame("volume set");
    EXPECT_EQ(volumeFromState(*watcher_->state(), 0).volume, 0x20004000u);
}

// Changes nobody asked the watcher's connection for: the drive's, another program's.
TEST_F(Watch, ChangesFromOutsideAreToldAsTheDeviceAnswersThem) {
    ASSERT_EQ(command(playOf(MCI_FROM | MCI_TO, MCI_MAKE_TMSF(3, 0, 0, 0), trackEnd(3))).error, 0u);
    expectSame("playing");

    // The disc taken out while it plays: the play fails, told before its notification.
    ASSERT_TRUE(mm::sim::removeDisc());
    std::optional<WatchState> atFailure = watcher_->waitNote(MCI_NOTIFY_FAILURE);
    ASSERT_TRUE(atFailure);
    EXPECT_FALSE(atFailure->playing);
    EXPECT_EQ(atFailure->mediaPresent, 0u);
    expectSame("disc taken out while playing");

    ASSERT_TRUE(mm::sim::insertDisc(kDisc));
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return s.mediaPresent == 1; })) << "a disc put in is not told";
    expectSame("disc put in");

    ASSERT_TRUE(mm::sim::externalPlay(2, 75));
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return s.playing; })) << "another program's play is not told";
    expectSame("another program plays");
    std::this_thread::sleep_for(300ms);
    expectSame("another program's play goes on");

    // Another client's command.
    ASSERT_EQ(asker_->command({.message = MCI_STOP}).error, 0u);
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return !s.playing; })) << "another client's stop is not told";
    expectSame("stopped by another client");

    mm::sim::setVolumeFromOutside(0x1000, 0x2000);
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return s.aux.size() == 1 && s.aux[0].volume == 0x20001000; }))
        << "a volume set from outside is not told";
    expectSame("volume set from outside");

    ASSERT_TRUE(mm::sim::removeDisc());
    ASSERT_TRUE(watcher_->waitTold([](const WatchState& s) { return s.mediaPresent == 0; })) << "a disc taken out is not told";
    expectSame("disc taken out while stopped");
}

// A client that has closed its device is told nothing more; one that does not own the
// device it names is refused.
TEST_F(Watch, OnlyAClientWithTheDeviceOpenIsTold) {
    SocketClient other;
    ASSERT_TRUE(other.conn);
    int stray = 0;
    other.conn->setStateSink([&stray](Reader&) { return ++stray, true; });
    EXPECT_EQ(ask<op::Watch>(other.conn.get(), {watcher_->device}).error, uint32_t(MCIERR_INVALID_DEVICE_ID));

    ASSERT_EQ(ask<op::Close>(conn(), {watcher_->device}).error, 0u);
    std::optional<WatchState> last = watcher_->state();
    ASSERT_EQ(asker_->command(playOf(MCI_FROM, MCI_MAKE_TMSF(1, 0, 0, 0))).error, 0u);
    // The asker's play is told to watchers at once; a round trip of the watcher's after
    // it comes behind anything that would have been sent.
    EXPECT_EQ(ask<op::AuxNumDevs>(conn(), {}).count, 1);
    EXPECT_EQ(watcher_->state()->playing, last->playing) << "a client that closed its device is still told";
    EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace korva::cdd
