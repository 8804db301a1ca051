// The disc lookup over database files in a temporary program directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "titles/lookup.h"
#include "titles/tests/db_fixture.h"

namespace {

class titlesLookup : public DbFixture {
protected:
    // Looks up a disc with these track lengths and says whether it was found.
    bool found(std::initializer_list<int> seconds) {
        // A miss is a normal result with code dbOk, so the code is checked apart from the flag.
        // The check is an EXPECT because ASSERT returns from the function without a value, which a
        // function returning bool cannot do.
        setDisc(seconds);
        EXPECT_EQ(lookupDisc().code, dbOk);
        return state.discFound == 1;
    }
    void expectDefaults() {
        EXPECT_EQ(state.discFound, 0);
        EXPECT_STREQ(state.discTitle, "CD: No Title");
        // The loop runs over all maxTracks slots and not just the disc's tracks, so a text left by
        // a disc found earlier fails here.
        for (int j = 0; j < maxTracks; j++) {
            EXPECT_EQ(state.trackInfo[j].trackText, "Track: Track" + std::to_string(j + 1));
            EXPECT_STREQ(state.trackInfo[j].artistText, "Artist: Unknown");
            EXPECT_EQ(state.trackInfo[j].seconds, 0);
        }
    }
    // The index j counts from 0, while the failure messages and the default texts count tracks
    // from 1.
    void expectTrack(int j, const char* track, const char* artist, int seconds) {
        EXPECT_STREQ(state.trackInfo[j].trackText, track) << "track " << j + 1;
        EXPECT_STREQ(state.trackInfo[j].artistText, artist) << "track " << j + 1;
        EXPECT_EQ(state.trackInfo[j].seconds, seconds) << "track " << j + 1;
    }
};

TEST_F(titlesLookup, FindsTheDiscsOfTheWorkedExample) {
    writeDb(exampleTitles, exampleDetails);
    ASSERT_TRUE(found({185, 252, 179}));
    EXPECT_STREQ(state.discTitle, "CD: EVENING SONGS");
    expectTrack(0, "Track: Slow River", "Artist: First Band", 185);
    expectTrack(1, "Track: Lanterns", "Artist: First Band", 252);
    expectTrack(2, "Track: Night Bus", "Artist: Second Band", 179);
    EXPECT_EQ(state.foundEntry.titleLine, 0);
    EXPECT_EQ(state.foundEntry.detailLine, 0);

    ASSERT_TRUE(found({300, 67}));
    EXPECT_STREQ(state.discTitle, "CD: LOW TIDE");
    expectTrack(0, "Track: Harbour", "Artist: Third Band", 300);
    // The second track has no title in its detail line, so its number supplies the text.
    expectTrack(1, "Track: Track2", "Artist: Third Band", 67);
    EXPECT_EQ(state.foundEntry.titleLine, 1);
    // Places count from 0: the first disc's three lines are 0 to 2, so this block starts at 3.
    EXPECT_EQ(state.foundEntry.detailLine, 3);
    EXPECT_STREQ(state.foundEntry.key, "LOW TIDE");

    // One second off on the last track, 68 against 67, is a miss, and the texts of the disc found
    // just before must give way to the defaults.
    EXPECT_FALSE(found({300, 68}));
    expectDefaults();
}

TEST_F(titlesLookup, MatchesTrackLengthsToTheSecond) {
    writeDb(exampleTitles, exampleDetails);
    // In turn: the first track a second longer, the last a second shorter, a track missing, a
    // track too many, only the first track of the other disc, and that disc's tracks in the wrong
    // order.
    const std::vector<std::vector<int>> misses = {
        {186, 252, 179}, {185, 252, 178}, {185, 252}, {185, 252, 179, 100}, {300}, {67, 300},
    };
    for (const auto& disc : misses) {
        // A vector does not convert to the initializer_list that found takes, so the record is
        // filled by hand. Track lengths start at index 1 of trackSecs, whereas trackInfo starts at
        // 0.
        state.numTracks = static_cast<uint16_t>(disc.size());
        for (size_t t = 0; t < disc.size(); t++) state.trackSecs[t + 1] = static_cast<uint16_t>(disc[t]);
        ASSERT_EQ(lookupDisc().code, dbOk);
        EXPECT_EQ(state.discFound, 0) << disc.size() << " tracks from " << disc[0];
    }
}

TEST_F(titlesLookup, CreatesMissingFilesAndFindsNothingInThem) {
    // Absent files count as an empty database: found also expects dbOk here, unlike the missing
    // directory further down, which gives dbCantOpen.
    EXPECT_FALSE(found({100, 200}));
    expectDefaults();
    EXPECT_EQ(readFile("KORVA.TIT"), "");
    EXPECT_EQ(readFile("KORVA.DET"), "");
}

TEST_F(titlesLookup, FormsTextsWithCapitalsAndDefaults) {
    writeDb("evening songs   #5\n#5\n   #1\n",
            "evening songs   #slow  river  #the first band  #10\n"
            "evening songs   #   #   #20\n"
            "evening songs   ##x#30\n"
            "evening songs   #a-b c#  d#40\n"
            "evening songs   #\t x#y#50\n"
            "#t1##1\n#t2##2\n#t3##3\n#t4##4\n##b#5\n"
            "   #blank title#a#6\n");
    ASSERT_TRUE(found({10, 20, 30, 40, 50}));
    // Trailing spaces do not show; the title shows in capitals.
    EXPECT_STREQ(state.discTitle, "CD: EVENING SONGS");
    // Spaces at the end of a field are dropped, but the two inside it stay.
    expectTrack(0, "Track: Slow  River", "Artist: The First Band", 10);
    // A field of spaces alone leaves the prefix whole.
    expectTrack(1, "Track: ", "Artist: ", 20);
    expectTrack(2, "Track: Track3", "Artist: X", 30);
    // Only a letter at the start or after a space becomes a capital, so the b behind the hyphen
    // stays small. Leading spaces are kept, as the artist shows.
    expectTrack(3, "Track: A-b C", "Artist:   D", 40);
    // The tab is kept as it stands, and the x after the space still gets its capital.
    expectTrack(4, "Track: \t X", "Artist: Y", 50);

    // An entry without title shows NO TITLE; an empty track title gives Track and its number.
    ASSERT_TRUE(found({1, 2, 3, 4, 5}));
    EXPECT_STREQ(state.discTitle, "CD: NO TITLE");
    expectTrack(4, "Track: Track5", "Artist: B", 5);
    expectTrack(0, "Track: T1", "Artist: Unknown", 1);

    ASSERT_TRUE(found({6}));
    // A title made of spaces is not an empty one: it loses its spaces and leaves the bare prefix,
    // where an empty title gives NO TITLE.
    EXPECT_STREQ(state.discTitle, "CD: ");
}

TEST_F(titlesLookup, IgnoresBlankAndOneCharacterLinesEverywhere) {
    writeDb("\n\nX\nEVENING SONGS#3\n \n\nLOW TIDE#2\nY\n",
            "\nEVENING SONGS#Slow River #First Band#185\n\n#\n"
            "EVENING SONGS#lanterns #First Band#252\nz\n"
            "EVENING SONGS#Night Bus #Second Band#179\n\n\n"
            "LOW TIDE#Harbour #Third Band#300\n \n"
            "LOW TIDE##Third Band#67\n\n");
    EXPECT_TRUE(found({185, 252, 179}));
    EXPECT_TRUE(found({300, 67}));
    // Ignored lines are not counted either: LOW TIDE is the seventh line of the title file but has
    // place 1, and its block has place 3, not 9. Nor do such lines end a block, since the first
    // disc is found across them.
    EXPECT_EQ(state.foundEntry.titleLine, 1);
    EXPECT_EQ(state.foundEntry.detailLine, 3);
}

TEST_F(titlesLookup, IgnoresALastLineWithoutLineEnd) {
    writeDb(exampleTitles, std::string(exampleDetails, strlen(exampleDetails) - 1));
    EXPECT_TRUE(found({185, 252, 179}));
    // Without its line end the last detail line is dropped, which leaves LOW TIDE a block of one
    // track that no longer matches two.
    EXPECT_FALSE(found({300, 67}));
    writeDb("EVENING SONGS#3\nLOW TIDE#2", exampleDetails);
    EXPECT_FALSE(found({300, 67}));
}

TEST_F(titlesLookup, CarriesTheLineThatEndedABlockToTheNextTitle) {
    // B's only line is read while A's block is being read; it must start B's block.
    writeDb("A#1\nB#1\nC#2\n", "A#a#x#100\nB#b#y#200\nC#c1#z#300\nC#c2#z#301\n");
    EXPECT_TRUE(found({200}));
    EXPECT_STREQ(state.discTitle, "CD: B");
    expectTrack(0, "Track: B", "Artist: Y", 200);
    EXPECT_TRUE(found({300, 301}));
    EXPECT_EQ(state.foundEntry.detailLine, 2);
}

TEST_F(titlesLookup, SkipsDetailLinesOfNoTitle) {
    writeDb("A#1\nB#1\n", "STRAY#s#s#1\nA#a#x#100\nSTRAY#s#s#2\nB#b#y#200\n");
    EXPECT_TRUE(found({100}));
    EXPECT_TRUE(found({200}));
    // Unlike blank lines, lines of an unknown title count towards the place: STRAY, A, STRAY, and
    // then B at 3.
    EXPECT_EQ(state.foundEntry.detailLine, 3);
}

TEST_F(titlesLookup, FindsEveryBlockStoredOutOfTheTitlesOrder) {
    // C's block is stored last, B's before A's: every title is still found, at its block.
    struct Case {
        int seconds;
        const char* title;
        int detailLine;
    };
    writeDb("C#1\nA#1\nB#1\nD#1\n", "B#b#y#200\nA#a#x#100\nD#d#w#400\nC#c#z#300\n");
    for (Case c : {Case{300, "CD: C", 3}, Case{100, "CD: A", 1}, Case{200, "CD: B", 0}, Case{400, "CD: D", 2}}) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(found({c.seconds}));
        EXPECT_STREQ(state.discTitle, c.title);
        EXPECT_EQ(state.foundEntry.detailLine, c.detailLine);
    }
    EXPECT_FALSE(found({500}));
}

TEST_F(titlesLookup, TellsApartTwoEntriesOfOneTitleOnlyWhenSeparated) {
    writeDb("SAME#1\nOTHER#1\nSAME#1\n", "SAME#first#x#100\nOTHER#o#y#150\nSAME#second#x#200\n");
    EXPECT_TRUE(found({100}));
    expectTrack(0, "Track: First", "Artist: X", 100);
    EXPECT_TRUE(found({200}));
    expectTrack(0, "Track: Second", "Artist: X", 200);
    EXPECT_EQ(state.foundEntry.titleLine, 2);
    EXPECT_EQ(state.foundEntry.detailLine, 2);

    // Adjacent blocks read as one block of two lines: neither disc is found.
    writeDb("SAME#1\nSAME#1\n", "SAME#first#x#100\nSAME#second#x#200\n");
    EXPECT_FALSE(found({100}));
    EXPECT_FALSE(found({200}));
    // Both lines match as one disc although each title line says 1: a block is a run of lines with
    // one title, and the number in the title line does not cut it short.
    EXPECT_TRUE(found({100, 200}));
}

TEST_F(titlesLookup, AMalformedEntryIsPassedOverAndTheEntriesAfterItFound) {
    const std::string longTitle(100, 'L');
    // The bad entry stands between A and B in each case, so B is reached only if the reading
    // recovers after it.
    const struct {
        const char* what;
        std::string titles, details;
    } cases[] = {
        {"a title without a block", "A#1\nMISSING#1\nB#1\n", "A#a#x#100\nB#b#y#200\n"},
        {"a title line over the line length", "A#1\n" + longTitle + "#1\nB#1\n",
         "A#a#x#100\n" + longTitle + "#l#z#300\nB#b#y#200\n"},
        {"a title longer than any writer makes", "A#1\n" + std::string(60, 'M') + "#1\nB#1\n",
         "A#a#x#100\n" + std::string(60, 'M') + "#m#z#300\nB#b#y#200\n"},
    };
    for (const auto& c : cases) {
        writeDb(c.titles, c.details);
        EXPECT_TRUE(found({100})) << c.what;
        EXPECT_TRUE(found({200})) << c.what;
        // B was looked up last, so its texts must be in the record, with nothing of the entry
        // passed over.
        expectTrack(0, "Track: B", "Artist: Y", 200);
    }
}

TEST_F(titlesLookup, RecordsEndedByALoneCrStaySeparate) {
    // The files hold no line feed at all. If a lone CR did not end a line, each file would be a
    // single line without an end.
    writeDb("A#1\rB#1\rC#1\r", "A#a#x#100\rB#b#y#200\rC#c#w#300\r");
    EXPECT_TRUE(found({200}));
    expectTrack(0, "Track: B", "Artist: Y", 200);
    EXPECT_TRUE(found({300}));
}

// Which block each title reaches, in every order the blocks can be stored in: the detail
// file is read on from the block last reached; a title whose block is not ahead takes the
// first block of its title in the file, and the reading then goes on from where it stood.
TEST_F(titlesLookup, EveryOrderOfTheBlocksFindsTheBlockTheReadingReaches) {
    // A block stops at 20 lines, so the first L title takes lengths 1 to 20. The lines with 21 and
    // 22, at places 20 and 21, are left as a block for the second L title.
    std::string twentyTwo;
    for (int t = 1; t <= 22; t++) twentyTwo += "L#t#a#" + std::to_string(t) + "\n";
    // Too long to be read in one go, this line counts as two pieces with places 0 and 1. That is
    // why A's block, the second line of the file, is expected at 2.
    const std::string longLine = std::string(300, 'Q') + "#q#q#1\n";
    // Two rows differ by one detail line. With S(100), O, S(200), title O reads past the first S,
    // and title S then takes the block ahead, so a disc of 100 is missed. Without the last line
    // nothing of S lies ahead, so the search goes back to the start and the disc of 100 is found
    // at 0.
    const struct {
        const char* what;
        std::string titles, details;
        std::vector<int> disc;
        const char* title;  // null: not found
        // Rows without a title have 0 here, and the loop leaves them before these are compared.
        int titleLine, detailLine;
        // This shows the path of the reading even for a miss. For titles Z and S and a disc of
        // 200, the value 100 proves that S got its first block from the start of the file and that
        // its later block of 200 was not tried.
        int lastSecs;  // the first SECONDS of the block compared last
    } cases[] = {
        {"the player's order", "A#2\nB#1\nC#1\n", "A#a#x#10\nA#b#x#11\nB#b#y#20\nC#c#z#30\n",
         {30}, "CD: C", 2, 3, 30},
        {"reverse order, first title", "A#1\nB#1\nC#1\n", "C#c#z#30\nB#b#y#20\nA#a#x#10\n",
         {10}, "CD: A", 0, 2, 10},
        {"reverse order, middle title", "A#1\nB#1\nC#1\n", "C#c#z#30\nB#b#y#20\nA#a#x#10\n",
         {20}, "CD: B", 1, 1, 20},
        {"reverse order, no such disc", "A#1\nB#1\nC#1\n", "C#c#z#30\nB#b#y#20\nA#a#x#10\n",
         {40}, nullptr, 0, 0, 30},
        {"a title without a block before one in order", "A#1\nX#1\nB#1\n",
         "A#a#x#10\nB#b#y#20\n", {20}, "CD: B", 2, 1, 20},
        {"a title without a block before one out of order", "A#1\nM#1\nB#1\n",
         "B#b#y#20\nA#a#x#10\n", {20}, "CD: B", 2, 0, 20},
        {"a second title line takes the next block of its title", "S#1\nO#1\nS#1\n",
         "S#a#x#100\nO#o#y#150\nS#b#x#200\n", {200}, "CD: S", 2, 2, 200},
        {"the block ahead wins over one passed over", "O#1\nS#1\n",
         "S#a#x#100\nO#o#y#150\nS#b#x#200\n", {100}, nullptr, 0, 0, 200},
        {"a block passed over is found from the start", "O#1\nS#1\n",
         "S#a#x#100\nO#o#y#150\n", {100}, "CD: S", 1, 0, 100},
        {"from the start only the first block of the title counts", "Z#1\nS#1\n",
         "S#a#x#100\nO#o#y#1\nS#b#x#200\nZ#z#z#5\n", {200}, nullptr, 0, 0, 100},
        {"the first block from the start", "Z#1\nS#1\n",
         "S#a#x#100\nO#o#y#1\nS#b#x#200\nZ#z#z#5\n", {100}, "CD: S", 1, 0, 100},
        {"lines past twenty are the next block of the title", "L#20\nL#2\n", twentyTwo,
         {21, 22}, "CD: L", 1, 20, 21},
        {"a detail line over the line length counts as its pieces", "A#1\n",
         longLine + "A#a#x#10\n", {10}, "CD: A", 0, 2, 10},
        {"a second title line reads on from its first block", "B#1\nA#1\nB#1\n",
         "A#a#x#10\nB#b#y#20\nB#c#y#30\nX#x#x#1\nB#d#y#40\n", {40}, "CD: B", 2, 4, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDb(c.titles, c.details);
        state.numTracks = static_cast<uint16_t>(c.disc.size());
        for (size_t t = 0; t < c.disc.size(); t++) state.trackSecs[t + 1] = static_cast<uint16_t>(c.disc[t]);
        ASSERT_EQ(lookupDisc().code, dbOk);
        EXPECT_EQ(state.discFound, c.title ? 1 : 0);
        // Compared before misses are skipped, because for a miss it is the only evidence of which
        // block was reached.
        EXPECT_EQ(state.entrySecs[0], c.lastSecs);
        if (!c.title) continue;
        EXPECT_STREQ(state.discTitle, c.title);
        EXPECT_EQ(state.foundEntry.titleLine, c.titleLine);
        EXPECT_EQ(state.foundEntry.detailLine, c.detailLine);
        EXPECT_EQ(state.trackInfo[0].seconds, c.disc[0]);
    }
}

// A database file opened so that the lines it hands to its reader are counted.
struct CountedFile {
    FILE* inner = nullptr;
    long lines = 0;
    // The stream uses this as its own buffer and the struct as its cookie, so a CountedFile must
    // outlive the stream opened on it.
    char buffer[256];
};

// Wraps the real file in a stream whose reads pass through the functions below. Returns null if
// the file cannot be opened, and otherwise the caller closes only the returned stream.
FILE* openCounted(const std::string& path, CountedFile* counted) {
    counted->inner = fopen(path.c_str(), "rb");
    if (!counted->inner) return nullptr;
    cookie_io_functions_t io = {};
    // The library takes plain function pointers, so these lambdas capture nothing and reach the
    // file and its count through the cookie.
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* c = static_cast<CountedFile*>(cookie);
        size_t n = fread(buffer, 1, size, c->inner);
        // Counts line feeds as they are handed out, so lines read again after a seek are counted
        // again. That is what exposes a repeated pass over the file.
        for (size_t i = 0; i < n; i++) c->lines += buffer[i] == '\n';
        return static_cast<ssize_t>(n);
    };
    // The offset goes both ways: it brings the wanted position and must take back the resulting
    // one, counted from the start of the file.
    io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
        auto* c = static_cast<CountedFile*>(cookie);
        if (fseeko(c->inner, *offset, whence) != 0) return -1;
        *offset = ftello(c->inner);
        return 0;
    };
    // Closing the outer stream closes the inner file too, so the test needs one fclose for each.
    io.close = [](void* cookie) -> int { return fclose(static_cast<CountedFile*>(cookie)->inner); };
    FILE* file = fopencookie(counted, "rb", io);
    // A small buffer keeps the lines read ahead of the reader few.
    if (file) setvbuf(file, counted->buffer, _IOFBF, sizeof counted->buffer);
    return file;
}

// Each file is read once, whatever the order of the blocks: 1,000 discs of 5 tracks with
// their blocks in reverse order, or with one title in a hundred without a block; the disc
// looked for is the last title's, the only one with its track lengths.
TEST_F(titlesLookup, ReadsEachFileOnceInEveryOrder) {
    constexpr int discs = 1000;
    constexpr int tracks = 5;
    const struct {
        const char* what;
        bool reverse;
        int missingEvery;  // 0: none
    } orders[] = {{"the player's order", false, 0}, {"reverse order", true, 0},
                  {"one title in a hundred without a block", false, 100}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        std::string titles, details;
        std::vector<std::string> blocks;
        for (int d = 0; d < discs; d++) {
            titles += "DISC " + std::to_string(d) + "#5\n";
            // The remainder 7 leaves out discs 7, 107 and so on up to 907. Their title lines stay,
            // and disc 999, the one looked for, keeps its block.
            if (order.missingEvery && d % order.missingEvery == 7) continue;
            std::string block;
            // The last disc has lengths 1000 to 1004, while the others stay between 100 and 153
            // (100 + 49 + 4). No earlier title can match, so the scan has to go through all of
            // them.
            for (int t = 0; t < tracks; t++)
                block += "DISC " + std::to_string(d) + "#t#a#" +
                         std::to_string(d == discs - 1 ? 1000 + t : 100 + d % 50 + t) + "\n";
            blocks.push_back(block);
        }
        // Whole blocks change places, so the tracks inside a block keep their order.
        if (order.reverse) std::reverse(blocks.begin(), blocks.end());
        for (const auto& block : blocks) details += block;
        writeDb(titles, details);
        setDisc({1000, 1001, 1002, 1003, 1004});

        CountedFile titCount, detCount;
        // lookupDisc opens the files itself, so the test calls the scan directly, which accepts
        // streams that are already open.
        FILE* tit = openCounted(path("KORVA.TIT"), &titCount);
        FILE* det = openCounted(path("KORVA.DET"), &detCount);
        ASSERT_TRUE(tit && det);
        char discTitle[52];
        TrackInfo trackInfo[maxTracks];
        int16_t entrySecs[maxTracks];
        DbEntryPlace place;
        // The texts and lengths go to the local arrays, while the disc to look for comes from
        // setDisc.
        EXPECT_TRUE(scanForDisc(tit, det, {discTitle, trackInfo, entrySecs}, &place));
        EXPECT_EQ(place.titleLine, discs - 1);
        EXPECT_STREQ(discTitle, "CD: DISC 999");
        fclose(tit);
        fclose(det);
        long detailLines = static_cast<long>(blocks.size()) * tracks;
        // The stream reads ahead by a buffer, and the found block is read again.
        EXPECT_LE(titCount.lines, discs + 20);
        // In reverse order there are 5,000 lines, so the limit is 5,040. Starting from the top for
        // each title would read 5 lines, then 10, up to 5,000, about 2.5 million in all.
        EXPECT_LE(detCount.lines, detailLines + 40) << detailLines << " lines in the file";
    }
}

TEST_F(titlesLookup, ReadsAtMostTwentyLinesOfABlock) {
    std::string details;
    for (int t = 1; t <= 22; t++) details += "LONG#t" + std::to_string(t) + "#a#" + std::to_string(t) + "\n";
    details += "NEXT#n#b#500\n";
    writeDb("LONG#22\nNEXT#1\n", details);
    // The title line says 22 and the block has 22 lines, yet a disc of 20 tracks matches, because
    // only the first 20 lines are compared.
    setDisc({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    ASSERT_EQ(lookupDisc().code, dbOk);
    EXPECT_EQ(state.discFound, 1);
    expectTrack(19, "Track: T20", "Artist: A", 20);
    // The two extra lines are passed over on the way to the next block.
    EXPECT_TRUE(found({500}));
}

TEST_F(titlesLookup, ADiscWithoutTracksMatchesNothing) {
    // The title has no detail lines and the disc no tracks. Comparing only the counts, 0 with 0,
    // would call this a match.
    writeDb("EMPTY#0\n", "");
    EXPECT_FALSE(found({}));
    expectDefaults();
}

TEST_F(titlesLookup, LeavesTheTextsWhenTheDirectoryIsMissing) {
    setDisc({185, 252, 179});
    // Missing files are created, but a missing directory is not, so neither file can be opened
    // here.
    snprintf(state.titPath, sizeof state.titPath, "%s/no-such-dir/KORVA.TIT", dir.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s/no-such-dir/KORVA.DET", dir.c_str());
    // Set beforehand so that the check below proves a failed lookup clears the flag.
    state.discFound = 1;
    EXPECT_EQ(lookupDisc().code, dbCantOpen);
    EXPECT_STREQ(dbFailureText(dbCantOpen), "Can't Open Datafile");
    EXPECT_EQ(state.discFound, 0);
    // Texts formed by a lookup start with a prefix such as "CD: ". Its absence shows that the
    // failed lookup did not touch them.
    EXPECT_STREQ(state.discTitle, "No Title");
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track1");
}

TEST_F(titlesLookup, LeavesTheTextsWhenAFileCannotBeRead) {
    // A directory under the file's name cannot be read as a file even by root, for whom permission
    // bits would make no difference.
    ASSERT_EQ(mkdir(path("KORVA.DET").c_str(), 0755), 0);
    // Only the title file is written, and it is a good one, so the failure comes from the detail
    // file alone.
    writeFile("KORVA.TIT", crlf(exampleTitles));
    setDisc({185, 252, 179});
    EXPECT_EQ(lookupDisc().code, dbCantOpen);
    EXPECT_STREQ(state.discTitle, "No Title");
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track1");
}

}  // namespace
