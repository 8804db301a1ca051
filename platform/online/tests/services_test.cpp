// The online services' clients against a server of the test's own on 127.0.0.1, answering
// from fixtures written from the services' documented formats.
#include "platform/online/services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/online/http.h"
#include "platform/online/json.h"
#include "platform/online/tests/test_server.h"
#include "platform/testing/temp_dir.h"

namespace korva::online {
namespace {

namespace fs = std::filesystem;

// Three audio tracks of 200 s.
DiscTable threeTracks() { return {{{150, true}, {15150, true}, {30150, true}}, 45150}; }

// Runs each test against a server of its own over a fresh directory. What the server answers is
// set by files there whose names carry the disc's IDs, such as "mb-<id>.json" or
// "gnudb-<id>.query", so a test changes an answer by writing or removing a file.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on without
        // a server.
        ASSERT_TRUE(server.ok()) << "the test server did not start";
        base = server.base();
        // The same function the clients call, so the file names match the IDs they ask for.
        ids = mm::discIds(threeTracks().tracks, threeTracks().leadout);
    }
    void fixture(const std::string& name, const std::string& as) { server.fixture(name, as, ids.musicbrainz, ids.freedb); }
    void write(const std::string& name, const std::string& text) { server.write(name, text); }
    std::vector<std::string> requests() { return server.requests(); }

    // The order matters: root is taken from temp, and server is built on root. Destruction runs
    // the other way, so the server goes before its directory.
    korva::testing::TempDir temp;
    fs::path root = temp.path();
    testing::TestServer server{root};
    std::string base;
    mm::DiscIds ids;
};

// Each track lasts (15150 - 150) * 1000 / 75 = 200000 ms. A track too many adds 1e9 to a medium's
// distance, so the four-track release loses even if its lengths fit.
TEST_F(Services, MusicBrainzPicksTheMediumNearestTheDisc) {
    fixture("musicbrainz-releases.json", "mb-" + ids.musicbrainz + ".json");
    LookupResult r = askMusicBrainz(base, threeTracks());
    ASSERT_EQ(r.answer, Answer::Found) << r.error;
    // Of three releases: one of four tracks, one whose lengths are far off, and this one.
    EXPECT_EQ(r.disc.title, "Harbour Lights");
    EXPECT_EQ(r.disc.artist, "K\xC3\xA5re & The Tides");
    ASSERT_EQ(r.disc.tracks.size(), 3u);
    EXPECT_EQ(r.disc.tracks[0].title, "Caf\xC3\xA9 Noir");
    EXPECT_EQ(r.disc.tracks[0].artist, "K\xC3\xA5re & The Tides");
    // A track's own credit comes before its recording's and the release's, and join phrases such
    // as " feat. " are kept between the names.
    EXPECT_EQ(r.disc.tracks[1].artist, "Guest Band feat. \xC5\x81ukasz");
    EXPECT_EQ(r.disc.tracks[2].title, "Night Bus \xF0\x9F\x8E\xB5");
    EXPECT_EQ(r.disc.source, "MusicBrainz");
    std::vector<std::string> asked = requests();
    ASSERT_EQ(asked.size(), 1u);
    // The TOC reads first track, last track, lead-out, then each track's start, with '+' for the
    // spaces.
    EXPECT_EQ(asked[0], std::string(kUserAgent) + " /ws/2/discid/" + ids.musicbrainz +
                            "?toc=1+3+45150+150+15150+30150&inc=recordings+artist-credits&fmt=json");
}

// The steps share one directory and build on each other: each changes the files the one before
// left behind.
TEST_F(Services, MusicBrainzStubsUnknownDiscsAndRefusals) {
    // A CD stub, entered by a user with no release behind it.
    fixture("musicbrainz-cdstub.json", "mb-" + ids.musicbrainz + ".json");
    LookupResult r = askMusicBrainz(base, threeTracks());
    ASSERT_EQ(r.answer, Answer::Found);
    EXPECT_EQ(r.disc.title, "Kitchen Tapes");
    EXPECT_EQ(r.disc.tracks[1].artist, "Someone");

    // The status file wins over the stub, which is still in place.
    write("mb-" + ids.musicbrainz + ".status", "503");
    r = askMusicBrainz(base, threeTracks());
    EXPECT_EQ(r.answer, Answer::Failed);  // rate limited: not a miss to remember
    EXPECT_EQ(r.error, "MusicBrainz answered 503");

    fs::remove(root / ("mb-" + ids.musicbrainz + ".status"));
    // A 200 with JSON that is cut off must be Failed, not Unknown: it says nothing about whether
    // the service knows the disc.
    write("mb-" + ids.musicbrainz + ".json", "{\"releases\": [");
    EXPECT_EQ(askMusicBrainz(base, threeTracks()).answer, Answer::Failed);

    fs::remove(root / ("mb-" + ids.musicbrainz + ".json"));
    EXPECT_EQ(askMusicBrainz(base, threeTracks()).answer, Answer::Unknown);  // 404

    // Nobody listening: no answer, at once.
    EXPECT_EQ(askMusicBrainz("http://127.0.0.1:1", threeTracks()).answer, Answer::Failed);
}

TEST_F(Services, ARequestGivesUpAtItsLimitAndRequestsToOneServiceAreASecondApart) {
    // The server holds its answer until the test lets it go: the request ends before that.
    std::string gate = "mb-" + ids.musicbrainz + ".gate";
    write(gate, "");
    LookupResult r = askMusicBrainz(base, threeTracks());
    EXPECT_TRUE(fs::exists(root / gate)) << "the server answered";
    EXPECT_EQ(r.answer, Answer::Failed);
    EXPECT_EQ(r.error, "no answer within 5 s");
    // A request that timed out is not sent again.
    EXPECT_EQ(requests().size(), 1u);
    fs::remove(root / gate);
    // Two more in a row: the second waits for the first's second to pass.
    auto start = std::chrono::steady_clock::now();
    // The answers don't matter here, only the time the two calls take.
    askMusicBrainz(base, threeTracks());
    askMusicBrainz(base, threeTracks());
    // Only a lower bound, so a slow machine can't make it fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(Services, GnudbQueriesThenReadsTheFirstMatch) {
    fixture("gnudb-query-211.txt", "gnudb-" + ids.freedb + ".query");
    fixture("gnudb-read.txt", "gnudb-" + ids.freedb + ".read");
    LookupResult r = askGnudb(base + "/cddb.cgi", threeTracks());
    ASSERT_EQ(r.answer, Answer::Found) << r.error;
    EXPECT_EQ(r.disc.artist, "The Tides");
    // The title is split over two DTITLE lines; xmcdEntry joins them before it looks for " / ".
    EXPECT_EQ(r.disc.title, "Harbour Lights, a Title Long Enough to Go On Over a Second Line");
    ASSERT_EQ(r.disc.tracks.size(), 3u);
    EXPECT_EQ(r.disc.tracks[0].title, "Caf\xC3\xA9 Noir");  // a Latin-1 entry, as UTF-8
    EXPECT_EQ(r.disc.tracks[0].artist, "The Tides");
    EXPECT_EQ(r.disc.tracks[1].title, "Ebb");
    // This track's TTITLE names its own artist before " / "; the others have none and take the
    // disc's.
    EXPECT_EQ(r.disc.tracks[1].artist, "Guest Band");
    EXPECT_EQ(r.disc.tracks[2].title, "Night Bus");
    std::vector<std::string> asked = requests();
    ASSERT_EQ(asked.size(), 2u);
    // Three tracks, their starts, then the disc's end in seconds: 45150 / 75 = 602.
    EXPECT_NE(asked[0].find("cmd=cddb+query+" + ids.freedb + "+3+150+15150+30150+602&"), std::string::npos) << asked[0];
    // The category "rock" comes from the first match the query listed.
    EXPECT_NE(asked[1].find("cmd=cddb+read+rock+" + ids.freedb + "&"), std::string::npos) << asked[1];

    // 200: one exact match.
    write("gnudb-" + ids.freedb + ".query", "200 misc " + ids.freedb + " The Tides / Harbour Lights\r\n");
    // With 200 the category and ID stand on the first line itself. The read fixture is still there
    // for the second request.
    EXPECT_EQ(askGnudb(base + "/cddb.cgi", threeTracks()).answer, Answer::Found);
    fs::remove(root / ("gnudb-" + ids.freedb + ".query"));
    EXPECT_EQ(askGnudb(base + "/cddb.cgi", threeTracks()).answer, Answer::Unknown);  // 202
}

TEST(Json, ReadsWhatTheServicesWrite) {
    auto v = parseJson(R"( {"a": [1, -2.5e1, true, false, null], "s": "q\"\\\/\n\u00e9\ud83c\udfb5\ud800x"} )");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->array("a").size(), 5u);
    EXPECT_EQ(v->array("a")[1].number, -25);
    EXPECT_EQ(v->str("s"), "q\"\\/\n\xC3\xA9\xF0\x9F\x8E\xB5\xEF\xBF\xBDx");
    // Each text breaks one rule, among them a comma before the bracket, a missing colon, a raw
    // control character, text after the value and an unknown escape.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"\x01\"", "[1] 2", "nul", "\"\\x\""})
        EXPECT_FALSE(parseJson(bad)) << bad;
    // The brackets balance, so only the depth, 100 against the limit of 64, can be why it is
    // refused.
    EXPECT_FALSE(parseJson(std::string(100, '[') + std::string(100, ']')));
}

}  // namespace
}  // namespace korva::online
