// The player itself on a private session bus, on the demo disc with a title saved for it:
// playerctl and busctl drive it and read it, and its state record shows what happened.
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "app/state.h"
#include "desktop/mpris/mpris.h"
#include "desktop/mpris/tests/session_bus.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "resources/ids.h"

// The player's device plays in this process here, and SDL's audio start keeps a few small
// blocks until SDL_Quit, which a player never calls: not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace {

using korva::mpris::testing::Monitor;
using korva::mpris::testing::run;
using korva::mpris::testing::SessionBus;
using korva::testing::Harness;

// The demo disc's tracks are 32, 36, 28, 26 and 30 seconds long.
const char titles[] = "DEMO DISC#5\r\n";
const char details[] =
    "DEMO DISC#Morning#The Demo Band#32\r\n"
    "DEMO DISC#Dusk#The Demo Band#36\r\n"
    "DEMO DISC#Waltz#The Demo Band#28\r\n"
    "DEMO DISC#Run#The Demo Band#26\r\n"
    "DEMO DISC#Lullaby#The Demo Band#30\r\n";

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start (scripts/setup.sh installs it)";
        ASSERT_EQ(run("command -v playerctl busctl").status, 0) << "playerctl and busctl are needed";
        // No sound card here; the dummy output plays on its clock.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir.write("KORVA.TIT", titles);
        dir.write("KORVA.DET", details);
        korva::kernel::testing::setModulePath(dir.file("korva"));
        korva::kernel::testing::setRuntimeDir(dir.path());
        korva::mm::useBackend(korva::mm::inProcessBackend());
        ASSERT_EQ(korva::mm::selectDrive("demo").message, "");
        state.~PlayerState();
        new (&state) PlayerState();
        harness = std::make_unique<Harness>([] {
            static char commandLine[] = "";
            return WinMain(HINSTANCE(1), HINSTANCE(0), commandLine, SW_SHOWNORMAL);
        });
        harness->call([] { ASSERT_TRUE(korva::mpris::startBridge()); });
        // The first poll ticks find the disc and look it up.
        harness->advance(1500);
    }
    void TearDown() override {
        if (harness) {
            harness->call([] {
                korva::mpris::stopBridge();
                SendMessage(state.hMainWnd, WM_CLOSE, 0, 0);
            });
            harness->advance(1000);
        }
        harness.reset();
        korva::kernel::testing::setModulePath("");
    }

    // A playerctl command, then half a second of the player's time.
    void tell(const std::string& args) {
        korva::mpris::testing::Output out = run("playerctl -p korva " + args);
        EXPECT_EQ(out.status, 0) << args << ": " << out.text;
        harness->waitIdle();
        harness->advance(500);
    }
    std::string read(const std::string& args) { return run("playerctl -p korva " + args).text; }
    template <class T>
    T field(T PlayerState::*member) {
        T value{};
        harness->call([&] { value = state.*member; });
        return value;
    }

    SessionBus bus;
    korva::testing::TempDir dir;
    std::unique_ptr<Harness> harness;
};

TEST_F(Player, StatusAndMetadataOfTheDemoDiscWithItsSavedTitle) {
    EXPECT_EQ(read("status"), "Stopped");
    EXPECT_EQ(read("metadata xesam:album"), "DEMO DISC");
    tell("play");
    EXPECT_EQ(read("status"), "Playing");
    EXPECT_EQ(read("metadata --format '{{xesam:album}}|{{xesam:title}}|{{xesam:artist}}|{{mpris:length}}|"
                   "{{xesam:trackNumber}}'"),
              "DEMO DISC|Morning|The Demo Band|32000000|1");
    tell("next");
    EXPECT_EQ(read("metadata --format '{{xesam:title}}|{{mpris:length}}|{{xesam:trackNumber}}'"), "Dusk|36000000|2");
}

TEST_F(Player, TheClientsRequestsChangeThePlayerAsItsButtonsDo) {
    tell("play");
    EXPECT_EQ(field(&PlayerState::playing), 1);
    EXPECT_EQ(field(&PlayerState::curTrack), 1);
    tell("pause");
    EXPECT_EQ(field(&PlayerState::paused), 1);
    EXPECT_EQ(read("status"), "Paused");
    tell("play");
    EXPECT_EQ(field(&PlayerState::paused), 0);
    EXPECT_EQ(field(&PlayerState::playing), 1);
    tell("next");
    EXPECT_EQ(field(&PlayerState::curTrack), 2);
    // The player's own Next button goes on from there.
    harness->click(GetDlgItem(field(&PlayerState::hMainWnd), IDC_NEXT));
    harness->advance(500);
    EXPECT_EQ(field(&PlayerState::curTrack), 3);
    tell("previous");
    EXPECT_EQ(field(&PlayerState::curTrack), 2);

    // A seek plays the track from that second, as the position slider does.
    tell("position 20");
    double at = std::atof(read("position").c_str());
    EXPECT_GE(at, 20.0);
    EXPECT_LT(at, 21.5);
    tell("position 5-");
    at = std::atof(read("position").c_str());
    EXPECT_GE(at, 15.0);
    EXPECT_LT(at, 17.0);

    // The volume: both channels, as the locked sliders set them.
    tell("volume 0.5");
    EXPECT_EQ(field(&PlayerState::auxVolume), 0x80008000u);
    EXPECT_EQ(read("volume").substr(0, 4), "0.50");

    tell("stop");
    EXPECT_EQ(field(&PlayerState::playing), 0);
    EXPECT_EQ(read("status"), "Stopped");
}

TEST_F(Player, WhilePlayingOnNothingIsSignalled) {
    tell("play");
    Monitor monitor(dir.file("signals"));
    ASSERT_TRUE(monitor.ok());
    harness->advance(10000);
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");  // a round trip
    EXPECT_EQ(monitor.count("PropertiesChanged"), 0) << monitor.text();
    EXPECT_EQ(monitor.count("Seeked"), 0) << monitor.text();
    // A new track is one signal, at the poll's pace.
    tell("next");
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    EXPECT_EQ(monitor.count("PropertiesChanged"), 1) << monitor.text();
}

TEST_F(Player, ASeekInThePlayersOwnWindowIsToldToTheClients) {
    tell("play");
    harness->advance(3000);
    Monitor monitor(dir.file("signals"));
    ASSERT_TRUE(monitor.ok());
    // The position slider dragged to 20 s and let go, as a person does it.
    harness->call([] {
        SendMessage(state.hMainWnd, WM_HSCROLL, SB_THUMBTRACK, MAKELPARAM(20, state.hPosBar));
        SendMessage(state.hMainWnd, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(20, state.hPosBar));
    });
    harness->advance(1500);
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    EXPECT_EQ(monitor.count("Seeked"), 1) << monitor.text();
    double at = std::atof(read("position").c_str());
    EXPECT_GE(at, 20.0);
    EXPECT_LT(at, 22.0);
    // Playing on from there is no jump.
    harness->advance(5000);
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    EXPECT_EQ(monitor.count("Seeked"), 1) << monitor.text();
}

}  // namespace

// OpenUri: a file:// image becomes the disc while the demo disc plays, read by the player's
// own new-disc path (its track table, its texts); another scheme, or an image that does
// not open, is refused and the disc stays.
TEST_F(Player, OpenUriMakesAnImageTheDiscAndRefusesWhatItCannotOpen) {
    dir.write("two.bin", std::string(2352 * 75 * 70, '\0'));
    dir.write("two disc.cue", "TITLE \"HANDED DISC\"\nFILE two.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                              "TRACK 02 AUDIO\nINDEX 01 00:40:00\n");
    std::string root = "busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 ";
    std::string player = root + "org.mpris.MediaPlayer2.Player ";
    EXPECT_EQ(run("busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                  "org.mpris.MediaPlayer2 SupportedUriSchemes SupportedMimeTypes").text,
              "as 2 \"file\" \"cdda\"\n"
              "as 3 \"application/x-cue\" \"application/x-cdrdao-toc\" \"application/x-nrg\"");
    tell("play");
    ASSERT_EQ(field(&PlayerState::playing), 1);

    struct Refused {
        std::string uri, said;
    };
    dir.write("gone.cue", "FILE \"Gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    for (const Refused& r : {Refused{"http://example.test/a.cue", "file://"}, Refused{dir.file("two disc.cue"), "file://"},
                             Refused{"file://" + dir.file("gone.cue"), "Gone.wav"}}) {
        korva::mpris::testing::Output out = run(player + "OpenUri s '" + r.uri + "' 2>&1");
        EXPECT_NE(out.status, 0) << r.uri;
        EXPECT_NE(out.text.find(r.said), std::string::npos) << r.uri << ": " << out.text;
        harness->advance(1000);
        EXPECT_EQ(field(&PlayerState::numTracks), 5) << r.uri;
        EXPECT_EQ(field(&PlayerState::playing), 1) << r.uri;
    }

    korva::mpris::testing::Output out = run(player + "OpenUri s 'file://" + dir.file("two%20disc.cue") + "' 2>&1");
    EXPECT_EQ(out.status, 0) << out.text;
    harness->waitIdle();
    harness->advance(1000);
    EXPECT_EQ(field(&PlayerState::numTracks), 2);
    EXPECT_EQ(field(&PlayerState::curTrack), 0);
    EXPECT_EQ(field(&PlayerState::playing), 0);
    EXPECT_EQ(read("metadata xesam:album"), "HANDED DISC");
    EXPECT_EQ(read("status"), "Stopped");
    tell("play");
    EXPECT_EQ(read("metadata --format '{{xesam:trackNumber}}|{{mpris:length}}'"), "1|40000000");

    // The audio CD: the first drive, here (none) the demo disc.
    out = run(player + "OpenUri s cdda:// 2>&1");
    EXPECT_EQ(out.status, 0) << out.text;
    harness->waitIdle();
    harness->advance(1000);
    EXPECT_EQ(field(&PlayerState::numTracks), 5);
    EXPECT_EQ(read("metadata xesam:album"), "DEMO DISC");
}
