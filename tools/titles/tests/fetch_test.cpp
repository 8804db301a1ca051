// korva-titles fetch as a person uses it: the real tool and service on images, the online
// services a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mmsystem/disc_id.h"
#include "platform/online/tests/test_server.h"
#include "platform/testing/service_runtime.h"
#include "platform/testing/temp_dir.h"

namespace {

struct ToolRun {
    int rc = -1;
    std::string out, err;
};

class Fetch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << "the test server did not start";
        ::setenv("KORVA_MUSICBRAINZ_URL", server.base().c_str(), 1);
        ::setenv("KORVA_GNUDB_URL", (server.base() + "/cddb.cgi").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KORVA_MUSICBRAINZ_URL");
        ::unsetenv("KORVA_GNUDB_URL");
    }
    // A BIN of three audio tracks of `frames` sectors each, and its sheet with `texts` first.
    std::string image(const std::string& name, uint32_t frames, const std::string& texts) {
        std::ofstream bin(dir.file(name + ".bin"), std::ios::binary);
        std::string sector(2352, '\0');
        for (uint32_t i = 0; i < 3 * frames; ++i) bin.write(sector.data(), sector.size());
        std::ostringstream cue;
        cue << texts << "FILE \"" << name << ".bin\" BINARY\n";
        for (uint32_t t = 0; t < 3; ++t) {
            uint32_t at = t * frames;
            char index[16];
            std::snprintf(index, sizeof index, "%02u:%02u:%02u", at / 75 / 60, at / 75 % 60, at % 75);
            cue << " TRACK 0" << t + 1 << " AUDIO\n  INDEX 01 " << index << "\n";
        }
        dir.write(name + ".cue", cue.str());
        return dir.file(name + ".cue");
    }
    ToolRun fetch(const std::string& cue) {
        std::string out = dir.file("out"), err = dir.file("err");
        std::string cmd = std::string(KORVA_TITLES_TOOL) + " --dir " + db.path() + " fetch --drive " + cue + " >" + out +
                          " 2>" + err;
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("out"), dir.read("err")};
    }

    korva::testing::ServiceRuntime runtime;
    korva::testing::TempDir dir, db, serverDir;
    korva::online::testing::TestServer server{serverDir.path()};
};

TEST_F(Fetch, StoresTheDiscsOwnTextsThenTheServicesAndSaysFromWhere) {
    ToolRun r = fetch(image("own", 75, "TITLE \"Own Songs\"\nPERFORMER \"Me\"\n"));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out,
              "stored from the disc's own texts: CD: OWN SONGS\n"
              "Track: Track1\nArtist: Me\nTrack: Track2\nArtist: Me\nTrack: Track3\nArtist: Me\n");
    EXPECT_TRUE(server.requests().empty()) << "a disc with texts of its own needs no service";
    r = fetch(dir.file("own.cue"));
    EXPECT_EQ(r.out, "already stored: CD: OWN SONGS\n");

    // Three tracks of 200 s, which MusicBrainz knows.
    korva::mm::DiscIds ids = korva::mm::discIds({{150, true}, {15150, true}, {30150, true}}, 45150);
    server.fixture("musicbrainz-releases.json", "mb-" + ids.musicbrainz + ".json", ids.musicbrainz, ids.freedb);
    r = fetch(image("known", 15000, ""));
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "stored from MusicBrainz: CD: HARBOUR LIGHTS");
    EXPECT_EQ(db.read("KORVA.TIT"), "OWN SONGS#3\r\nHARBOUR LIGHTS#3\r\n");

    // Three tracks of 100 s, which nobody knows.
    r = fetch(image("unknown", 7500, ""));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "korva-titles: no service knows the disc\n");
    EXPECT_EQ(server.requests().size(), 3u);  // MusicBrainz once each, gnudb's query
}

TEST_F(Fetch, AsksAsThePlayerDoesWithItsSettingsAndItsMisses) {
    // The servers named only in [Online] of the database's KORVA.INI, as the player reads them.
    ::unsetenv("KORVA_MUSICBRAINZ_URL");
    ::unsetenv("KORVA_GNUDB_URL");
    db.write("KORVA.INI", "[Online]\r\nMusicBrainz=" + server.base() + "\r\nGnudb=" + server.base() + "/cddb.cgi\r\n");
    std::string cue = image("unknown", 7500, "");
    ToolRun r = fetch(cue);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "korva-titles: no service knows the disc\n");
    std::vector<std::string> asked = server.requests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find(" /ws/2/discid/"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find(" /cddb.cgi?cmd=cddb+query+"), std::string::npos) << asked[1];
    // The miss is the player's too: KORVA.MIS beside KORVA.INI, and the next fetch asks nobody.
    korva::mm::DiscIds ids = korva::mm::discIds({{150, true}, {7650, true}, {15150, true}}, 22650);
    std::string miss = db.read("KORVA.MIS");
    ASSERT_EQ(miss.rfind(ids.musicbrainz + " ", 0), 0u) << miss;
    r = fetch(cue);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.rfind("korva-titles: no service knew the disc when it was asked at ", 0), 0u) << r.err;
    EXPECT_EQ(server.requests().size(), 2u);
    // A day later it is asked again.
    long long when = std::stoll(miss.substr(ids.musicbrainz.size() + 1));
    db.write("KORVA.MIS", ids.musicbrainz + " " + std::to_string(when - 24 * 3600 - 60) + "\n");
    r = fetch(cue);
    EXPECT_EQ(r.err, "korva-titles: no service knows the disc\n");
    EXPECT_EQ(server.requests().size(), 4u);

    // Switched off in the player: only the disc's own texts.
    db.write("KORVA.INI", "[Settings]\r\nOnlineLookup=0\r\n[Online]\r\nMusicBrainz=" + server.base() + "\r\n");
    r = fetch(image("other", 7400, ""));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "korva-titles: the disc has no texts of its own, and the online lookup is off (OnlineLookup=0 in " +
                         db.path() + "/KORVA.INI)\n");
    r = fetch(image("mine", 7300, "TITLE \"Mine\"\n"));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "stored from the disc's own texts: CD: MINE");
    EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
