// The player on a disc the title database does not know and that carries no texts: the
// online services (a server of the test's own on 127.0.0.1) give its entry, off the
// message loop.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/state.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/disc_id.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/online/testing_hooks.h"
#include "platform/online/tests/test_server.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "resources/ids.h"

namespace {

int runPlayer() {
    static char commandLine[] = "";
    return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
}

class OnlineTitles : public ::testing::Test {
protected:
    // Three tracks of 200 s; `extra` frames more on the last, so that each test has a disc
    // (and disc IDs) of its own.
    void SetUp() override { ASSERT_TRUE(server.ok()) << "the test server did not start"; }

    void start(uint32_t extra, const std::string& ini = "") {
        frames = {15000, 15000, 15000 + extra};
        ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + extra);
        ::setenv("KORVA_MUSICBRAINZ_URL", server.base().c_str(), 1);
        ::setenv("KORVA_GNUDB_URL", (server.base() + "/cddb.cgi").c_str(), 1);
        if (!ini.empty()) dir.write("KORVA.INI", ini);
        run();
    }
    // A run of the player with the disc of `frames` in the simulated drive, or on `image`.
    void run(const std::string& image = "") {
        korva::mm::sim::reset();
        if (image.empty()) {
            korva::mm::selectDrive("sim");
            korva::mm::sim::insertDisc(frames);
        } else {
            ASSERT_EQ(korva::mm::selectDrive(image).message, "");
        }
        korva::kernel::testing::setModulePath(dir.file("korva"));
        // A fresh process: the state record as the program starts it, the clock going on.
        state.~PlayerState();
        new (&state) PlayerState();
        korva::testing::Harness::Options options;
        options.clockStartMs = clockMs;
        harness = std::make_unique<korva::testing::Harness>(runPlayer, options);
        harness->advance(1000);
    }
    void close() {
        harness->call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
        clockMs = harness->now();
        harness.reset();
    }
    // The disc out and in again.
    void reinsert() {
        harness->call([] { korva::mm::sim::removeDisc(); });
        harness->advance(1500);
        harness->call([&] { korva::mm::sim::insertDisc(frames); });
        harness->advance(1500);
    }
    void TearDown() override {
        if (harness) close();
        korva::online::testing::pretendNetwork(nullptr);
        korva::kernel::testing::setModulePath("");
        ::unsetenv("KORVA_MUSICBRAINZ_URL");
        ::unsetenv("KORVA_GNUDB_URL");
    }
    template <class T>
    T field(T PlayerState::*member) {
        T value{};
        harness->call([&] { value = state.*member; });
        return value;
    }
    std::string discTitle() {
        std::string t;
        harness->call([&] { t = state.discTitle; });
        return t;
    }
    // The player's time goes on while the lookup runs on its own thread (in real time).
    bool lookupOver(int seconds = 15) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (field(&PlayerState::onlineSerial) == 0) return true;
            harness->advance(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void fixture(const std::string& name, const std::string& as) { server.fixture(name, as, ids.musicbrainz, ids.freedb); }

    korva::testing::TempDir dir;
    korva::testing::TempDir serverDir;
    korva::online::testing::TestServer server{serverDir.path()};
    std::unique_ptr<korva::testing::Harness> harness;
    std::vector<uint32_t> frames;
    korva::mm::DiscIds ids;
    uint64_t clockMs = 0;
};

TEST_F(OnlineTitles, MusicBrainzKnowsTheDisc) {
    // Written for this disc's ID before the disc goes in.
    ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + 1);
    fixture("musicbrainz-releases.json", "mb-" + ids.musicbrainz + ".json");
    start(1);
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(discTitle(), "CD: HARBOUR LIGHTS");
    EXPECT_EQ(field(&PlayerState::discFound), 1);
    EXPECT_EQ(dir.read("KORVA.TIT"), "HARBOUR LIGHTS#3\r\n");
    EXPECT_EQ(dir.read("KORVA.DET"),
              "HARBOUR LIGHTS#Caf\xE9 Noir#K\xE5re & The Tides#200\r\n"
              "HARBOUR LIGHTS#Ebb#Guest Band feat. Lukasz#200\r\n"
              "HARBOUR LIGHTS#Night Bus ?#K\xE5re & The Tides#200\r\n");
    EXPECT_EQ(server.requests().size(), 1u) << "gnudb is not asked once MusicBrainz knows the disc";
}

TEST_F(OnlineTitles, OnlyGnudbKnowsTheDisc) {
    ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + 2);
    fixture("gnudb-query-211.txt", "gnudb-" + ids.freedb + ".query");
    fixture("gnudb-read.txt", "gnudb-" + ids.freedb + ".read");
    start(2);
    ASSERT_TRUE(lookupOver());
    // The title cut to the editor's 46 characters.
    EXPECT_EQ(discTitle(), "CD: HARBOUR LIGHTS, A TITLE LONG ENOUGH TO GO ON O");
    EXPECT_EQ(dir.read("KORVA.DET").substr(0, 72), "HARBOUR LIGHTS, A TITLE LONG ENOUGH TO GO ON O#Caf\xE9 Noir#The Tides#200\r\n");
    EXPECT_EQ(server.requests().size(), 3u);  // MusicBrainz's 404, gnudb's query and read
}

TEST_F(OnlineTitles, NeitherKnowsTheDiscAndItIsNotAskedForADay) {
    start(3);
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(discTitle(), "CD: No Title");
    EXPECT_EQ(field(&PlayerState::discFound), 0);
    EXPECT_EQ(server.requests().size(), 2u);
    // Remembered for a day, beside KORVA.INI.
    EXPECT_EQ(dir.read("KORVA.MIS").rfind(ids.musicbrainz + " ", 0), 0u) << dir.read("KORVA.MIS");
    // Out and in again: nobody is asked.
    uint32_t begun = korva::online::testing::lookupsBegun();
    reinsert();
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(discTitle(), "CD: No Title");
    // Nor by the player's next run, which knows the miss only from KORVA.MIS.
    close();
    korva::online::testing::forgetThisRun();
    run();
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(discTitle(), "CD: No Title");
    EXPECT_EQ(korva::online::testing::lookupsBegun(), begun);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(OnlineTitles, AMissIsKeptForADayFromItsStoredTime) {
    start(6);
    ASSERT_TRUE(lookupOver());
    ASSERT_EQ(server.requests().size(), 2u);
    // KORVA.MIS as a run of the player some time ago left it, and the disc in again in a
    // new run: asked again once the day is over, and when the miss lies in the future (a
    // clock that was set back).
    struct Case {
        long long age;  // seconds
        bool asked;
    };
    const Case cases[] = {{0, false}, {23 * 3600, false}, {24 * 3600 - 60, false}, {24 * 3600 + 60, true},
                          {3 * 24 * 3600, true}, {-3600, true}};
    for (const Case& c : cases) {
        long long when = static_cast<long long>(std::time(nullptr)) - c.age;
        dir.write("KORVA.MIS", ids.musicbrainz + " " + std::to_string(when) + "\n");
        korva::online::testing::forgetThisRun();
        size_t before = server.requests().size();
        reinsert();
        ASSERT_TRUE(lookupOver());
        EXPECT_EQ(server.requests().size() - before, c.asked ? 2u : 0u) << "a miss " << c.age << " s old";
        std::string kept = dir.read("KORVA.MIS");
        if (c.asked) {
            // Missed again, at the time of this lookup.
            long long now = std::stoll(kept.substr(ids.musicbrainz.size() + 1));
            EXPECT_LE(static_cast<long long>(std::time(nullptr)) - now, 60) << kept;
        } else {
            EXPECT_EQ(kept, ids.musicbrainz + " " + std::to_string(when) + "\n");
        }
    }
}

TEST_F(OnlineTitles, ADamagedMissFileIsNoMissAndTheTitleFilesAreKept) {
    const std::string tit = "OTHER DISC#1\r\n", det = "OTHER DISC#Only#Someone#100\r\n";
    dir.write("KORVA.TIT", tit);
    dir.write("KORVA.DET", det);
    ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + 7);
    std::string older = "A" + std::string(27, 'b');  // another disc's miss, still of the day
    long long now = static_cast<long long>(std::time(nullptr));
    // Bytes of another file, the disc's ID without a time, with a damaged one, with more
    // behind it, cut short, and a line of megabytes without an end.
    dir.write("KORVA.MIS", std::string("\x00\x01\xFF\xFE junk\n", 10) + ids.musicbrainz + "\n" + ids.musicbrainz +
                               " 12x\n" + ids.musicbrainz + " " + std::to_string(now) + " and more\n" +
                               ids.musicbrainz.substr(0, 20) + " " + std::to_string(now) + "\n" + older + " " +
                               std::to_string(now - 60) + "\n" + std::string(3 << 20, 'x'));
    start(7);
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(server.requests().size(), 2u) << "a damaged line is no miss";
    // Written again of its good line and the new miss.
    std::string kept = dir.read("KORVA.MIS");
    size_t second = kept.find('\n') + 1;
    EXPECT_EQ(kept.substr(0, second), older + " " + std::to_string(now - 60) + "\n") << kept;
    EXPECT_EQ(kept.find(ids.musicbrainz + " ", second), second) << kept;
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 2) << kept;

    // A miss file that is a directory: asked, nothing remembered, nothing left behind.
    std::filesystem::remove(dir.file("KORVA.MIS"));
    std::filesystem::create_directory(dir.file("KORVA.MIS"));
    korva::online::testing::forgetThisRun();
    reinsert();
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("KORVA.MIS")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("KORVA.MIS.new")));
    EXPECT_EQ(discTitle(), "CD: No Title");
    EXPECT_EQ(dir.read("KORVA.TIT"), tit);
    EXPECT_EQ(dir.read("KORVA.DET"), det);
}

TEST_F(OnlineTitles, ASlowServerNeitherHoldsThePlayerNorTheLookupPastItsLimit) {
    ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + 4);
    // MusicBrainz holds its answer until the test lets it go.
    std::string gate = serverDir.file("mb-" + ids.musicbrainz + ".gate");
    server.write("mb-" + ids.musicbrainz + ".gate", "");
    start(4);
    ASSERT_TRUE(server.awaitRequests(1));
    uint32_t serial = field(&PlayerState::onlineSerial);
    ASSERT_NE(serial, 0u);
    // While the request waits the player plays on: each second of its ticks moves the
    // time it shows.
    harness->call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDC_PLAY, 0); });
    std::vector<std::string> captions;
    for (int second = 0; second < 4; ++second) {
        harness->advance(1000);
        captions.push_back(harness->windowText(field(&PlayerState::hMainWnd)));
    }
    for (size_t i = 1; i < captions.size(); ++i) {
        EXPECT_EQ(captions[i].rfind("Track 1  ", 0), 0u) << captions[i];
        EXPECT_NE(captions[i], captions[i - 1]) << "the poll stopped while the lookup waited";
    }
    ASSERT_TRUE(std::filesystem::exists(gate));
    EXPECT_EQ(field(&PlayerState::onlineSerial), serial) << "the lookup ended before its request could";
    // The request gives up by itself, the server still holding its answer; gnudb is asked.
    ASSERT_TRUE(lookupOver(60));
    EXPECT_TRUE(std::filesystem::exists(gate));
    char reason[256] = "";
    EXPECT_EQ(cdGetOnlineText(serial, 0, CDTEXT_REASON, reason, sizeof reason), 0u);
    EXPECT_STREQ(reason, "no answer: MusicBrainz: no answer within 5 s");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(discTitle(), "CD: No Title");
    // No answer is no miss: the disc will be asked for again another time.
    EXPECT_EQ(dir.read("KORVA.MIS").find(ids.musicbrainz), std::string::npos);
    std::filesystem::remove(gate);
}

TEST_F(OnlineTitles, SwitchedOffNothingIsAsked) {
    uint32_t begun = korva::online::testing::lookupsBegun();
    start(5, "[Settings]\r\nOnlineLookup=0\r\n");
    harness->advance(3000);
    reinsert();
    // Counted as a lookup sets out, before its request: none set out, none can come.
    EXPECT_EQ(korva::online::testing::lookupsBegun(), begun);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(discTitle(), "CD: No Title");
    UINT menuState = 0;
    harness->call([&] { menuState = GetMenuState(state.hSysMenu, IDM_ONLINE, MF_BYCOMMAND); });
    EXPECT_EQ(menuState & MF_CHECKED, 0u);
    // The system menu's item switches it on again, and the setting is saved so.
    harness->call([] { SendMessage(state.hMainWnd, WM_SYSCOMMAND, IDM_ONLINE, 0); });
    harness->call([&] { menuState = GetMenuState(state.hSysMenu, IDM_ONLINE, MF_BYCOMMAND); });
    EXPECT_NE(menuState & MF_CHECKED, 0u);
    close();
    EXPECT_NE(dir.read("KORVA.INI").find("OnlineLookup=1"), std::string::npos) << dir.read("KORVA.INI");
}

TEST_F(OnlineTitles, WithoutANetworkNothingIsAskedAndTheDiscsOwnTextsAreStillUsed) {
    using korva::online::NetworkAddress;
    using korva::online::NetworkView;
    NetworkAddress loopback{"lo", true, true, AF_INET, {127, 0, 0, 1}, {255}};
    NetworkAddress cable{"eth0", false, false, 0, {}, {}};
    // The usual state without a network: loopback up, the cable out, no route; and
    // everything down.
    NetworkView unplugged{{loopback, cable}, {}};
    NetworkView nothingUp{{NetworkAddress{"lo", false, true, AF_INET, {127, 0, 0, 1}, {255}}, cable}, {}};
    korva::online::testing::pretendNetwork(&unplugged);
    ::setenv("KORVA_MUSICBRAINZ_URL", "http://musicbrainz.invalid", 1);
    ::setenv("KORVA_GNUDB_URL", "http://gnudb.invalid/~cddb/cddb.cgi", 1);
    uint32_t begun = korva::online::testing::lookupsBegun();
    frames = {15000, 15000, 15008};
    run();
    // Over within the tick that read the disc: no thread, no request, no wait.
    EXPECT_EQ(field(&PlayerState::onlineSerial), 0u);
    EXPECT_EQ(korva::online::testing::lookupsBegun(), begun);
    EXPECT_EQ(discTitle(), "CD: No Title");

    // Nothing up at all, the services the test's own server: it hears nothing.
    korva::online::testing::pretendNetwork(&nothingUp);
    ::setenv("KORVA_MUSICBRAINZ_URL", server.base().c_str(), 1);
    ::setenv("KORVA_GNUDB_URL", (server.base() + "/cddb.cgi").c_str(), 1);
    reinsert();
    EXPECT_EQ(field(&PlayerState::onlineSerial), 0u);
    EXPECT_EQ(korva::online::testing::lookupsBegun(), begun);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("KORVA.MIS"))) << "no network is no miss";

    // The network back: the disc is asked for, its one lookup of the run not spent.
    korva::online::testing::pretendNetwork(nullptr);
    reinsert();
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(server.requests().size(), 2u);
    close();

    // An image whose sheet carries its titles, without a network: they are its entry.
    korva::online::testing::pretendNetwork(&nothingUp);
    std::ofstream(dir.file("own.bin"), std::ios::binary) << std::string(3 * 75 * 2352, '\0');
    dir.write("own.cue",
              "PERFORMER \"K\xC3\xA5re\"\nTITLE \"Harbour Songs\"\nFILE \"own.bin\" BINARY\n"
              "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:01:00\n"
              "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:02:00\n");
    run(dir.file("own.cue"));
    EXPECT_EQ(discTitle(), "CD: HARBOUR SONGS");
    EXPECT_EQ(dir.read("KORVA.TIT").find("HARBOUR SONGS#3\r\n"), 0u) << dir.read("KORVA.TIT");
    EXPECT_NE(dir.read("KORVA.DET").find("HARBOUR SONGS#One#K\xE5re#1\r\n"), std::string::npos);
    EXPECT_EQ(korva::online::testing::lookupsBegun(), begun + 1);
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
