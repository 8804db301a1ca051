// The notification as the player receives it: MM_MCINOTIFY posted to the callback window
// and dispatched by the message loop, the end of the play falling due on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mmsystem/sim_drive.h"
#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace {

struct Received {
    WPARAM code;
    WORD device;
};
std::vector<Received> received;

LRESULT notifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == MM_MCINOTIFY) {
        received.push_back({wp, LOWORD(lp)});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST(NotifyWindow, EndOfAPlayReachesTheCallbackWindowThroughTheQueue) {
    received.clear();
    korva::mm::sim::reset();
    korva::mm::sim::insertDisc({75 * 60, 75 * 60});
    HWND hwnd;
    MCI_OPEN_PARMS open{};
    korva::testing::Harness h(korva::testing::messageLoop([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = notifyProc;
        wc.lpszClassName = "NotifyTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("NotifyTest", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
        open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
        mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open);
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
        MCI_PLAY_PARMS play{};
        play.dwCallback = (DWORD)hwnd;
        play.dwFrom = MCI_MAKE_TMSF(2, 0, 50, 0);
        play.dwTo = MCI_MAKE_TMSF(2, 0, 59, 74);
        mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play);
    }));
    // 9 seconds and 74 frames: the end falls on 9986.67 ms, so at 9987.
    h.advance(9986);
    EXPECT_TRUE(received.empty());
    h.advance(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, WPARAM(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(received[0].device, open.wDeviceID);
    h.call([&] {
        mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, NULL);
        PostQuitMessage(0);
    });
}

}  // namespace
