// The player on a disc the title database does not know and that carries no texts: the
// online services (a server of the test's own on 127.0.0.1) give its entry, off the
// message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/state.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/disc_id.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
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
        korva::kernel::testing::setModulePath(dir.file("korva"));
        korva::mm::sim::reset();
        korva::mm::selectDrive("sim");
        korva::mm::sim::insertDisc(frames);
        harness = std::make_unique<korva::testing::Harness>(runPlayer);
        harness->advance(1000);
    }
    void TearDown() override {
        if (harness) harness->call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
        harness.reset();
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

TEST_F(OnlineTitles, NeitherKnowsTheDiscAndItIsNotAskedForAgain) {
    start(3);
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(discTitle(), "CD: No Title");
    EXPECT_EQ(field(&PlayerState::discFound), 0);
    EXPECT_EQ(server.requests().size(), 2u);
    // Remembered for a day, beside KORVA.INI.
    EXPECT_EQ(dir.read("KORVA.MIS").rfind(ids.musicbrainz + " ", 0), 0u) << dir.read("KORVA.MIS");
    // Out and in again: nobody is asked.
    harness->call([] { korva::mm::sim::removeDisc(); });
    harness->advance(1500);
    harness->call([&] { korva::mm::sim::insertDisc(frames); });
    harness->advance(1500);
    ASSERT_TRUE(lookupOver());
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(discTitle(), "CD: No Title");
}

TEST_F(OnlineTitles, ASlowServerNeitherHoldsThePlayerNorTheLookupPastItsLimit) {
    ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150 + 4);
    server.write("mb-" + ids.musicbrainz + ".delay", "10");
    start(4);
    // Two seconds of the player's ticks while the request waits: the poll goes on, the
    // lookup is still under way.
    int16_t phase = field(&PlayerState::tickPhase);
    uint32_t serial = field(&PlayerState::onlineSerial);
    ASSERT_NE(serial, 0u);
    harness->advance(1500);
    EXPECT_NE(field(&PlayerState::tickPhase), phase);
    EXPECT_EQ(field(&PlayerState::onlineSerial), serial) << "the lookup ended before its request could";
    auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(lookupOver(15));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(9)) << "the request did not give up";
    EXPECT_EQ(discTitle(), "CD: No Title");
    // No answer is no miss: the disc will be asked for again another time.
    EXPECT_EQ(dir.read("KORVA.MIS").find(ids.musicbrainz), std::string::npos);
}

TEST_F(OnlineTitles, SwitchedOffNothingIsAsked) {
    start(5, "[Settings]\r\nOnlineLookup=0\r\n");
    harness->advance(3000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(field(&PlayerState::onlineSerial), 0u);
    UINT menuState = 0;
    harness->call([&] { menuState = GetMenuState(state.hSysMenu, IDM_ONLINE, MF_BYCOMMAND); });
    EXPECT_EQ(menuState & MF_CHECKED, 0u);
    // The system menu's item switches it on again, and the setting is saved so.
    harness->call([] { SendMessage(state.hMainWnd, WM_SYSCOMMAND, IDM_ONLINE, 0); });
    harness->call([&] { menuState = GetMenuState(state.hSysMenu, IDM_ONLINE, MF_BYCOMMAND); });
    EXPECT_NE(menuState & MF_CHECKED, 0u);
    harness->call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
    harness.reset();
    EXPECT_NE(dir.read("KORVA.INI").find("OnlineLookup=1"), std::string::npos) << dir.read("KORVA.INI");
}

}  // namespace
