// The CD audio device in this process on the simulated drive and the virtual clock, with
// its notifications captured instead of posted.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm::testing {

struct Note {
    uint16_t device;
    uint16_t window;
    uint16_t code;
    friend bool operator==(const Note&, const Note&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Note& n) {
    return os << "{device " << n.device << ", window " << n.window << ", code " << n.code << "}";
}

// Frames of m minutes, s seconds, f frames.
constexpr uint32_t frames(uint32_t m, uint32_t s, uint32_t f = 0) { return (m * 60 + s) * 75 + f; }

class CdAudioTest : public ::testing::Test {
protected:
    static constexpr uint16_t kWindow = 0x1234;

    void SetUp() override {
        clock::useVirtual(0);
        sim::reset();
        setNotifyHook([this](uint16_t device, uint16_t window, uint16_t code) {
            std::lock_guard g(lock_);
            notes_.push_back({device, window, code});
        });
    }
    void TearDown() override { setNotifyHook({}); }

    // Moves the virtual clock on and runs what falls due, as the message loop does.
    void advance(uint64_t ms) {
        clock::advanceVirtual(ms);
        clock::runDueAlarms();
    }

    std::vector<Note> takeNotes() {
        std::lock_guard g(lock_);
        return std::exchange(notes_, {});
    }

    // Opens as the player does (by type id, then shareable) and sets TMSF.
    MCIDEVICEID openTmsf() {
        MCI_OPEN_PARMS open{};
        open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
        return open.wDeviceID;
    }

    MCIERROR play(MCIDEVICEID id, DWORD flags, DWORD from = 0, DWORD to = 0, uint16_t window = kWindow) {
        MCI_PLAY_PARMS p{};
        p.dwCallback = window;
        p.dwFrom = from;
        p.dwTo = to;
        return mciSendCommand(id, MCI_PLAY, flags, &p);
    }

    DWORD status(MCIDEVICEID id, DWORD item, DWORD track = 0) {
        MCI_STATUS_PARMS s{};
        s.dwItem = item;
        s.dwTrack = track;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0), &s), 0u);
        return s.dwReturn;
    }

private:
    std::mutex lock_;
    std::vector<Note> notes_;
};

}  // namespace korva::mm::testing
