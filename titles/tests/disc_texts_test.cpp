// A disc's own texts saved as its entry: what the files hold afterwards and what the
// player shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "titles/disc_texts.h"
#include "titles/lookup.h"
#include "titles/tests/db_fixture.h"

namespace {

// Checks how storeDiscTexts turns the texts of a disc into database lines and into the player's
// state. Each test sets the disc's track times, runs lookupDisc so that the state says whether the
// disc is already known, fills `texts` and stores it, then compares both files and the state.
// `texts` starts zeroed, so a field that a test does not set is an empty string.
class titlesDiscTexts : public DbFixture {
protected:
    DiscTexts texts{};
    void set(char* field, const char* text) { std::snprintf(field, discTextSize, "%s", text); }
};

TEST_F(titlesDiscTexts, AnUnknownDiscsTextsBecomeAnOrdinaryEntry) {
    writeDb("LOW TIDE#1\n", "LOW TIDE#Ebb #Band#67\n");
    setDisc({185, 252, 179});
    ASSERT_EQ(lookupDisc().code, dbOk);
    ASSERT_EQ(state.discFound, 0);
    set(texts.title, "Caf\xC3\xA9 #1 \xE2\x80\x94 Nights\tLive");
    set(texts.performer, "Bj\xC3\xB6rk & \xC5\x81ukasz");
    set(texts.tracks[0].title, "Opening\r\nLine");
    set(texts.tracks[1].title, "\xCE\xA9mega");
    set(texts.tracks[1].performer, "Guest\x01Star");
    // track 3: neither title nor performer of its own
    bool stored = false;
    ASSERT_EQ(storeDiscTexts(texts, &stored).code, dbOk);
    EXPECT_TRUE(stored);
    // Code page 1252, capitals in the title, no '#', TAB or line break in a field.
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("LOW TIDE#1\nCAF\xE9 1 \x97 NIGHTSLIVE#3\n"));
    // The Polish capital has no place in code page 1252 and becomes a plain L, the Greek capital
    // becomes '?', and the control byte 0x01 becomes a space. Track 2 keeps its own performer;
    // tracks 1 and 3 take the disc's.
    EXPECT_EQ(readFile("KORVA.DET"),
              crlf("LOW TIDE#Ebb #Band#67\n"
                   "CAF\xE9 1 \x97 NIGHTSLIVE#OpeningLine#Bj\xF6rk & Lukasz#185\n"
                   "CAF\xE9 1 \x97 NIGHTSLIVE#?mega#Guest Star#252\n"
                   "CAF\xE9 1 \x97 NIGHTSLIVE##Bj\xF6rk & Lukasz#179\n"));
    EXPECT_STREQ(state.discTitle, "CD: CAF\xE9 1 \x97 NIGHTSLIVE");
    EXPECT_EQ(state.discFound, 1);

    // The lookup finds it from now on, as an entry the user typed.
    ASSERT_EQ(lookupDisc().code, dbOk);
    EXPECT_EQ(state.discFound, 1);
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: OpeningLine");
    // The file keeps the empty title of track 3; the lookup puts the number in its place for
    // display.
    EXPECT_STREQ(state.trackInfo[2].trackText, "Track: Track3");
    EXPECT_STREQ(state.trackInfo[2].artistText, "Artist: Bj\xF6rk & Lukasz");
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(titlesDiscTexts, FieldsAreCutToTheEditorsLengthsAndAPerformerStandsInForATitle) {
    setDisc({100});
    ASSERT_EQ(lookupDisc().code, dbOk);
    std::string longText(150, 'x');
    set(texts.performer, "Only A Performer");
    set(texts.tracks[0].title, longText.c_str());
    set(texts.tracks[0].performer, longText.c_str());
    bool stored = false;
    ASSERT_EQ(storeDiscTexts(texts, &stored).code, dbOk);
    ASSERT_TRUE(stored);
    // With texts.title empty, the performer in capitals serves as the entry's title.
    EXPECT_EQ(readFile("KORVA.TIT"), crlf("ONLY A PERFORMER#1\n"));
    EXPECT_EQ(readFile("KORVA.DET"), crlf("ONLY A PERFORMER#" + std::string(trackLimit, 'x') + "#" +
                                          std::string(artistLimit, 'x') + "#100\n"));
}

TEST_F(titlesDiscTexts, ADiscWithoutTextsIsLeftAlone) {
    writeDb("LOW TIDE#1\n", "LOW TIDE#Ebb #Band#67\n");
    setDisc({185, 252});
    ASSERT_EQ(lookupDisc().code, dbOk);
    std::string before = dbBytes();
    set(texts.tracks[0].title, "A track title alone names no disc");
    // Starts as true, so the false below must come from the call.
    bool stored = true;
    EXPECT_EQ(storeDiscTexts(texts, &stored).code, dbOk);
    EXPECT_FALSE(stored);
    EXPECT_EQ(dbBytes(), before);
    EXPECT_STREQ(state.discTitle, "CD: No Title");
}

}  // namespace
