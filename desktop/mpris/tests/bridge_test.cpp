// The bridge against a stand-in main window on a private session bus, driven by real
// clients (playerctl, busctl): which messages the window gets for each request, and what
// the clients read from the state record.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state.h"
#include "desktop/mpris/mpris.h"
#include "desktop/mpris/tests/session_bus.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "resources/ids.h"

namespace {

using korva::mpris::testing::Monitor;
using korva::mpris::testing::run;
using korva::mpris::testing::SessionBus;
using korva::testing::Harness;
using korva::testing::messageLoop;

// What the stand-in window was sent: "command ID" or "scroll BAR CODE POSITION".
std::vector<std::string> received;

LRESULT standInProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        received.push_back("command " + std::to_string(wParam));
        return 0;
    }
    if (msg == WM_HSCROLL) {
        // scroll() packs the position in the low word of lParam and the bar's handle in the high
        // word. A handle that is none of the three bars is noted as "?", so a scroll for a wrong
        // bar fails the comparison instead of passing unseen.
        HWND bar = HWND(HIWORD(lParam));
        const char* name = bar == state.hPosBar ? "pos" : bar == state.hVolLeftBar ? "left" : bar == state.hVolRightBar ? "right" : "?";
        received.push_back(std::string("scroll ") + name + " " + std::to_string(wParam) + " " + std::to_string(LOWORD(lParam)));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A disc of five tracks, track 2 playing, as the player's state would hold it.
void fillState() {
    // Destroyed and rebuilt in place, so no field survives from the test before and the record
    // keeps its address. This wipes the window handles too, so it has to run before makeWindows().
    state.~PlayerState();
    new (&state) PlayerState();
    state.discReady = 1;
    state.numTracks = 5;
    // trackSecs is indexed by track number, with entry 0 unused, while trackInfo starts at 0 for
    // track 1. Track 2 is therefore secs[2], 61 s, and trackInfo[1].
    const uint16_t secs[] = {0, 200, 61, 90, 120, 30};
    std::memcpy(state.trackSecs, secs, sizeof secs);
    state.curTrack = 2;
    state.playing = 1;
    std::strcpy(state.discTitle, "CD: EVENING SONGS");
    std::strcpy(state.trackInfo[1].trackText, "Track: Second Song");
    std::strcpy(state.trackInfo[1].artistText, "Artist: The Band");
    // Code page 1252, as the player keeps its texts.
    std::strcpy(state.trackInfo[2].trackText, "Track: Caf\xe9 \x80 \x81");
    state.auxAvailable = 1;
    // Left channel in the low word, right in the high word, both 0x8000. With lrLock set, a volume
    // request moves the left bar alone.
    state.auxVolume = 0x80008000;
    state.lrLock = 1;
}

// The main window comes first, as the bars are its children. It is created enabled, which usable()
// asks for before anything is sent.
void makeWindows() {
    WNDCLASS wc{};
    wc.lpfnWndProc = standInProc;
    wc.lpszClassName = "StandIn";
    RegisterClass(&wc);
    state.hMainWnd = CreateWindow("StandIn", "KORVA", WS_OVERLAPPED, 0, 0, 300, 100, 0, 0, HINSTANCE(1), nullptr);
    state.hPosBar = CreateWindow("StandIn", "", WS_CHILD, 0, 0, 10, 10, state.hMainWnd, 0, HINSTANCE(1), nullptr);
    state.hVolLeftBar = CreateWindow("StandIn", "", WS_CHILD, 0, 20, 10, 10, state.hMainWnd, 0, HINSTANCE(1), nullptr);
    state.hVolRightBar = CreateWindow("StandIn", "", WS_CHILD, 0, 40, 10, 10, state.hMainWnd, 0, HINSTANCE(1), nullptr);
    ShowWindow(state.hMainWnd, SW_SHOWNORMAL);
}

class Bridge : public ::testing::Test {
protected:
    explicit Bridge(SessionBus::Users users = SessionBus::Users::one) : bus(users) {}

    void SetUp() override {
        ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start (scripts/setup.sh installs it)";
        ASSERT_EQ(run("command -v playerctl busctl").status, 0) << "playerctl and busctl are needed";
        fillState();
        received.clear();
        // The windows are made before the bridge starts, so it finds a main window from its first
        // look at the state. A failed ASSERT leaves only the lambda, not SetUp(); the check of the
        // bus name that follows stops the test in that case, as the name is then empty.
        harness = std::make_unique<Harness>(messageLoop([] {
            makeWindows();
            ASSERT_TRUE(korva::mpris::startBridge());
        }));
        ASSERT_EQ(korva::mpris::busName(), "org.mpris.MediaPlayer2.korva");
    }
    void TearDown() override {
        // TearDown() runs even when SetUp() gave up early, hence the test for a null harness. The
        // bridge leaves the bus while the loop still runs, and the loop ends after that.
        if (harness) harness->call([] { korva::mpris::stopBridge(); });
        harness.reset();
    }

    // A playerctl command; the stand-in's messages it caused, after the loop settles.
    // playerctl itself refuses what the player says it cannot do (its Can* properties).
    std::vector<std::string> ask(const std::string& args, bool refused = false) {
        // Drops what earlier requests caused, so the result belongs to this command alone.
        harness->call([] { received.clear(); });
        Output out = run("playerctl -p korva " + args);
        EXPECT_EQ(out.status, refused ? 1 : 0) << args << ": " << out.text;
        // The client may return before the window has handled what the request led to; reading
        // earlier could miss messages.
        harness->waitIdle();
        std::vector<std::string> got;
        harness->call([&] { got = received; });
        return got;
    }
    using Output = korva::mpris::testing::Output;

    // Sets both flags in one call, so the loop does not see a mixture of old and new. readPlayer()
    // looks at `paused` first: (0, 1) is paused, (1, 0) playing and (0, 0) stopped.
    void setStatus(int playing, int paused) {
        harness->call([&] {
            state.playing = uint16_t(playing);
            state.paused = uint16_t(paused);
        });
    }

    // Declared before the harness and so destroyed after it: the bus outlives the loop that uses
    // it.
    SessionBus bus;
    std::unique_ptr<Harness> harness;
};

// Must give the same text as standInProc() records for WM_COMMAND.
std::string command(int id) { return "command " + std::to_string(id); }

// The player on a session bus that every user may reach.
class SharedBridge : public Bridge {
protected:
    SharedBridge() : Bridge(SessionBus::Users::all) {}
};

// Another user's requests and property writes are refused by the bridge itself, with an
// access-denied error, and reach the window not at all; the owner's still work.
TEST_F(SharedBridge, AnotherUsersRequestsAreRefusedAndTheOwnersWork) {
    if (::geteuid() != 0) GTEST_SKIP() << "calling as another user needs root (setpriv)";
    const std::string busctl = "busctl --address=" + bus.address() + " ";
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    const std::string root = " org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2 ";
    const std::string player = " org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player ";
    // Raise leaves nothing in `received`, so the window is made an icon first: still being one
    // afterwards shows that no Raise got through.
    harness->call([] { ShowWindow(state.hMainWnd, SW_MINIMIZE); });
    harness->call([] { received.clear(); });
    // The property values differ from what fillState() sets (volume about 0.5, both lamps off), so
    // a write that got through would move a slider or click a lamp.
    const std::string requests[] = {
        "call" + player + "Next",  "call" + player + "Previous", "call" + player + "Play",
        "call" + player + "Pause", "call" + player + "PlayPause", "call" + player + "Stop",
        "call" + player + "Seek x 5000000", "call" + player + "SetPosition ox /org/mpris/MediaPlayer2/korva/track/2 0",
        "call" + player + "OpenUri s file:///x.cue", "call" + root + "Raise", "call" + root + "Quit",
        "set-property" + player + "Volume d 0.1", "set-property" + player + "LoopStatus s Playlist",
        "set-property" + player + "Shuffle b true",
    };
    // The empty message list would not be enough for each request: Play on a playing disc sends
    // nothing even when it is accepted. The error text is what shows the refusal there.
    for (const std::string& request : requests) {
        Output out = run(asNobody + busctl + request);
        EXPECT_NE(out.status, 0) << request;
        // (busctl says any access-denied error in these words.)
        EXPECT_NE(out.text.find("Access denied"), std::string::npos) << request << ": " << out.text;
    }
    harness->waitIdle();
    harness->call([] {
        EXPECT_EQ(received, std::vector<std::string>{});
        EXPECT_TRUE(IsIconic(state.hMainWnd));  // not raised
    });

    // `received` was just found empty, so the list compared below holds the owner's messages
    // alone. Shuffle clicks the lamp because random is off; Raise shows only in IsIconic.
    Output out = run(busctl + "call" + player + "Next");
    EXPECT_EQ(out.status, 0) << out.text;
    out = run(busctl + "set-property" + player + "Shuffle b true");
    EXPECT_EQ(out.status, 0) << out.text;
    out = run(busctl + "call" + root + "Raise");
    EXPECT_EQ(out.status, 0) << out.text;
    harness->waitIdle();
    harness->call([] {
        EXPECT_EQ(received, (std::vector<std::string>{command(IDC_NEXT), command(IDC_RANDOM)}));
        EXPECT_FALSE(IsIconic(state.hMainWnd));
    });
}

// "play" and "pause" ask for a state and send nothing when the disc is already in it. The pause
// key serves both to pause and to resume, so "play" from paused clicks IDC_PAUSE, and IDC_PLAY is
// clicked only from stopped.
TEST_F(Bridge, TransportRequestsAreTheClicksOfTheKeysForThePlayersState) {
    struct Case {
        int playing, paused;
        const char* request;
        std::vector<std::string> sent;
    } cases[] = {
        {1, 0, "play", {}},
        {0, 1, "play", {command(IDC_PAUSE)}},
        {0, 0, "play", {command(IDC_PLAY)}},
        {1, 0, "pause", {command(IDC_PAUSE)}},
        {0, 0, "pause", {}},
        {1, 0, "play-pause", {command(IDC_PAUSE)}},
        {0, 1, "play-pause", {command(IDC_PAUSE)}},
        {0, 0, "play-pause", {command(IDC_PLAY)}},
        {1, 0, "stop", {command(IDC_STOP)}},
        {1, 0, "next", {command(IDC_NEXT)}},
        {1, 0, "previous", {command(IDC_PREV)}},
    };
    for (const Case& c : cases) {
        setStatus(c.playing, c.paused);
        EXPECT_EQ(ask(c.request), c.sent) << c.request << " playing " << c.playing << " paused " << c.paused;
    }
}

TEST_F(Bridge, StatusAndMetadataComeFromTheStateRecord) {
    EXPECT_EQ(run("playerctl -p korva status").text, "Playing");
    // The length is in microseconds: 61 s gives 61000000. The labels "CD: ", "Track: " and
    // "Artist: " are gone, as readPlayer() cuts them off.
    EXPECT_EQ(run("playerctl -p korva metadata --format "
                  "'{{xesam:album}}|{{xesam:title}}|{{xesam:artist}}|{{mpris:length}}|{{xesam:trackNumber}}'")
                  .text,
              "EVENING SONGS|Second Song|The Band|61000000|2");
    EXPECT_EQ(run("playerctl -p korva metadata mpris:trackid").text, "'/org/mpris/MediaPlayer2/korva/track/2'");
    // The bus carries UTF-8.
    harness->call([] { state.curTrack = 3; });
    // Byte E9 becomes C3 A9 and byte 80, the euro sign, E2 82 AC. Byte 81 has no character in code
    // page 1252 and comes out as U+FFFD, EF BF BD.
    EXPECT_EQ(run("playerctl -p korva metadata xesam:title").text, "Caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd");
    harness->call([] { state.curTrack = 2; });
    setStatus(0, 1);
    EXPECT_EQ(run("playerctl -p korva status").text, "Paused");
    setStatus(0, 0);
    EXPECT_EQ(run("playerctl -p korva status").text, "Stopped");
    // The louder channel, 0x8000 of 65535.
    EXPECT_EQ(run("playerctl -p korva volume").text.substr(0, 4), "0.50");

    // Without a disc there is no track and nothing to play.
    harness->call([] { state.discReady = 0; });
    // Read with busctl to see the raw property with its D-Bus type: the track id has to stay an
    // object path ("o") even when there is no track.
    std::string none = run("busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                           "org.mpris.MediaPlayer2.Player Metadata").text;
    EXPECT_NE(none.find("\"mpris:trackid\" o \"/org/mpris/MediaPlayer2/TrackList/NoTrack\""), std::string::npos) << none;
    // The text entries are left out altogether, not sent empty.
    EXPECT_EQ(none.find("xesam:"), std::string::npos) << none;
    // CanControl stays true without a disc; the others follow what can be done now.
    EXPECT_EQ(run("busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                  "org.mpris.MediaPlayer2.Player CanPlay CanGoNext CanSeek CanControl")
                  .text,
              "b false\nb false\nb false\nb true");
}

// In the recorded scrolls, code 5 is SB_THUMBTRACK and 4 is SB_THUMBPOSITION. Each drag is that
// pair in that order, the move and then the release, both with the same position.
TEST_F(Bridge, PositionAndVolumeMoveTheSlidersAsADrag) {
    // Track 2 is 61 s: the position slider ends at 59.
    EXPECT_EQ(ask("position 10"), (std::vector<std::string>{"scroll pos 5 10", "scroll pos 4 10"}));
    // A seek counts from the elapsed time. The drag to 10 was only recorded, so that time is still
    // 0 and 5 s forward is second 5, not 15.
    EXPECT_EQ(ask("position 5+"), (std::vector<std::string>{"scroll pos 5 5", "scroll pos 4 5"}));
    // 60 lies within the 61 s track and is accepted, then dragPositionSlider() clamps it to 61 - 2
    // = 59.
    EXPECT_EQ(ask("position 60"), (std::vector<std::string>{"scroll pos 5 59", "scroll pos 4 59"}));
    // Past the track's end: a position for it is refused, a seek goes on to the next track.
    EXPECT_EQ(ask("position 62"), std::vector<std::string>{});
    // 0 + 100 s is past the end at 61 s, so the next key is clicked and the slider is left alone.
    EXPECT_EQ(ask("position 100+"), std::vector<std::string>{command(IDC_NEXT)});
    // Not playing: the slider does nothing.
    setStatus(0, 1);
    EXPECT_EQ(ask("position 10", true), std::vector<std::string>{});
    // busctl does not look at the Can* properties first, so this reaches the bridge itself: the
    // call succeeds and sends nothing. The ask() above has already emptied `received`.
    EXPECT_EQ(run("busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                  "org.mpris.MediaPlayer2.Player Seek x 1000000").status,
              0);
    harness->waitIdle();
    harness->call([&] { EXPECT_EQ(received, std::vector<std::string>{}); });
    setStatus(1, 0);

    // 0.5 * 32767 is 16383.5, which lround takes away from zero to 16384. A volume of 2 is clamped
    // to 1, the slider's end at 32767.
    EXPECT_EQ(ask("volume 0.5"), (std::vector<std::string>{"scroll left 5 16384", "scroll left 4 16384"}));
    EXPECT_EQ(ask("volume 2"), (std::vector<std::string>{"scroll left 5 32767", "scroll left 4 32767"}));
    // Unlocked, both sliders are moved so that both channels take the volume.
    harness->call([] { state.lrLock = 0; });
    EXPECT_EQ(ask("volume 0"), (std::vector<std::string>{"scroll left 5 0", "scroll left 4 0", "scroll right 5 0",
                                                         "scroll right 4 0"}));
}

TEST_F(Bridge, LoopAndShuffleAreTheContinuousAndRandomLamps) {
    // Each lamp alone, both and neither: a lamp is read for its own property only, clicked
    // to change, and left alone when asked for what it shows.
    struct Case {
        int continuous, random;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The messages expected for a lamp: one click when it has to change, otherwise none.
    auto clicks = [](bool click, int id) { return click ? std::vector<std::string>{command(id)} : std::vector<std::string>{}; };
    for (const Case& c : cases) {
        harness->call([&] {
            state.continuousPlay = uint16_t(c.continuous);
            state.randomPlay = uint16_t(c.random);
        });
        std::string lamps = "continuous " + std::to_string(c.continuous) + " random " + std::to_string(c.random);
        EXPECT_EQ(run("playerctl -p korva loop").text, c.continuous ? "Playlist" : "None") << lamps;
        EXPECT_EQ(run("playerctl -p korva shuffle").text, c.random ? "On" : "Off") << lamps;
        EXPECT_EQ(ask("loop Playlist"), clicks(!c.continuous, IDC_REPEAT)) << lamps;
        EXPECT_EQ(ask("loop None"), clicks(c.continuous, IDC_REPEAT)) << lamps;
        EXPECT_EQ(ask("shuffle On"), clicks(!c.random, IDC_RANDOM)) << lamps;
        EXPECT_EQ(ask("shuffle Off"), clicks(c.random, IDC_RANDOM)) << lamps;
    }
    // No repeat of one track.
    EXPECT_EQ(ask("loop Track", true), std::vector<std::string>{});
}

TEST_F(Bridge, ABusyWindowTakesNoRequests) {
    // The disc stays ready and playing, so the disabled window alone is the reason for the
    // refusals below. A dialog of the player leaves the main window in this state.
    harness->call([] { EnableWindow(state.hMainWnd, FALSE); });
    EXPECT_EQ(ask("next", true), std::vector<std::string>{});
    // Asked past playerctl's check, the bridge still sends nothing.
    EXPECT_EQ(run("busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                  "org.mpris.MediaPlayer2.Player Next").status,
              0);
    harness->waitIdle();
    harness->call([&] { EXPECT_EQ(received, std::vector<std::string>{}); });
    // What the bridge reports agrees with what it does: CanGoNext is false although there is a
    // disc with tracks to go to.
    EXPECT_EQ(run("busctl --user get-property org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 "
                  "org.mpris.MediaPlayer2.Player CanGoNext")
                  .text,
              "b false");
}

TEST_F(Bridge, RaiseRestoresTheWindowFromItsIcon) {
    harness->call([] { ShowWindow(state.hMainWnd, SW_MINIMIZE); });
    bool iconic = false;
    // Copied out of the loop and asserted here, because an ASSERT inside the lambda would end the
    // lambda and not the test. Without this check the last line could pass on a window that was
    // never an icon.
    harness->call([&] { iconic = IsIconic(state.hMainWnd); });
    ASSERT_TRUE(iconic);
    EXPECT_EQ(run("busctl --user call org.mpris.MediaPlayer2.korva /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2 Raise")
                  .status,
              0);
    harness->waitIdle();
    harness->call([&] { iconic = IsIconic(state.hMainWnd); });
    EXPECT_FALSE(iconic);
}

TEST_F(Bridge, ChangesAreSignalledAtIdlePointsAndNothingWhileNothingChanges) {
    korva::testing::TempDir dir;
    // Declared after `dir`, so the monitor is gone before its directory is.
    Monitor monitor(dir.file("signals"));
    ASSERT_TRUE(monitor.ok());
    // The first idle point after the start has signalled the state already; time passing
    // with nothing changed says nothing.
    harness->advance(5000);
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");  // a round trip
    EXPECT_EQ(monitor.count("PropertiesChanged"), 0) << monitor.text();

    // Writing to the record wakes nothing. The posted WM_USER, which the window ignores, makes the
    // loop run and go idle again, and at that point the bridge compares the state.
    harness->call([] {
        state.curTrack = 3;
        PostMessage(state.hMainWnd, WM_USER, 0, 0);
    });
    // 600 ms is past the 500 ms limit, so the next message gives an idle point at which a signal
    // would be allowed. Nothing is new by then, and one change has to stay one signal.
    harness->advance(600);
    harness->call([] { PostMessage(state.hMainWnd, WM_USER, 0, 0); });
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    EXPECT_EQ(monitor.count("PropertiesChanged"), 1) << monitor.text();
    EXPECT_NE(monitor.text().find("Metadata"), std::string::npos);

    // Two changes within 500 ms: the second waits for an idle point after that time.
    harness->call([] { state.paused = 1; state.playing = 0; PostMessage(state.hMainWnd, WM_USER, 0, 0); });
    // The pause is signalled at once, as the last signal is more than 500 ms back. The stop comes
    // only 100 ms later and has to wait.
    harness->advance(100);
    harness->call([] { state.paused = 0; state.playing = 0; PostMessage(state.hMainWnd, WM_USER, 0, 0); });
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    // Counted before time moves on: the track change and the pause make 2, with the stop still
    // held back.
    int soon = monitor.count("PropertiesChanged");
    harness->advance(600);
    // The time running out is not an idle point in itself; this message provides one, and the stop
    // goes out as the third signal.
    harness->call([] { PostMessage(state.hMainWnd, WM_USER, 0, 0); });
    run("busctl --user call org.freedesktop.DBus / org.freedesktop.DBus GetId");
    EXPECT_EQ(soon, 2);
    EXPECT_EQ(monitor.count("PropertiesChanged"), 3) << monitor.text();
}

// Uses no fixture, since Bridge insists on a working bus.
TEST(BridgeWithoutBus, SaysSoInOneLineAndTheLoopRunsOn) {
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied, because setenv may invalidate the text getenv pointed to. After this `previous` only
    // tells whether the variable was set at all.
    std::string saved = previous ? previous : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korva-test-bus", 1);
    // Starts as true, so the false expected below can only come from startBridge().
    bool started = true;
    ::testing::internal::CaptureStderr();
    {
        // The inner block ends the loop before the captured output and `started` are read.
        Harness h(messageLoop([&] { started = korva::mpris::startBridge(); }));
        h.advance(1000);
        EXPECT_TRUE(h.running());
    }
    std::string said = ::testing::internal::GetCapturedStderr();
    // Put back as it was for the tests that follow: an unset variable is removed again, not left
    // empty.
    if (previous) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(started);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no desktop media controls"), std::string::npos) << said;
}

}  // namespace
