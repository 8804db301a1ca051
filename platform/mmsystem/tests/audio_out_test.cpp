// What reaches the sound output: an image played through the CD audio device on the real
// clock, captured by SDL's disk audio driver. Its own program, as it must never switch to
// the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm::testing {
namespace {

TEST(SoundOutput, PlaysTheImagesSamplesOfTheRangeAtTheVolumeAcrossATrackBoundary) {
    ASSERT_FALSE(clock::isVirtual());
    TempDir dir;
    std::string capture = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    // Two files, one a track; track 2 has a second of gap in its own file before INDEX 01.
    auto a = pattern(1, 150 * 588), b = pattern(2, 225 * 588);
    dir.write("a.bin", leBytes(a));
    dir.write("b.wav", waveBytes(b));
    dir.write("disc.cue",
              "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE \"b.wav\" WAVE\n TRACK 02 AUDIO\n"
              "  INDEX 00 00:00:00\n  INDEX 01 00:01:00\n");
    ASSERT_EQ(selectDrive(dir.file("disc.cue")), "");

    std::mutex lock;
    std::condition_variable done;
    std::vector<uint16_t> codes;
    setNotifyHook([&](uint16_t, uint16_t, uint16_t code) {
        std::lock_guard g(lock);
        codes.push_back(code);
        done.notify_all();
    });

    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    const uint16_t left = 65535, right = 20000;
    ASSERT_EQ(auxSetVolume(0, MAKELONG(left, right)), UINT(MMSYSERR_NOERROR));

    // From 1:00:01:00 to 2:00:01:00: the end of a.bin, then all of b.wav's gap and a second.
    MCI_PLAY_PARMS play{};
    play.dwCallback = 1;
    play.dwFrom = MCI_MAKE_TMSF(1, 0, 1, 0);
    play.dwTo = MCI_MAKE_TMSF(2, 0, 1, 0);
    ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play), 0u);
    {
        std::unique_lock g(lock);
        ASSERT_TRUE(done.wait_for(g, std::chrono::seconds(60), [&] { return !codes.empty(); }));
        EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    }
    mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, NULL);
    setNotifyHook({});
    selectDrive("none");  // the device goes, and its output with it

    std::vector<int16_t> expected(a.begin() + 2 * 75 * 588, a.end());
    expected.insert(expected.end(), b.begin(), b.begin() + 2 * 150 * 588);
    for (size_t i = 0; i < expected.size(); i += 2) {
        expected[i] = int16_t(expected[i] * left / 65535);
        expected[i + 1] = int16_t(expected[i + 1] * right / 65535);
    }
    std::ifstream in(capture, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string got = bytes.str();
    // Until the output is started, SDL's audio thread writes whole buffers of silence (2048
    // frames each, as asked for), more of them the longer the start takes on a busy
    // machine: what the play sent begins after those.
    const size_t buffer = 2048 * 2 * sizeof(int16_t);
    size_t lead = 0;
    while (got.size() - lead >= buffer && got.find_first_not_of('\0', lead) >= lead + buffer) lead += buffer;
    got.erase(0, lead);
    ASSERT_GE(got.size(), expected.size() * 2);
    std::vector<int16_t> heard(got.size() / 2);
    std::memcpy(heard.data(), got.data(), heard.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "sample " << i / 2;
    for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "after the end, sample " << i / 2;
}

TEST(SoundOutput, WithoutASoundDeviceThePlayGoesOnSilentlyToItsEnd) {
    ASSERT_FALSE(clock::isVirtual());
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(selectDrive("demo"), "");
    std::mutex lock;
    std::condition_variable done;
    std::vector<uint16_t> codes;
    setNotifyHook([&](uint16_t, uint16_t, uint16_t code) {
        std::lock_guard g(lock);
        codes.push_back(code);
        done.notify_all();
    });
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    MCI_PLAY_PARMS play{};
    play.dwCallback = 1;
    play.dwFrom = MCI_MAKE_TMSF(2, 0, 5, 0);
    play.dwTo = MCI_MAKE_TMSF(2, 0, 5, 30);
    ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY | MCI_FROM | MCI_TO, &play), 0u);
    std::unique_lock g(lock);
    ASSERT_TRUE(done.wait_for(g, std::chrono::seconds(30), [&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    g.unlock();
    MCI_STATUS_PARMS st{};
    st.dwItem = MCI_STATUS_POSITION;
    mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, &st);
    EXPECT_EQ(st.dwReturn, MCI_MAKE_TMSF(2, 0, 5, 30));
    mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, NULL);
    setNotifyHook({});
    selectDrive("none");
}

}  // namespace
}  // namespace korva::mm::testing
