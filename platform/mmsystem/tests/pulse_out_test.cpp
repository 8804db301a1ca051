// The sound output through a real sound server: a PulseAudio daemon of the test's own, in
// its own directory, with a null sink whose monitor the test records (parec). Its own program, as
// it needs the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/tests/cd_play.h"
#include "platform/testing/sound_server.h"
#include "platform/win16/mmsystem.h"

namespace korva::mm::testing {
namespace {

using namespace std::chrono_literals;

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!korva::testing::SoundServer::installed(korva::testing::ServerKind::PulseAudio) ||
            !korva::testing::runs("command -v parec >/dev/null"))
            GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed (scripts/setup.sh)";
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("KORVA_AUDIO_CAPTURE");
        std::string why;
        ASSERT_TRUE(server_.start(korva::testing::ServerKind::PulseAudio, dir_.path(), why)) << why;
        recording_ = dir_.file("monitor.raw");
        recorder_ = korva::testing::spawn({"parec", "-d", "nullsink.monitor", "--raw", "--format=s16le",
                                           "--rate=44100", "--channels=2", "--latency-msec=50"},
                                          recording_);
        // Recording: the idle sink's silence comes in.
        ASSERT_TRUE(korva::testing::waitUntil([&] { return recorded().size() >= 2 * 4410; }, 20s))
            << "the recorder did not start";
    }
    void TearDown() override {
        korva::testing::stopProcess(recorder_);
        server_.stop();
        ::unsetenv("PULSE_SERVER");
    }

    std::vector<int16_t> recorded() { return readSamples(recording_); }

    TempDir dir_;
    korva::testing::SoundServer server_;
    std::string recording_;
    pid_t recorder_ = -1;
};

TEST_F(SoundServer, PlaysTheImagesSamplesAtTheStreamsVolumeToTheRangesEnd) {
    ASSERT_FALSE(clock::isVirtual());
    auto a = pattern(3, 300 * 588);
    dir_.write("a.bin", leBytes(a));
    dir_.write("disc.cue", "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_EQ(selectDrive(dir_.file("disc.cue")).message, "");
    // Two seconds from 0:01.
    const uint16_t left = 65535, right = 32768;
    std::vector<uint16_t> codes;
    DWORD position = 0;
    ASSERT_NO_FATAL_FAILURE(
        playToNotification(MCI_MAKE_TMSF(1, 0, 1, 0), MCI_MAKE_TMSF(1, 0, 3, 0), MAKELONG(left, right), codes, position));
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(position, MCI_MAKE_TMSF(1, 0, 3, 0));

    std::vector<int16_t> expected(a.begin() + 2 * 75 * 588, a.begin() + 2 * 225 * 588);
    std::vector<int16_t> got;
    for (int i = 0; i < 1000; ++i) {  // the recorder's last piece may still be on its way
        got = recorded();
        if (got.size() > expected.size() + 44100) break;
        std::this_thread::sleep_for(10ms);
    }
    // The range, as the server scaled it, in what the sink played. The sink mixes ahead of
    // its monitor's recording, so the very start of a stream may reach the recording as
    // the silence recorded before it: what was recorded starts at most a tenth of a
    // second into the range, and goes on sample for sample to its end, then silence.
    size_t at = 0;
    while (at + 1 < got.size() && got[at] == 0 && got[at + 1] == 0) at += 2;
    ASSERT_LT(at, got.size());
    size_t skipped = 0;
    while (skipped < 4410 * 2 && got[at] != expected[skipped]) skipped += 2;
    ASSERT_LT(skipped, 4410u * 2) << "the recording does not start with the range";
    ASSERT_GE(got.size(), at + expected.size() - skipped + 2 * 4410) << "the range was not heard to its end";
    for (size_t i = skipped; i < expected.size(); i += 2) {
        size_t k = at + i - skipped;
        ASSERT_EQ(got[k], expected[i]) << "sample " << i / 2;
        ASSERT_NEAR(got[k + 1], int32_t(expected[i + 1]) * right / 65535, 1) << "sample " << i / 2;
    }
    for (size_t k = at + expected.size() - skipped; k < at + expected.size() - skipped + 2 * 4410; ++k)
        ASSERT_EQ(got[k], 0) << "after the end, sample " << k / 2;
}

}  // namespace
}  // namespace korva::mm::testing
