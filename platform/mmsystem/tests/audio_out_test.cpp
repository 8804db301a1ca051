// What reaches the sound output: an image played through the CD audio device on the real
// clock, captured by SDL's disk audio driver. Its own program, as it must never switch to
// the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/tests/cd_play.h"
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

    // From 1:00:01:00 to 2:00:01:00: the end of a.bin, then all of b.wav's gap and a second.
    const uint16_t left = 65535, right = 20000;
    std::vector<uint16_t> codes;
    DWORD position = 0;
    ASSERT_NO_FATAL_FAILURE(
        playToNotification(MCI_MAKE_TMSF(1, 0, 1, 0), MCI_MAKE_TMSF(2, 0, 1, 0), MAKELONG(left, right), codes, position));
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});

    std::vector<int16_t> expected(a.begin() + 2 * 75 * 588, a.end());
    expected.insert(expected.end(), b.begin(), b.begin() + 2 * 150 * 588);
    for (size_t i = 0; i < expected.size(); i += 2) {
        expected[i] = int16_t(expected[i] * left / 65535);
        expected[i + 1] = int16_t(expected[i + 1] * right / 65535);
    }
    std::vector<int16_t> heard = readSamples(capture);
    // Until the output is started, SDL's audio thread writes whole buffers of silence (2048
    // frames each, as asked for), more of them the longer the start takes on a busy
    // machine: what the play sent begins after those.
    const size_t buffer = 2048 * 2;
    size_t lead = 0;
    while (heard.size() - lead >= buffer && std::all_of(heard.begin() + lead, heard.begin() + lead + buffer, [](int16_t v) { return v == 0; }))
        lead += buffer;
    heard.erase(heard.begin(), heard.begin() + lead);
    ASSERT_GE(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(heard[i], expected[i]) << "sample " << i / 2;
    for (size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << "after the end, sample " << i / 2;
}

TEST(SoundOutput, WithoutASoundDeviceThePlayGoesOnSilentlyToItsEnd) {
    ASSERT_FALSE(clock::isVirtual());
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(selectDrive("demo"), "");
    std::vector<uint16_t> codes;
    DWORD position = 0;
    ASSERT_NO_FATAL_FAILURE(
        playToNotification(MCI_MAKE_TMSF(2, 0, 5, 0), MCI_MAKE_TMSF(2, 0, 5, 30), MAKELONG(65535, 65535), codes, position));
    EXPECT_EQ(codes, std::vector<uint16_t>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(position, MCI_MAKE_TMSF(2, 0, 5, 30));
}

// Sample i of an image whose samples name their own index, so that a capture tells where
// each of its samples came from.
int16_t leftOf(size_t i) { return int16_t(i % 30000 + 1); }
int16_t rightOf(size_t i) { return int16_t(i / 30000 + 1); }

size_t captured(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : size_t(n) / 4;
}

// The output queues two seconds, as the sound server's stream does; the capture holds what
// was played from it. After each command nothing of what was queued before it may be heard:
// the capture changes between its lengths just before and just after the command.
TEST(SoundOutput, ALargeBufferIsNeverHeardAfterPauseStopANewPlayOrAVolumeChange) {
    ASSERT_FALSE(clock::isVirtual());
    TempDir dir;
    std::string capture = dir.file("heard.raw");
    setenv("KORVA_AUDIO_CAPTURE", capture.c_str(), 1);
    const size_t frames = 60 * 75;
    std::vector<int16_t> image(frames * 588 * 2);
    for (size_t i = 0; i < frames * 588; ++i) {
        image[2 * i] = leftOf(i);
        image[2 * i + 1] = rightOf(i);
    }
    dir.write("a.bin", leBytes(image));
    dir.write("disc.cue", "FILE \"a.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_EQ(selectDrive(dir.file("disc.cue")), "");
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = (LPCSTR)MCI_DEVTYPE_CD_AUDIO;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    const MCIDEVICEID id = open.wDeviceID;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    ASSERT_EQ(auxSetVolume(0, MAKELONG(65535, 65535)), UINT(MMSYSERR_NOERROR));

    auto position = [&] {  // in samples of the image
        MCI_STATUS_PARMS st{};
        st.dwItem = MCI_STATUS_POSITION;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, &st), 0u);
        DWORD p = st.dwReturn;
        return size_t((MCI_TMSF_MINUTE(p) * 60u + MCI_TMSF_SECOND(p)) * 75u + MCI_TMSF_FRAME(p)) * 588;
    };
    auto playFrom = [&](uint32_t second) {
        MCI_PLAY_PARMS play{};
        play.dwFrom = MCI_MAKE_TMSF(1, 0, second, 0);
        return mciSendCommand(id, MCI_PLAY, MCI_FROM, &play);
    };
    // Waits until the capture has grown by a second of audio.
    auto hearASecond = [&] {
        size_t until = captured(capture) + 44100;
        for (int i = 0; i < 6000 && captured(capture) < until; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(captured(capture), until);
    };
    struct Change {
        size_t before, after;  // capture lengths around the command
    };
    auto around = [&](auto command) {
        Change c;
        c.before = captured(capture);
        command();
        c.after = captured(capture);
        return c;
    };

    ASSERT_EQ(playFrom(0), 0u);
    hearASecond();
    // While playing, the position is that of the samples heard.
    size_t heardBefore = captured(capture);
    size_t at = position();
    size_t heardAfter = captured(capture);
    EXPECT_GE(at + 2 * 588, heardBefore);
    EXPECT_LE(at, heardAfter + 2 * 588);

    Change pause = around([&] { ASSERT_EQ(mciSendCommand(id, MCI_PAUSE, 0, NULL), 0u); });
    size_t paused = position();
    EXPECT_LE(paused, pause.after);
    EXPECT_GE(paused + 588, pause.after) << "the position is not where the listener stopped";
    EXPECT_GE(pause.after, pause.before);

    MCI_PLAY_PARMS resume{};
    ASSERT_EQ(mciSendCommand(id, MCI_PLAY, 0, &resume), 0u);  // on from the paused position
    hearASecond();
    Change stop = around([&] { ASSERT_EQ(mciSendCommand(id, MCI_STOP, 0, NULL), 0u); });
    ASSERT_EQ(playFrom(20), 0u);
    hearASecond();
    Change replay = around([&] { ASSERT_EQ(playFrom(40), 0u); });
    hearASecond();
    Change volume = around([&] { ASSERT_EQ(auxSetVolume(0, MAKELONG(30000, 10000)), UINT(MMSYSERR_NOERROR)); });
    hearASecond();
    ASSERT_EQ(mciSendCommand(id, MCI_PAUSE, 0, NULL), 0u);
    mciSendCommand(id, MCI_CLOSE, 0, NULL);
    selectDrive("none");
    unsetenv("KORVA_AUDIO_CAPTURE");

    std::vector<int16_t> heard = readSamples(capture);
    const size_t n = heard.size() / 2;
    // The runs of consecutive image samples in the capture: the play, paused and resumed
    // with the sample after the last one heard (one run), and two more plays, the last one
    // up to the volume change (its samples scaled may read as another run).
    struct Run {
        size_t at, from, length;
    };
    std::vector<Run> runs;
    for (size_t k = 0; k < n; ++k) {
        size_t i = size_t(heard[2 * k + 1] - 1) * 30000 + size_t(heard[2 * k] - 1);
        bool named = heard[2 * k] >= 1 && heard[2 * k] <= 30000 && heard[2 * k + 1] >= 1 && i < frames * 588;
        if (!runs.empty() && named && i == runs.back().from + runs.back().length) ++runs.back().length;
        else if (named && runs.size() < 3) runs.push_back({k, i, 1});
        else break;
    }
    ASSERT_EQ(runs.size(), 3u);
    auto end = [](const Run& r) { return r.at + r.length; };
    // Pause and the play on from there: nothing repeated, nothing skipped; stop leaves
    // nothing queued behind.
    EXPECT_EQ(runs[0].from, 0u);
    EXPECT_GE(end(runs[0]), stop.before);
    EXPECT_LE(end(runs[0]), stop.after);
    EXPECT_EQ(runs[1].from, 20u * 75 * 588);
    // A new play: the old one is heard no further than the command.
    EXPECT_GE(end(runs[1]), replay.before);
    EXPECT_LE(end(runs[1]), replay.after);
    EXPECT_EQ(runs[2].from, 40u * 75 * 588);
    // The volume: heard from the command on, what was queued included.
    EXPECT_GE(end(runs[2]), volume.before);
    EXPECT_LE(end(runs[2]), volume.after);
    size_t k = end(runs[2]);
    ASSERT_LT(k + 100, n);
    for (size_t j = k; j < k + 100; ++j) {
        size_t i = runs[2].from + (j - runs[2].at);
        ASSERT_EQ(heard[2 * j], int16_t(int32_t(leftOf(i)) * 30000 / 65535)) << j;
        ASSERT_EQ(heard[2 * j + 1], int16_t(int32_t(rightOf(i)) * 10000 / 65535)) << j;
    }
}

}  // namespace
}  // namespace korva::mm::testing
