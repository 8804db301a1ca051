// The sound output tests' common steps: a range played through the CD audio device to its
// notification, and a recording of stereo samples read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm::testing {

// Plays [from, to) (TMSF) of the selected drive at `volume` (auxSetVolume's) with a
// notification and waits for it; then `position` is the device's position, the device is
// closed and the drive unselected; `badSectors`, when given, is the device's count of the
// disc's unreadable sectors. Use under ASSERT_NO_FATAL_FAILURE.
inline void playToNotification(DWORD from, DWORD to, DWORD volume, std::vector<uint16_t>& codes, DWORD& position,
                               DWORD* badSectors = nullptr) {
    std::mutex lock;
    std::condition_variable done;
    setNotifyHook([&](uint16_t, uint16_t, uint16_t code) {
        std::lock_guard g(lock);
        codes.push_back(code);
        done.notify_all();
    });
    struct Unhook {
        ~Unhook() {
            setNotifyHook({});
            selectDrive("none");  // the device goes, and its output with it
        }
    } unhook;

    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    EXPECT_EQ(auxSetVolume(0, volume), UINT(MMSYSERR_NOERROR));
    MCI_PLAY_PARMS play{};
    play.dwCallback = 1;
    play.dwFrom = from;
    play.dwTo = to;
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play), 0u);
    {
        std::unique_lock g(lock);
        EXPECT_TRUE(done.wait_for(g, std::chrono::seconds(60), [&] { return !codes.empty(); }));
    }
    MCI_STATUS_PARMS st{};
    st.dwItem = MCI_STATUS_POSITION;
    mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &st);
    position = st.dwReturn;
    if (badSectors) {
        st.dwItem = MCI_CDA_STATUS_BAD_SECTORS;
        EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &st), 0u);
        *badSectors = st.dwReturn;
    }
    mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, NULL);
}

// The whole stereo samples of a raw 16-bit recording.
inline std::vector<int16_t> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string& b = bytes.str();
    std::vector<int16_t> v(b.size() / 4 * 2);
    if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * 2);
    return v;
}

}  // namespace korva::mm::testing
