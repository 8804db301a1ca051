// Save, search and delete, checked on the files they leave.
#include <gtest/gtest.h>

#include <string>

#include "titles/entries.h"
#include "titles/lookup.h"
#include "titles/tests/db_fixture.h"

namespace {

// Runs saveEntry, searchEntry and deleteEntry on small databases and compares the files byte for
// byte. A save works on the disc in the player's state: `lookup` sets the track times and lets
// lookupDisc note whether an entry matches, and the save then replaces that entry or appends a new
// one. Search and delete go by title alone and need no lookup. Most tests therefore write the
// files, look a disc up, run one operation, and check the files and the player's texts.
class titlesEntries : public DbFixture {
protected:
    void lookup(std::initializer_list<int> seconds) {
        setDisc(seconds);
        ASSERT_EQ(lookupDisc().code, dbOk);
    }
    // The buffer is filled with '?' beforehand, so the returned text ends only where searchEntry
    // wrote a zero byte. `size` is the whole buffer, with the ending zero counted in.
    std::string search(const char* title, int size = 2049) {
        std::string result(static_cast<size_t>(size), '?');
        EXPECT_EQ(searchEntry(title, result.data(), size).code, dbOk);
        return result.c_str();
    }
};

// One line per track: title, TAB, artist, CR LF. The space before the TAB belongs to the title and
// is stored with it.
const char lowTideList[] = "Harbour Lights \tThird Band\r\nEbb \tFourth Band\r\n";

// The entry replaced stands between two others, so lines copied before it and after it are both
// checked. The list holds no times; the 300 and 67 in the new lines are the disc's.
TEST_F(titlesEntries, SaveReplacesAFoundEntryInPlace) {
    writeDb("EVENING SONGS#3\nLOW TIDE#2\nLAST#1\n",
            std::string(exampleDetails) + "LAST#l#z#42\n");
    lookup({300, 67});
    ASSERT_EQ(state.discFound, 1);
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("EVENING SONGS#3\nLOW TIDE#2\nLAST#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("EVENING SONGS#Slow River #First Band#185\n"
                   "EVENING SONGS#lanterns #First Band#252\n"
                   "EVENING SONGS#Night Bus #Second Band#179\n"
                   "LOW TIDE#Harbour Lights #Third Band#300\n"
                   "LOW TIDE#Ebb #Fourth Band#67\n"
                   "LAST#l#z#42\n"));
    // The player's texts are the saved ones, as typed, neither trimmed nor capitalised.
    EXPECT_STREQ(state.discTitle, "CD: LOW TIDE");
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: Harbour Lights ");
    EXPECT_STREQ(state.trackInfo[1].artistText, "Artist: Fourth Band");
    EXPECT_EQ(state.trackInfo[1].seconds, 67);
    EXPECT_TRUE(strayFiles().empty());
}

// Each detail line repeats the title, so a new title changes the entry's lines in both files. The
// typed small letters are stored as capitals, and the entry keeps its place in front of LOW TIDE.
TEST_F(titlesEntries, SaveWithAChangedTitleRenamesTheWholeEntry) {
    writeDb(exampleTitles, exampleDetails);
    lookup({185, 252, 179});
    ASSERT_EQ(saveEntry("morning songs", "a \tx\r\nb \tx\r\nc \ty\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("MORNING SONGS#3\nLOW TIDE#2\n"));
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("MORNING SONGS#a #x#185\nMORNING SONGS#b #x#252\nMORNING SONGS#c #y#179\n"
                   "LOW TIDE#Harbour #Third Band#300\nLOW TIDE##Third Band#67\n"));
    EXPECT_STREQ(state.discTitle, "CD: MORNING SONGS");
    lookup({185, 252, 179});
    EXPECT_EQ(state.discFound, 1);
    // The file holds "a " as typed; the lookup trims it and capitalises its first letter for
    // display.
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: A");
}

TEST_F(titlesEntries, SaveAppendsADiscThatWasNotFound) {
    writeDb("NO TITLE#1\n", "NO TITLE#t#a#100\n");
    // The stored entry has one track of 100 seconds and the disc has 100 and 200, so the equal
    // title does not make it a match.
    lookup({100, 200});
    ASSERT_EQ(state.discFound, 0);
    ASSERT_EQ(saveEntry("NO TITLE", "one \tA\r\ntwo \tB\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("NO TITLE#1\nNO TITLE#2\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("NO TITLE#t#a#100\nNO TITLE#one #A#100\nNO TITLE#two #B#200\n"));
    // Appended right behind a block of the same title, the two blocks read as one.
    lookup({100, 200});
    // Read together, the three detail lines give 100, 100, 200, which is not the disc's 100, 200.
    EXPECT_EQ(state.discFound, 0);
}

TEST_F(titlesEntries, SaveFillsTracksThatTheListLacks) {
    writeDb(exampleTitles, exampleDetails);
    lookup({10, 20, 30, 40});
    ASSERT_EQ(state.discFound, 0);
    // The last line has no CR LF, so only the first line is complete.
    ASSERT_EQ(saveEntry("FOUR", "first \tOne\r\nsecond \tTwo").code, dbOk);
    // Tracks 2 to 4 get a numbered title and "Unknown", while their times 20, 30 and 40 still come
    // from the disc.
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf(std::string(exampleDetails) +
                   "FOUR#first #One#10\nFOUR#Track2#Unknown#20\nFOUR#Track3#Unknown#30\n"
                   "FOUR#Track4#Unknown#40\n"));
    EXPECT_STREQ(state.trackInfo[1].trackText, "Track: Track2");
    EXPECT_STREQ(state.trackInfo[3].artistText, "Artist: Unknown");
    lookup({10, 20, 30, 40});
    EXPECT_EQ(state.discFound, 1);
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: First");
}

TEST_F(titlesEntries, SaveParsesTheListOnlyUpToItsLastCharacter) {
    writeDb("", "");
    // A list line counts only when it has a TAB and ends in CR LF; otherwise the track gets the
    // filler texts. The last case is a complete line with two empty fields, and these stay empty
    // instead of being filled.
    const struct {
        const char* list;
        const char* firstTrack;
        const char* firstArtist;
    } cases[] = {
        {"", "Track: Track1", "Artist: Unknown"},
        {"no tab at all\r\n", "Track: Track1", "Artist: Unknown"},
        {"t\ta\r", "Track: Track1", "Artist: Unknown"},
        {"t\ta\r\n", "Track: t", "Artist: a"},
        {"\t\r\n", "Track: ", "Artist: "},
    };
    for (const auto& c : cases) {
        lookup({50});
        ASSERT_EQ(saveEntry("CASE", c.list).code, dbOk) << c.list;
        EXPECT_STREQ(state.trackInfo[0].trackText, c.firstTrack) << c.list;
        EXPECT_STREQ(state.trackInfo[0].artistText, c.firstArtist) << c.list;
    }
    // Every save replaced the entry the lookup had found: one entry stays.
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("CASE#1\n"));
}

// Two entries share a title, so the title alone cannot tell which one to change. The time 200
// selects the last entry, and the first SAME must come through untouched.
TEST_F(titlesEntries, SaveChangesOnlyTheEntryTheLookupMatched) {
    writeDb("SAME#1\nOTHER#1\nSAME#1\n", "SAME#first#x#100\nOTHER#o#y#150\nSAME#second#x#200\n");
    lookup({200});
    ASSERT_EQ(state.discFound, 1);
    ASSERT_EQ(saveEntry("SAME", "changed \tx\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("SAME#1\nOTHER#1\nSAME#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("SAME#first#x#100\nOTHER#o#y#150\nSAME#changed #x#200\n"));

    // Now 100 selects the first entry. Renaming it must leave the other SAME, saved above, as it
    // is.
    lookup({100});
    ASSERT_EQ(saveEntry("RENAMED", "r \tx\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("RENAMED#1\nOTHER#1\nSAME#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("RENAMED#r #x#100\nOTHER#o#y#150\nSAME#changed #x#200\n"));
}

// The state shows the title trimmed and in capitals, yet the save has to find the lines as they
// are stored, with three trailing spaces and small letters. The new lines carry the title as
// saved, without the spaces.
TEST_F(titlesEntries, SaveReplacesATitleStoredWithTrailingSpacesOrSmallLetters) {
    writeDb("Low Tide   #2\nEND#1\n", "Low Tide   #h#a#300\nLow Tide   #e#b#67\nEND#e#e#1\n");
    lookup({300, 67});
    ASSERT_STREQ(state.discTitle, "CD: LOW TIDE");
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("LOW TIDE#2\nEND#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("LOW TIDE#Harbour Lights #Third Band#300\nLOW TIDE#Ebb #Fourth Band#67\nEND#e#e#1\n"));
}

// "NO TITLE" is only what the player shows for an empty title. The save must still find the stored
// line that starts with '#', and not append a second entry.
TEST_F(titlesEntries, SaveOfAnEntryWithoutTitleReplacesIt) {
    writeDb("#1\n", "#t#a#100\n");
    lookup({100});
    ASSERT_STREQ(state.discTitle, "CD: NO TITLE");
    ASSERT_EQ(saveEntry("NAMED", "t \ta\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("NAMED#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("NAMED#t #a#100\n"));
}

// The lookup finds nothing, so the first save appends NEW. The second must then treat NEW as the
// matched entry and replace it, with no lookup in between.
TEST_F(titlesEntries, SaveTwiceWithoutLookupKeepsOneEntry) {
    writeDb(exampleTitles, exampleDetails);
    lookup({10});
    ASSERT_EQ(saveEntry("NEW", "a\tb\r\n").code, dbOk);
    ASSERT_EQ(saveEntry("NEWER", "c\td\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf(std::string(exampleTitles) + "NEWER#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf(std::string(exampleDetails) + "NEWER#c#d#10\n"));
}

TEST_F(titlesEntries, SaveFindsTheEntryAgainAfterTheFilesChanged) {
    writeDb(exampleTitles, exampleDetails);
    lookup({300, 67});
    // Someone puts an entry in front of it by hand after the lookup.
    writeDb("FRONT#1\n" + std::string(exampleTitles), "FRONT#f#f#9\n" + std::string(exampleDetails));
    // The entry has moved down by one title line and one detail line since the lookup. A position
    // remembered from then would now point at other lines, so the save has to find the entry
    // afresh.
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("FRONT#1\nEVENING SONGS#3\nLOW TIDE#2\n"));
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("FRONT#f#f#9\n"
                   "EVENING SONGS#Slow River #First Band#185\n"
                   "EVENING SONGS#lanterns #First Band#252\n"
                   "EVENING SONGS#Night Bus #Second Band#179\n"
                   "LOW TIDE#Harbour Lights #Third Band#300\n"
                   "LOW TIDE#Ebb #Fourth Band#67\n"));

    // Once the entry is gone, the save appends it instead of changing another.
    lookup({300, 67});
    ASSERT_EQ(deleteEntry("LOW TIDE").code, dbOk);
    // The state still describes a found entry here, although the delete has removed its lines.
    // FRONT and EVENING SONGS must not be taken in its place.
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("FRONT#1\nEVENING SONGS#3\nLOW TIDE#2\n"));
}

TEST_F(titlesEntries, SaveKeepsSeparatorsAndLineBreaksOutOfTheFiles) {
    writeDb("", "");
    lookup({100, 200});
    // '#' separates fields in the files, so it is dropped from each text, as are TAB, CR and LF
    // within the title. The extra LF before "line" is dropped too and does not use up a track.
    ASSERT_EQ(saveEntry("A#B\tC\r\nD", "x#y\tp#q\r\n\nline\tbreak\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("ABCD#2\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("ABCD#xy#pq#100\nABCD#line#break#200\n"));
    EXPECT_STREQ(state.discTitle, "CD: ABCD");
    EXPECT_STREQ(state.trackInfo[1].trackText, "Track: line");
}

TEST_F(titlesEntries, SaveCutsFieldsToTheirLimits) {
    writeDb("", "");
    lookup({100});
    // Title, track and artist are all longer than their limits: 79 characters are cut to 46, and
    // 50 to 43 and to 42.
    std::string list = std::string(50, 't') + "\t" + std::string(50, 'a') + "\r\n";
    ASSERT_EQ(saveEntry(std::string(79, 'T').c_str(), list.c_str()).code, dbOk);
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf(std::string(46, 'T') + "#" + std::string(43, 't') + "#" + std::string(42, 'a') + "#100\n"));
    EXPECT_EQ(std::string(state.discTitle), "CD: " + std::string(46, 'T'));
    // The title is cut alike in both files, so the next lookup can still bring the entry's lines
    // together.
    lookup({100});
    EXPECT_EQ(state.discFound, 1);
}

TEST_F(titlesEntries, RewritesDropBlankLinesAndKeepAnUnendedLastLine) {
    // Besides the blank lines, the line "X" without a '#' is dropped by the rewrite. HALF has no
    // line end in either file.
    writeDb("\nEVENING SONGS#3\n\nX\nLOW TIDE#2\nHALF#1", std::string("\n") + exampleDetails + "\nHALF#h#a#5");
    lookup({300, 67});
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("EVENING SONGS#3\nLOW TIDE#2\nHALF#1"));
    // HALF's time is 5, so it would match this disc if its unended line were read.
    lookup({5});
    EXPECT_EQ(state.discFound, 0);
    // An appended entry goes in front of the unended line, which stays unseen.
    ASSERT_EQ(saveEntry("NEW", "n\tm\r\n").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("EVENING SONGS#3\nLOW TIDE#2\nNEW#1\nHALF#1"));
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("EVENING SONGS#Slow River #First Band#185\n"
                   "EVENING SONGS#lanterns #First Band#252\n"
                   "EVENING SONGS#Night Bus #Second Band#179\n"
                   "LOW TIDE#Harbour Lights #Third Band#300\n"
                   "LOW TIDE#Ebb #Fourth Band#67\n"
                   "NEW#n#m#5\n"
                   "HALF#h#a#5"));
    lookup({5});
    EXPECT_STREQ(state.discTitle, "CD: NEW");
}

// No disc has been set here, so the save has no track times to write and stops with dbNoDisc
// before touching the files.
TEST_F(titlesEntries, SaveWithoutADiscChangesNothing) {
    writeDb(exampleTitles, exampleDetails);
    std::string before = dbBytes();
    EXPECT_EQ(saveEntry("X", "a\tb\r\n").code, dbNoDisc);
    EXPECT_EQ(dbBytes(), before);
}

// Tracks of both SAME entries come out in file order, with the entry between them left out. The
// title must match in full: neither a trailing space nor a shorter start of it finds anything.
TEST_F(titlesEntries, SearchShowsTheTracksOfEveryEntryOfTheTitle) {
    writeDb("SAME#1\nOTHER#1\nSAME#2\n",
            "SAME#first #x#100\nOTHER#o#y#150\nSAME#second #y#200\nSAME#third#z#201\n");
    EXPECT_EQ(search("SAME"), "first \tx\r\nsecond \ty\r\nthird\tz\r\n");
    EXPECT_EQ(search("OTHER"), "o\ty\r\n");
    EXPECT_EQ(search("SAME "), "");
    EXPECT_EQ(search("SAM"), "");
    EXPECT_EQ(search("NOT STORED"), "");
    // A result that would not fit is cut after its last whole line: the first two lines
    // and the end fill 22 bytes exactly; one byte less has room for the first line only.
    EXPECT_EQ(search("SAME", 22), "first \tx\r\nsecond \ty\r\n");
    EXPECT_EQ(search("SAME", 21), "first \tx\r\n");
    // The first line is 10 bytes, so 11 is the smallest buffer that holds it with the ending zero.
    // With 10 not even one line fits and the result is an empty string.
    EXPECT_EQ(search("SAME", 11), "first \tx\r\n");
    EXPECT_EQ(search("SAME", 10), "");
}

// The titles file decides what exists: detail lines whose title is not listed there are not shown.
TEST_F(titlesEntries, SearchNeedsATitleLine) {
    writeDb("OTHER#1\n", "ORPHAN#t#a#1\nOTHER#o#y#150\n");
    EXPECT_EQ(search("ORPHAN"), "");
}

TEST_F(titlesEntries, SearchOfAMissingDatabaseFindsNothing) {
    EXPECT_EQ(search("ANY"), "");
    EXPECT_FALSE(exists("KORVA.TIT"));
}

TEST_F(titlesEntries, DeleteRemovesEveryEntryOfTheTitle) {
    // The blank title line and the detail line "x" belong to no entry; the rewrite drops them
    // along with both SAME entries.
    writeDb("SAME#1\nOTHER#1\n\nSAME#1\n", "SAME#a#x#100\nOTHER#o#y#150\nSAME#b#x#200\nx\n");
    lookup({100});
    // A copy of the text, since the delete must leave what the player shows unchanged until the
    // next lookup.
    std::string title = state.discTitle;
    ASSERT_EQ(deleteEntry("SAME").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("OTHER#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("OTHER#o#y#150\n"));
    EXPECT_EQ(state.discTitle, title);
    EXPECT_TRUE(strayFiles().empty());
    lookup({100});
    EXPECT_EQ(state.discFound, 0);
}

// Lines the readers see only in part (one longer than the read buffers, a zero byte in
// a line) are copied whole by a rewrite that does not change them.
TEST_F(titlesEntries, RewritesCopyTheLinesTheyKeepByteForByte) {
    // Over a megabyte in one line, so a rewrite has to carry the line across many buffers without
    // splitting or shortening it.
    const std::string longTitle = std::string(1 << 20, 'L') + "#1\r\n";
    const std::string longDetail = std::string(1 << 20, 'D') + "#d#d#1\r\n";
    // The explicit lengths 9 and 13 keep the zero byte inside the strings; without them each
    // string would end at it.
    const std::string zeroTitle("ZE\0RO#1\r\n", 9);
    const std::string zeroDetail("ZERO#z\0#z#7\r\n", 13);
    const std::string titles = longTitle + zeroTitle + crlf("EVENING SONGS#3\nLOW TIDE#2\n");
    const std::string details = longDetail + zeroDetail + crlf(exampleDetails);

    writeFile("KORVA.TIT", titles);
    writeFile("KORVA.DET", details);
    bool found = false;
    ASSERT_EQ(deleteEntry("EVENING SONGS", &found).code, dbOk);
    EXPECT_TRUE(found);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print lines of a megabyte.
    EXPECT_TRUE(readFile("KORVA.TIT") == longTitle + zeroTitle + crlf("LOW TIDE#2\n"));
    EXPECT_TRUE(readFile("KORVA.DET") ==
                longDetail + zeroDetail + crlf("LOW TIDE#Harbour #Third Band#300\nLOW TIDE##Third Band#67\n"));

    // A save in place of an entry behind them finds its own lines, counted as the lookup
    // counts them, and leaves the rest as it stood.
    writeFile("KORVA.TIT", titles);
    writeFile("KORVA.DET", details);
    lookup({300, 67});
    ASSERT_EQ(state.discFound, 1);
    ASSERT_EQ(saveEntry("LOW TIDE", lowTideList).code, dbOk);
    // Title and track count are the same as before, so the titles file must come out identical
    // even though the entry was replaced.
    EXPECT_TRUE(readFile("KORVA.TIT") == titles);
    EXPECT_TRUE(readFile("KORVA.DET") ==
                longDetail + zeroDetail +
                    crlf("EVENING SONGS#Slow River #First Band#185\n"
                         "EVENING SONGS#lanterns #First Band#252\n"
                         "EVENING SONGS#Night Bus #Second Band#179\n"
                         "LOW TIDE#Harbour Lights #Third Band#300\n"
                         "LOW TIDE#Ebb #Fourth Band#67\n"));
    lookup({300, 67});
    EXPECT_EQ(state.discFound, 1);
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: Harbour Lights");
}

TEST_F(titlesEntries, DeleteInFilesWithLoneCrLineEndsRemovesOnlyThatTitle) {
    // Files edited on a system that ends lines with CR alone.
    writeDb("A#1\rB#1\rC#1\r", "A#a#x#100\rB#b#y#200\rC#c#w#300\r");
    bool found = false;
    ASSERT_EQ(deleteEntry("A", &found).code, dbOk);
    EXPECT_TRUE(found);
    // The lines kept stay as they stood, line ends and all.
    EXPECT_EQ(readFile("KORVA.TIT"), "B#1\rC#1\r");
    EXPECT_EQ(readFile("KORVA.DET"), "B#b#y#200\rC#c#w#300\r");
    // `found` is still true from the first delete; the second has to set it to false itself.
    ASSERT_EQ(deleteEntry("A", &found).code, dbOk);
    EXPECT_FALSE(found);
    // Entry C, the last one, is still readable with its CR line ends.
    lookup({300});
    EXPECT_EQ(state.discFound, 1);
}

// BARE has a title line only. A rewrite would drop the blank lines of the details file, so their
// survival shows that this file was not rewritten.
TEST_F(titlesEntries, DeleteOfATitleWithoutDetailLinesRewritesTheTitlesOnly) {
    writeDb("\nBARE#2\nLOW TIDE#2\n", "\nLOW TIDE#Harbour #Third Band#300\n\n");
    std::string details = readFile("KORVA.DET");
    ASSERT_EQ(deleteEntry("BARE").code, dbOk);
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("LOW TIDE#2\n"));
    EXPECT_EQ(readFile("KORVA.DET"), details);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(titlesEntries, DeleteOfATitleNotStoredChangesNothing) {
    writeDb("\nLOW TIDE#2\nNO HASH\n", exampleDetails);
    std::string before = dbBytes();
    // A trailing space, a shorter start, a line without '#' and an empty title set against a blank
    // line: none of them counts as a match. The blank line and "NO HASH" would vanish in a
    // rewrite, so equal bytes also mean that none took place.
    for (const char* title : {"LOW TIDE ", "LOW", "NO HASH", ""}) {
        ASSERT_EQ(deleteEntry(title).code, dbOk);
        EXPECT_EQ(dbBytes(), before) << title;
    }
    EXPECT_TRUE(strayFiles().empty());
}

}  // namespace
