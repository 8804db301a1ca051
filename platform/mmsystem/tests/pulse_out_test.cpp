// The sound output through a real sound server: a PulseAudio daemon of the test's own, in
// its own directory, with a null sink whose monitor the test records. Its own program, as
// it needs the real clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts `args` with stdout to `out` (else nowhere) and no stderr, so that nothing it
// leaves behind holds the test's output open; it ends with the test. Its pid.
pid_t spawn(std::vector<std::string> args, const std::string& out = {}) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!std::freopen(out.empty() ? "/dev/null" : out.c_str(), "wb", stdout) ||
        !std::freopen("/dev/null", "w", stderr))
        _exit(127);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

bool runs(const std::string& command) { return std::system(command.c_str()) == 0; }

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!runs("command -v pulseaudio >/dev/null && command -v parec >/dev/null && command -v pactl >/dev/null"))
            GTEST_SKIP() << "pulseaudio and pulseaudio-utils are not installed (scripts/setup.sh)";
        home_ = dir_.file("pulse");
        fs::create_directories(home_ + "/run");
        std::string sock = home_ + "/pulse.sock";
        std::vector<std::string> argv;
        // The daemon refuses to run as root: then it runs as nobody, in a home it owns. It
        // leaves by itself once no client is left, should the test end before stopping it.
        if (::geteuid() == 0) {
            ASSERT_TRUE(runs("chown -R nobody:nogroup '" + home_ + "' && chmod 755 '" + dir_.path() + "'"));
            argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        }
        std::vector<std::string> daemon = {"env", "HOME=" + home_, "XDG_RUNTIME_DIR=" + home_ + "/run", "pulseaudio",
                                           "-n", "--daemonize=no", "--exit-idle-time=20", "--use-pid-file=no",
                                           "-L", "module-null-sink sink_name=nullsink", "-L",
                                           "module-native-protocol-unix auth-anonymous=1 socket=" + sock};
        argv.insert(argv.end(), daemon.begin(), daemon.end());
        daemon_ = spawn(argv);
        ::setenv("PULSE_SERVER", ("unix:" + sock).c_str(), 1);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("KORVA_AUDIO_CAPTURE");
        bool up = false;
        for (int i = 0; i < 2000 && !up; ++i) {
            up = runs("pactl info >/dev/null 2>&1");
            if (!up) std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(up) << "the sound server did not start";
        recording_ = dir_.file("monitor.raw");
        recorder_ = spawn({"parec", "-d", "nullsink.monitor", "--raw", "--format=s16le", "--rate=44100",
                           "--channels=2", "--latency-msec=50"},
                          recording_);
        // Recording: the idle sink's silence comes in.
        for (int i = 0; i < 2000 && recorded().size() < 2 * 4410; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_GE(recorded().size(), 2u * 4410) << "the recorder did not start";
    }
    void TearDown() override {
        stop(recorder_);
        stop(daemon_);
        ::unsetenv("PULSE_SERVER");
    }

    std::vector<int16_t> recorded() { return readSamples(recording_); }

    TempDir dir_;
    std::string home_, recording_;
    pid_t daemon_ = -1, recorder_ = -1;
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
