/*
 * Feeds script text to the parser and checks the steps or errors it gives back; no program is
 * started. Valid single lines go through one() and faulty ones through bad(), which also check
 * that the line gave just one step or just one error. Tests about line numbers call parseScript on
 * several lines themselves. Arguments are compared in the form the steps use, such as times in
 * frames, packed positions and numeric ids. The exact wording of errors is checked too, because
 * the runner prints it in its reports.
 */
#include "tools/scenario/script.h"

#include <gtest/gtest.h>

#include "platform/win16.h"
#include "resources/ids.h"

namespace korva::scenario {
namespace {

// Uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed parse the caller gets an empty Step.
Step one(std::string_view line) {
    Script s = parseScript(line);
    EXPECT_TRUE(s.errors.empty()) << line << ": expected " << (s.errors.empty() ? "" : s.errors[0].expected)
                                  << ", got " << (s.errors.empty() ? "" : s.errors[0].got);
    EXPECT_EQ(s.steps.size(), 1u) << line;
    return s.steps.empty() ? Step{} : s.steps[0];
}

// The counterpart of one(): the line must give no step and exactly one error, so a parser that
// reported a follow-on error for the same fault would fail here.
ParseError bad(std::string_view line) {
    Script s = parseScript(line);
    EXPECT_TRUE(s.steps.empty()) << line;
    EXPECT_EQ(s.errors.size(), 1u) << line;
    return s.errors.empty() ? ParseError{} : s.errors[0];
}

TEST(ScenarioScript, QuotedTextsTakeTheirEscapes) {
    // In the raw string the backslashes reach the parser as written, so the parser, not the C++
    // compiler, turns \r\n into line ends. The # inside the quotes does not start a comment.
    Step s = one(R"(file KORVA.INI "[Settings]\r\nWindowPos=\"1,2\"\t\\ # not a comment")");
    EXPECT_EQ(s.op, "file");
    ASSERT_EQ(s.args.size(), 2u);
    EXPECT_EQ(s.args[0].text, "KORVA.INI");
    EXPECT_EQ(s.args[1].text, "[Settings]\r\nWindowPos=\"1,2\"\t\\ # not a comment");
    EXPECT_TRUE(s.args[1].isText);
    // And a report writes them back the same way.
    EXPECT_EQ(quoteText(s.args[1].text), R"("[Settings]\r\nWindowPos=\"1,2\"\t\\ # not a comment")");
    // This form goes one way only: \x is not among the escapes the parser accepts, so a control
    // character like this one can be shown in a report but not read back.
    EXPECT_EQ(quoteText(std::string("a\x01z")), R"("a\x01z")");
}

TEST(ScenarioScript, CommentsBlankLinesAndLineNumbers) {
    Script s = parseScript("# a scenario\r\n\r\n  start   # with a comment\r\nwait 500\n\texpect beeps 0");
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].op, "start");
    EXPECT_EQ(s.steps[0].line, 3);
    EXPECT_EQ(s.steps[1].args[0].number, 500);
    EXPECT_EQ(s.steps[1].line, 4);
    EXPECT_EQ(s.steps[2].op, "expect beeps");
    EXPECT_EQ(s.steps[2].line, 5);
}

TEST(ScenarioScript, TypedArguments) {
    EXPECT_EQ(one("start SW_SHOWMAXIMIZED").args[0].number, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(one("start").args.empty());

    Step disc = one("disc 4:00 0:02.74 12:34.05");
    ASSERT_EQ(disc.args.size(), 3u);
    // Times become frames at 75 to the second: 4:00 is 18000, 0:02.74 is 224 and 12:34.05 is
    // 56555.
    EXPECT_EQ(disc.args[0].number, 240 * 75);
    EXPECT_EQ(disc.args[1].number, 2 * 75 + 74);
    EXPECT_EQ(disc.args[2].number, (12 * 60 + 34) * 75 + 5);

    // The position is packed with the track in the lowest byte, then minute, second and frame.
    // 2:1:30:74 gives 0x4A1E0102.
    EXPECT_EQ(one("expect position 2:1:30:74").args[0].number, 2 | 1 << 8 | 30 << 16 | 74 << 24);
    // Hex digits may be in either case, and red ends up in the highest of the three bytes.
    EXPECT_EQ(one("expect pixel 10 20 #C0c0FF").args[2].number, 0xC0C0FF);
    // The first # is followed by six hex digits and is a colour; the second is not and starts a
    // comment, so three arguments remain.
    EXPECT_EQ(one("expect pixel 10 20 #000000 # black").args.size(), 3u);
    EXPECT_EQ(one("expect rect main 0 0 10 10").args[0].number, kMainWindow);
    // Coordinates may be negative, unlike the time of a wait step, where -5 is an error.
    EXPECT_EQ(one("click-at -5 20").args[0].number, -5);

    // The index stays part of the field's name. The value's type comes from its quotes: -1 is a
    // number, while "Track1" is a text.
    Step field = one("expect field buttonState[3] -1");
    EXPECT_EQ(field.args[0].text, "buttonState[3]");
    EXPECT_FALSE(field.args[1].isText);
    EXPECT_EQ(field.args[1].number, -1);
    Step text = one(R"(expect field trackInfo[0].trackText "Track1")");
    EXPECT_TRUE(text.args[1].isText);
    EXPECT_EQ(text.args[1].text, "Track1");

    Step click = one("click 130 right-page");
    EXPECT_EQ(click.args[0].number, 130);
    EXPECT_EQ(click.args[1].text, "right-page");
    EXPECT_EQ(one("drive image discs/one.cue").args[1].text, "discs/one.cue");
    EXPECT_EQ(one("aux error 6").args[1].number, 6);
    EXPECT_EQ(one("expect checked sysmenu 254 yes").args[0].text, "sysmenu");
}

// Controls and commands may be named as resources/ids.h names them; numbers stay valid.
TEST(ScenarioScript, IdsByTheirNamesInTheIdsHeader) {
    EXPECT_EQ(one("click IDC_PLAY").args[0].number, IDC_PLAY);
    EXPECT_EQ(one("click IDC_VOLLEFT right-page").args[0].number, IDC_VOLLEFT);
    EXPECT_EQ(one("choose IDM_ABOUT").args[0].number, IDM_ABOUT);
    EXPECT_EQ(one("expect checked popup IDM_ONTOP yes").args[1].number, IDM_ONTOP);
    EXPECT_EQ(one("expect text IDC_PROG_TOTAL \"0:00\"").args[0].number, IDC_PROG_TOTAL);
    EXPECT_EQ(one("expect rect IDC_EDIT_LIST 0 0 1 1").args[0].number, IDC_EDIT_LIST);
    EXPECT_EQ(one("expect size main 1 1").args[0].number, kMainWindow);
    // A plain number still works and means the same as the name, as IDC_PLAY is 122.
    EXPECT_EQ(one("click 122").args[0].number, IDC_PLAY);
}

TEST(ScenarioScript, KeyNamesWithModifiers) {
    // One step can hold many keys, each an argument with its own modifiers. Letters are stored as
    // capitals, because the virtual key code of a letter is its capital: alt+m gives 'M'.
    Step k = one("key shift+tab alt+m alt+space ctrl+v enter esc f1 delete backspace left 7");
    ASSERT_EQ(k.args.size(), 11u);
    EXPECT_EQ(k.args[0].key.vk, VK_TAB);
    EXPECT_TRUE(k.args[0].key.shift);
    EXPECT_FALSE(k.args[0].key.alt);
    EXPECT_EQ(k.args[1].key.vk, 'M');
    EXPECT_TRUE(k.args[1].key.alt);
    EXPECT_EQ(k.args[2].key.vk, VK_SPACE);
    EXPECT_TRUE(k.args[2].key.alt);
    EXPECT_EQ(k.args[3].key.vk, 'V');
    EXPECT_TRUE(k.args[3].key.ctrl);
    EXPECT_EQ(k.args[4].key.vk, VK_RETURN);
    EXPECT_EQ(k.args[5].key.vk, VK_ESCAPE);
    EXPECT_EQ(k.args[6].key.vk, VK_F1);
    EXPECT_EQ(k.args[7].key.vk, VK_DELETE);
    EXPECT_EQ(k.args[8].key.vk, VK_BACK);
    EXPECT_EQ(k.args[9].key.vk, VK_LEFT);
    EXPECT_EQ(k.args[10].key.vk, '7');
}

// Bad lines are told apart: what the line needed and what it had, as a report shows them.
TEST(ScenarioScript, BadLinesSayWhatWasExpected) {
    // One faulty line with the two halves of its report. A single wrong word is shown in quotes in
    // got, whereas a wrong number of arguments shows the whole line as it stands, as in "wait 1
    // 2".
    struct Case {
        const char* line;
        const char* expected;
        const char* got;
    };
    const Case cases[] = {
        {R"(type "abc)", "a closing quote", "the end of the line"},
        {R"(type "a\qb")", R"(an escape \" \\ \t \r or \n)", R"("\q")"},
        {R"(type "ab"cd)", "a space after a quoted text", R"("c")"},
        {R"(file x"y" "z")", "a space before a quoted text", R"("x")"},
        {"frobnicate 3", "a step", R"("frobnicate")"},
        {"expect frob 3", "an expectation after expect", R"("frob")"},
        {"expect", "an expectation after expect", "the end of the line"},
        {"wait soon", "a number from 0 for MS", R"("soon")"},
        {"wait -5", "a number from 0 for MS", R"("-5")"},
        {"wait 1 2", "wait MS", "wait 1 2"},
        {"click 70000", "a control id", R"("70000")"},
        {"click IDC_PLAYY", "a name of resources/ids.h", R"("IDC_PLAYY")"},
        // The header's counts are no ids.
        {"expect exists trackButtonCount", "a name of resources/ids.h", R"("trackButtonCount")"},
        {"click 12a", "a control id", R"("12a")"},
        {"click 130 middle", "left-arrow|right-arrow|left-page|right-page", R"("middle")"},
        {"click", "click ID or click ID left-arrow|right-arrow|left-page|right-page", "click"},
        {"expect text 159 Ready", "a quoted text for TEXT", R"("Ready")"},
        {"disc 4:60", "a time m:ss or m:ss.ff", R"("4:60")"},
        {"disc 4:00.75", "a time m:ss or m:ss.ff", R"("4:00.75")"},
        {"disc", "disc T1 T2 ...", "disc"},
        {"expect position 0:1:2:3", "a position t:m:s:f", R"("0:1:2:3")"},
        // "#12345" is no colour, so it starts a comment and the colour is missing.
        {"expect pixel 1 2 #12345", "expect pixel X Y #RRGGBB", "expect pixel 1 2"},
        {"key hyper+x", "a key such as enter, esc, tab, shift+tab, alt+m, ctrl+v", R"("hyper+x")"},
        {"start SW_BIGGER", "a show command SW_...", R"("SW_BIGGER")"},
        {R"(file ../KORVA.INI "x")", "a file name without a directory", R"("../KORVA.INI")"},
        {R"(expect file-missing "a/b")", "a file name without a directory", R"("a/b")"},
        {"drive cloud", "sim|none|demo", R"("cloud")"},
        {"expect field curTrack three", "a number or a quoted text", R"("three")"},
        {R"("start")", "a step", R"("start")"},
    };
    for (const Case& c : cases) {
        // bad() adds its own checks for every row: no step, and one error only. The line is
        // streamed into each message so that a failure names its row.
        ParseError e = bad(c.line);
        EXPECT_EQ(e.line, 1) << c.line;
        EXPECT_EQ(e.expected, c.expected) << c.line;
        EXPECT_EQ(e.got, c.got) << c.line;
    }
}

// Parsing goes on after an error, so one run shows all the faults. The good lines, start and
// close, still become steps; it is the runner that refuses a script with errors.
TEST(ScenarioScript, EveryBadLineIsReportedWithItsNumber) {
    Script s = parseScript("start\nwait x\nclose\nexpect exit zero\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 2);
    EXPECT_EQ(s.errors[1].line, 4);
    EXPECT_EQ(s.steps.size(), 2u);
}

TEST(ScenarioScript, TimesParse) {
    uint32_t f = 0;
    EXPECT_TRUE(parseTime("0:00", f));
    EXPECT_EQ(f, 0u);
    EXPECT_TRUE(parseTime("99:59.74", f));
    // 5999 seconds and 74 frames make 449999, one frame short of 100 minutes.
    EXPECT_EQ(f, (99u * 60 + 59) * 75 + 74);
    // Minutes need at least one digit, and seconds and frames exactly two each, so "1:5", "1:055"
    // and "1:05.7" all fail. Only the result is checked here, not what is left in f.
    for (const char* bad : {"", "1", "1:5", "1:055", ":05", "1:05.", "1:05.7", "a:05", "1:05:00"})
        EXPECT_FALSE(parseTime(bad, f)) << bad;
}

}  // namespace
}  // namespace korva::scenario
