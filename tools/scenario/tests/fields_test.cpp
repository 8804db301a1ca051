/*
 * Checks that names such as trackInfo[0].trackText resolve to places in the global state record,
 * and that values can be read and written there. findField() turns a name into a FieldRef or fills
 * in an error phrase; readField() and writeField() then work on that reference. The tests set
 * state directly and read it back by name, or write by name and look at state. Nothing here resets
 * the record, so a value set by one test is still there for the next in the same process.
 */
#include "tools/scenario/fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/state.h"

namespace korva::scenario {
namespace {

// A name that does not resolve is recorded as a failure without ending the test: the caller gets a
// default FieldValue and its later comparisons still run.
FieldValue read(const char* name) {
    std::string error;
    std::optional<FieldRef> ref = findField(name, error);
    EXPECT_TRUE(ref) << name << ": expected " << error;
    return ref ? readField(*ref) : FieldValue{};
}

TEST(ScenarioFields, ScalarsArraysAndMembersReadTheStateRecord) {
    state.curTrack = 7;
    state.buttonState[3] = 2;
    state.buttonState[20] = 1;
    std::strcpy(state.trackInfo[0].trackText, "Track: Intro");
    state.trackInfo[19].seconds = -3;
    state.panelRects[2].right = 99;
    state.setParms.dwTimeFormat = 10;
    EXPECT_EQ(read("curTrack"), FieldValue(7LL));
    EXPECT_EQ(read("buttonState[3]"), FieldValue(2LL));
    EXPECT_EQ(read("buttonState[20]"), FieldValue(1LL));
    EXPECT_EQ(read("seekTarget"), FieldValue(-1LL));
    EXPECT_EQ(read("discTitle"), FieldValue(std::string("No Title")));
    EXPECT_EQ(read("trackInfo[0].trackText"), FieldValue(std::string("Track: Intro")));
    EXPECT_EQ(read("trackInfo[19].seconds"), FieldValue(-3LL));
    EXPECT_EQ(read("panelRects[2].right"), FieldValue(99LL));
    EXPECT_EQ(read("setParms.dwTimeFormat"), FieldValue(10LL));
    EXPECT_EQ(read("errorTexts[1]"), FieldValue(std::string("Unable to open the CD Audio device")));
    EXPECT_EQ(read("statusTexts[3]"), FieldValue(std::string("Paused")));
}

TEST(ScenarioFields, NumbersCanBeSetTextsAndHandlesCannot) {
    std::string error;
    std::optional<FieldRef> list = findField("programList[2]", error);
    std::optional<FieldRef> seek = findField("seekTarget", error);
    std::optional<FieldRef> title = findField("discTitle", error);
    std::optional<FieldRef> handle = findField("hMainWnd", error);
    // The writes below dereference these, so a failed lookup has to end the test here.
    ASSERT_TRUE(list && seek && title && handle);
    EXPECT_TRUE(writeField(*list, 5));
    EXPECT_EQ(state.programList[2], 5);
    // The neighbour must stay 0, which catches a write that lands one element too low.
    EXPECT_EQ(state.programList[1], 0);
    EXPECT_TRUE(writeField(*seek, -1));
    EXPECT_EQ(state.seekTarget, -1);
    EXPECT_FALSE(writeField(*title, 1));
    EXPECT_FALSE(writeField(*handle, 1));
    EXPECT_EQ(read("discTitle"), FieldValue(std::string("No Title")));
}

TEST(ScenarioFields, BadNamesSayWhatTheyNeed) {
    struct Case {
        const char* name;
        const char* error;
    };
    // An index of -1 gets the same message as x, since a sign does not count as an index at all;
    // 21 is a number but one past the last element, so it gets the range message.
    const Case cases[] = {
        {"curTrak", "a field of the player state"},
        {"buttonState", "an index in brackets after buttonState"},
        {"buttonState[21]", "an index 0 to 20 for buttonState"},
        {"buttonState[-1]", "an index in brackets after buttonState"},
        {"buttonState[x]", "an index in brackets after buttonState"},
        {"curTrack[1]", "curTrack without an index"},
        {"trackInfo[0]", "a member of trackInfo[...] such as .trackText"},
        {"trackInfo[20].trackText", "an index 0 to 19 for trackInfo"},
        {"trackInfo[0].title", "a member of trackInfo[...] such as .trackText"},
        {"openParms.nothing", "a field of the player state"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(findField(c.name, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

}  // namespace
}  // namespace korva::scenario
