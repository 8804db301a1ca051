// A CD drive that fails as real drives fail, played by the real CD audio service and asked by
// the player itself: the test-only service (fault_service.cpp, korva-cdd's code with the
// drive's libcdio calls steered from here) runs the drive class of real drives on libcdio's
// BIN/CUE driver; the player runs on the headless screen with its poll every half second
// of its clock, reaching the service over its socket as it does on a desktop. What the user
// sees is read from the player's windows and state, what they hear from the service's sound
// capture, and `korva-cd status` is the real tool asking the running service.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "app/state.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/mmsystem/tests/audio_files.h"
#include "platform/mmsystem/tests/cd_play.h"
#include "platform/mmsystem/toc.h"
#include "platform/testing/harness.h"
#include "platform/testing/service_runtime.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "resources/ids.h"
#include "skin/buttons.h"
#include "tests/real/drive_faults/fault_control.h"
#include "tests/real/drive_faults/held_mount.h"

namespace {

using namespace std::chrono_literals;
using korva::mm::kSamplesPerFrame;
using korva::mm::testing::leBytes;
using korva::mm::testing::pattern;
using korva::mm::testing::readSamples;
using korva::testing::Harness;

constexpr uint32_t kTrackFrames = 150;  // two seconds a track, three tracks
constexpr uint32_t kDiscFrames = 3 * kTrackFrames;
constexpr size_t kFrameSamples = size_t(kSamplesPerFrame) * 2;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t linesHolding(const std::string& text, const std::string& part) {
    std::stringstream s(text);
    size_t n = 0;
    for (std::string line; std::getline(s, line);) n += line.find(part) != std::string::npos;
    return n;
}

class DriveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(runtime_.path().empty());
        korva::kernel::Status<> resolved = korva::cdd::resolveServicePaths(paths_);
        ASSERT_TRUE(resolved) << resolved.message;
        // One FILE, and the .bin named after the .cue: libcdio's BIN/CUE driver reads that.
        samples_ = pattern(7, size_t(kDiscFrames) * kSamplesPerFrame);
        dir_.write("disc.bin", leBytes(samples_));
        dir_.write("disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
        // A data CD as libcdio's driver reads one: a single Mode 1 track.
        dir_.write("data.bin", std::string(size_t(kTrackFrames) * korva::mm::kBytesPerFrame, '\0'));
        dir_.write("data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
        // No lookup of the disc's titles on the network.
        dir_.write("KORVA.INI", "[Settings]\r\nOnlineLookup=0\r\n");
        capture_ = dir_.file("heard.raw");
        ::setenv("KORVA_AUDIO_CAPTURE", capture_.c_str(), 1);
        std::string control = runtime_.path() + "/faults.sock";
        ::setenv(korva::faults::kControlVariable, control.c_str(), 1);
        korva::kernel::Status<> started = korva::cdd::startService(paths_, service(), 0, 30s);
        ASSERT_TRUE(started) << started.message;
        if (service() == std::string(KORVA_FAULT_SERVICE)) {
            ASSERT_TRUE(faults_.connect(control));
        }
    }
    // The test-only service, whose CUE sheets are CD drives with faults.
    virtual const char* service() const { return KORVA_FAULT_SERVICE; }

    void TearDown() override {
        closePlayer();
        ::unsetenv("KORVA_AUDIO_CAPTURE");
        ::unsetenv(korva::faults::kControlVariable);
        korva::kernel::testing::setModulePath("");
    }

    // The player, as the desktop starts it, opening `disc` in the service.
    void startPlayer(const std::string& disc = "disc.cue") {
        korva::kernel::testing::setModulePath(dir_.file("korva"));
        korva::kernel::testing::setRuntimeDir(runtime_.path());
        korva::cdd::setClientDrive(disc.front() == '/' ? disc : dir_.file(disc), dir_.path());
        korva::cdd::useServiceBackend();
        state.~PlayerState();
        new (&state) PlayerState();
        korva::msgbox::clearShown();
        harness_ = std::make_unique<Harness>([] {
            static char commandLine[] = "";
            return WinMain(HINSTANCE(1), HINSTANCE(0), commandLine, SW_SHOWNORMAL);
        });
    }

    void closePlayer() {
        if (!harness_) return;
        harness_->call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
        harness_->advance(1000);
        harness_.reset();
    }

    // Runs the player's clock on, a poll tick at a time, until `done` holds on its thread.
    template <class Fn>
    bool until(Fn done) {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            harness_->advance(500);
            bool held = false;
            harness_->call([&] { held = done(); });
            if (held) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool discShown() { return until([] { return state.discReady == 1 && state.numTracks == 3; }); }

    std::string text(HWND hwnd) { return harness_->windowText(hwnd); }
    void clickTrack(int track) {
        harness_->call([&] { SendMessage(state.hMainWnd, WM_COMMAND, trackButtonId(track), 0); });
    }

    // The disc's samples of frames [from, to), as its image holds them.
    std::vector<int16_t> frames(uint32_t from, uint32_t to) const {
        return std::vector<int16_t>(samples_.begin() + from * kFrameSamples, samples_.begin() + to * kFrameSamples);
    }
    // The capture holds `block` as one run of samples, after its first `skip` samples.
    bool heard(const std::vector<int16_t>& block, size_t skip = 0) const {
        std::vector<int16_t> h = readSamples(capture_);
        if (h.size() < skip) return false;
        return std::search(h.begin() + skip, h.end(), block.begin(), block.end()) != h.end();
    }
    size_t heardSoFar() const { return readSamples(capture_).size(); }

    // `korva-cd status` from a shell, as a person asks the running service.
    std::string korvaCdStatus() {
        std::string out = dir_.file("status.out");
        std::string command = std::string(KORVA_CD) + " status >" + out + " 2>&1";
        int rc = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << slurp(out);
        return slurp(out);
    }
    std::string say(const std::string& command) { return faults_.say(command); }

    // While the play of `track` waits for its first read: the player's poll ticks go on
    // with the readouts at the track's start, and another client is answered the same.
    void expectAnsweredAtTheStartOf(int track) {
        char window[32], number[8], position[40];
        std::snprintf(window, sizeof window, "Track %d  00:00", track);
        std::snprintf(number, sizeof number, "%02d", track);
        std::snprintf(position, sizeof position, "position: track %d, 0:00.00", track);
        for (int tick = 0; tick < 6; ++tick) {
            harness_->advance(500);
            EXPECT_EQ(state.playing, 1);
            EXPECT_EQ(state.curTrack, track);
            EXPECT_EQ(text(state.hMainWnd), window);
            EXPECT_EQ(text(state.hTrackNumber), number);
        }
        std::string status = korvaCdStatus();
        EXPECT_NE(status.find("mode: playing"), std::string::npos) << status;
        EXPECT_NE(status.find(position), std::string::npos) << status;
    }
    // Once the read has come: the track heard from its first frame, the readouts moving on.
    void expectPlayedOnFromTheStartOf(int track) {
        uint32_t first = uint32_t(track - 1) * kTrackFrames;
        EXPECT_TRUE(until([&] { return heard(frames(first, first + 75)); })) << "the play did not go on from the track's start";
        char window[32];
        std::snprintf(window, sizeof window, "Track %d  00:01", track);
        EXPECT_TRUE(until([&] { return text(state.hMainWnd) == window; })) << text(state.hMainWnd);
    }

    korva::testing::ServiceRuntime runtime_;
    korva::cdd::ServicePaths paths_;
    korva::testing::TempDir dir_;
    std::vector<int16_t> samples_;
    std::string capture_;
    korva::faults::Control faults_;
    std::unique_ptr<Harness> harness_;
};

// A scratch: paranoia gives up on ten sectors of track 2. The stretch is heard as exactly
// that silence between the samples around it, the play goes on to the track's end, the
// running service counts the ten for `korva-cd status`, and its log says so once.
TEST_F(DriveFaults, ABadStretchIsHeardAsSilenceAndThePlayGoesOn) {
    ASSERT_EQ(say("unreadable 180 190"), "ok");
    startPlayer();
    ASSERT_TRUE(discShown());
    clickTrack(2);
    std::vector<int16_t> around = frames(165, 215);
    std::fill(around.begin() + 15 * kFrameSamples, around.begin() + 25 * kFrameSamples, int16_t(0));
    // Each tick of the play shows it as any play: the disc's title in the info line.
    bool ordinary = true;
    ASSERT_TRUE(until([&] {
        ordinary = ordinary && (state.playing == 0 || text(state.hInfoLine) == state.discTitle);
        return heard(around);
    })) << "the stretch and the sound around it were never heard";
    EXPECT_TRUE(until([&] { return heard(frames(190, kTrackFrames * 2)); })) << "the play did not go on to the track's end";
    EXPECT_TRUE(ordinary) << "the info line showed " << text(state.hInfoLine);
    EXPECT_TRUE(korva::msgbox::shown().empty()) << korva::msgbox::shown().front().text;
    std::string status = korvaCdStatus();
    EXPECT_NE(status.find("unreadable sectors: 10, played as silence"), std::string::npos) << status;
    std::string log = slurp(paths_.log);
    EXPECT_EQ(linesHolding(log, "cannot be read; unreadable sectors play as silence"), 1u) << log;
    EXPECT_NE(log.find("sector 180 of the disc"), std::string::npos) << log;
}

// A drive spinning up: its first read is held shut on the test's gate. The player's poll
// goes on answering with the play at its start, `korva-cd status` from another process is
// answered, and once the read comes the play goes on from the track's first frame.
TEST_F(DriveFaults, AReadHeldOnAGateHoldsUpNeitherThePlayerNorAnotherClient) {
    startPlayer();
    ASSERT_TRUE(discShown());
    ASSERT_EQ(say("gate shut"), "ok");
    clickTrack(1);
    ASSERT_EQ(say("held"), "held");
    expectAnsweredAtTheStartOf(1);
    ASSERT_EQ(say("held"), "held") << "the read was let through before the gate opened: the check proves nothing";
    ASSERT_EQ(say("gate open"), "ok");
    expectPlayedOnFromTheStartOf(1);
}

// The tray opened by hand, and a USB drive pulled out, while a disc plays: the player shows
// no disc; when the tray closes or the drive comes back it shows the disc, which plays.
TEST_F(DriveFaults, TrayOpenedOrDriveGoneWhilePlayingShowsNoDiscThenTheDiscBack) {
    struct Case {
        const char* name;
        const char* fault;
    } const cases[] = {{"tray opened by hand", "status open"}, {"drive gone", "status gone"}};
    startPlayer();
    ASSERT_TRUE(discShown());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(say("gate shut"), "ok");
        clickTrack(1);
        ASSERT_EQ(say("held"), "held");
        ASSERT_EQ(say(c.fault), "ok");
        ASSERT_EQ(say("gate open"), "ok");
        ASSERT_TRUE(until([] { return state.discReady == 0; })) << "the player still shows the disc";
        EXPECT_TRUE(until([&] { return text(state.hInfoLine) == "Empty"; })) << text(state.hInfoLine);
        EXPECT_EQ(state.playing, 0);
        EXPECT_EQ(state.buttonState[1], trackNone);

        ASSERT_EQ(say("status disc"), "ok");
        ASSERT_TRUE(discShown()) << "the disc never came back";
        EXPECT_EQ(text(state.hInfoLine), "Ready");
        size_t mark = heardSoFar();
        clickTrack(3);
        EXPECT_TRUE(until([&] { return heard(frames(2 * kTrackFrames, 2 * kTrackFrames + 75), mark); }))
            << "the disc that came back did not play";
        harness_->call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDC_STOP, 0); });
    }
}

// Discs with nothing to play and a table of contents that cannot be read: once the drive
// has been asked, the player shows "Empty" and no track, and nothing is read from the disc.
TEST_F(DriveFaults, NoDiscADataCdABlankCdrAndAFailedTocShowEmptyWithNoTracks) {
    struct Case {
        const char* name;
        const char* fault;  // besides a disc as it is
        const char* disc;
        bool tocAsked;      // the drive gets as far as the table of contents
    } const cases[] = {
        {"no disc", "status none", "disc.cue", false},
        {"data CD", nullptr, "data.cue", true},
        {"blank CD-R", "mode blank", "disc.cue", true},
        {"TOC read fails", "toc fail", "disc.cue", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* back : {"status disc", "mode audio", "toc ok"}) ASSERT_EQ(say(back), "ok");
        if (c.fault) {
            ASSERT_EQ(say(c.fault), "ok");
        }
        int status = 0, toc = 0;
        auto asked = [&] { return std::sscanf(say("asked").c_str(), "status %d toc %d", &status, &toc) == 2; };
        ASSERT_TRUE(asked());
        int statusBefore = status, tocBefore = toc;
        startPlayer(c.disc);
        ASSERT_TRUE(until([&] { return asked() && (c.tocAsked ? toc > tocBefore : status >= statusBefore + 3); }))
            << "the service never asked the drive";
        harness_->advance(1000);  // two more ticks of the poll
        EXPECT_EQ(state.noDevice, 0);
        EXPECT_EQ(state.discReady, 0);
        EXPECT_EQ(text(state.hInfoLine), "Empty");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(state.hMainWnd, trackButtonId(1))));
        EXPECT_EQ(say("reads"), "0");
        closePlayer();
    }
}

// An enhanced CD: the three tracks of audio, the gap between its sessions (which the drive
// cannot read), then a data track in the second session, where the drive says that session
// starts. The player shows track 3 as long as its audio and plays it to its last frame;
// nothing of the gap is read or counted as unreadable, and the play goes on to no data.
TEST_F(DriveFaults, AnEnhancedCdsLastAudioTrackIsAsLongAsItsAudio) {
    using korva::mm::kBytesPerFrame;
    constexpr uint32_t kData = kDiscFrames + korva::mm::kSessionGap;
    dir_.write("extra.bin", leBytes(samples_) + std::string(size_t(kData + kTrackFrames - kDiscFrames) * kBytesPerFrame, '\0'));
    dir_.write("extra.cue", "FILE \"extra.bin\" BINARY\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                            "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n  TRACK 04 MODE1/2352\n    INDEX 01 02:38:00\n");
    ASSERT_EQ(say("unreadable " + std::to_string(kDiscFrames) + " " + std::to_string(kData)), "ok");
    ASSERT_EQ(say("session " + std::to_string(kData)), "ok");
    startPlayer("extra.cue");
    ASSERT_TRUE(until([] { return state.discReady == 1 && state.numTracks == 4; })) << "the disc was never shown";
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(state.trackSecs[t], 2) << "track " << t;
    clickTrack(3);
    EXPECT_TRUE(until([&] { return heard(frames(2 * kTrackFrames, kDiscFrames)); })) << "track 3 was not heard whole";
    EXPECT_TRUE(until([] { return state.curTrack != 3 || state.playing == 0; })) << "the play never left track 3";
    harness_->advance(1000);
    EXPECT_TRUE(korva::msgbox::shown().empty()) << korva::msgbox::shown().front().text;
    std::string status = korvaCdStatus();
    EXPECT_EQ(status.find("unreadable"), std::string::npos) << status;
}

// A drive this user may not open: the player's message names the group whose members may,
// in one line, the service's log has it, and the player goes the way it goes with no device.
TEST_F(DriveFaults, ADriveTheUserMayNotOpenNamesTheGroupAndThePlayerHasNoDevice) {
    ASSERT_EQ(say("status denied"), "ok");
    struct stat st {};
    ASSERT_EQ(::stat(dir_.file("disc.cue").c_str(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    std::string line = "this user may not open the CD drive; add the user to the group \"" + std::string(g->gr_name) +
                       "\" (then log in again)";
    startPlayer();
    std::optional<korva::msgbox::Info> box = korva::msgbox::current();
    ASSERT_TRUE(box) << "no message box";
    size_t at = box->text.find(line);
    ASSERT_NE(at, std::string::npos) << box->text;
    size_t reasonStart = box->text.rfind('\n', at);
    EXPECT_NE(reasonStart, std::string::npos) << "the reason is not a line of its own: " << box->text;
    EXPECT_EQ(box->text.find('\n', at), std::string::npos) << "the reason runs over more than one line: " << box->text;
    ASSERT_TRUE(korva::msgbox::press(IDOK));
    ASSERT_TRUE(harness_->waitIdle());
    EXPECT_TRUE(until([&] { return text(state.hInfoLine) == "No Driver or No CD"; })) << text(state.hInfoLine);
    EXPECT_EQ(state.noDevice, 1);
    EXPECT_EQ(text(state.hMainWnd), "No Driver");
    EXPECT_NE(slurp(paths_.log).find(line), std::string::npos) << slurp(paths_.log);
}

// The shipped service, korva-cdd itself, with its own image reader.
class HeldImage : public DriveFaults {
protected:
    const char* service() const override { return KORVA_CDD; }
};

// A CUE/BIN image on a network mount gone stale: the service's read of the BIN blocks in the
// kernel (the mount's server holds it on the test's gate). The player's poll goes on
// answering with the play at its start, `korva-cd status` from another process is
// answered, and when the mount answers again the play goes on.
TEST_F(HeldImage, AnImageReadThatBlocksOnAStaleMountHoldsUpNeitherThePlayerNorAnotherClient) {
    std::string mountPoint = dir_.file("mnt");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    korva::faults::HeldMount mount;
    std::string why;
    if (!mount.mount(mountPoint, {{"disc.cue", slurp(dir_.file("disc.cue"))}, {"disc.bin", leBytes(samples_)}},
                     "disc.bin", why)) {
        int e = mount.error();
        // A machine without FUSE, or a test run without the right to mount, cannot make one.
        if (e == ENOENT || e == ENODEV || e == EPERM || e == EACCES) GTEST_SKIP() << why;
        FAIL() << why;
    }
    startPlayer(mountPoint + "/disc.cue");
    ASSERT_TRUE(discShown());
    mount.gate.shut();
    clickTrack(2);
    ASSERT_TRUE(mount.gate.awaitHeld());
    expectAnsweredAtTheStartOf(2);
    ASSERT_TRUE(mount.gate.awaitHeld()) << "the read was let through before the gate opened: the check proves nothing";
    mount.gate.open();
    expectPlayedOnFromTheStartOf(2);
    closePlayer();
}

}  // namespace
