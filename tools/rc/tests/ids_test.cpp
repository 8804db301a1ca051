// Named ids: the constants read from a header and put in place of the script's names.
#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "tools/rc/ids.h"
#include "tools/rc/parser.h"

namespace {

using namespace korva::rc;

// Mixes lines that must be read with near misses that must be skipped without an error. The final
// comparison is against the whole map, so a near miss that slipped in would fail the test as
// surely as a lost constant.
TEST(RcIds, ReadsTheConstantLinesOfAHeader) {
    IdNames names;
    auto error = readIdNames(
        "#pragma once\n"
        "// constexpr int COMMENTED = 1; is a comment, not a constant\n"
        "constexpr int IDC_PLAY = 122;\n"
        "  constexpr   int IDM_HEX=0x100;  // trailing comment\n"
        "constexpr int IDC_LAST = IDC_PLAY + 3;\n"            // not a plain number: left alone
        "constexpr bool isPlay(int id) { return id == 122; }\n"
        "constexpr int IDC_PLAY = 122;\n"                     // the same number again is fine
        "\tconstexpr\tint\tIDC_TABS\t=\t7\t;\n"
        "constexpr int IDC_NO_DIGITS = 0x;\n"
        "constexpr integer IDC_OTHER_TYPE = 1;\n"
        "constexpr int 9ID = 1;\n"
        "constexpr int IDC_UNENDED = 1\n",
        names);
    ASSERT_FALSE(error) << error->message;
    // IDM_HEX is 0x100, so 256. The repeated IDC_PLAY leaves one entry, and IDC_LAST is absent
    // because its value starts with a name, not a digit.
    EXPECT_EQ(names, (IdNames{{"IDC_PLAY", 122}, {"IDM_HEX", 256}, {"IDC_TABS", 7}}));

    // Each case has the header text, the line the error must name, counted from 1, and the exact
    // message. The two blank lines before BIG show that skipped lines are counted as well.
    struct Bad {
        const char* text;
        int line;
        const char* says;
    } bad[] = {
        {"constexpr int A = 1;\nconstexpr int A = 2;\n", 2, "A is given two numbers, 1 and 2"},
        {"\n\nconstexpr int BIG = 65536;\n", 3, "BIG is 65536, above 65535"},
    };
    for (const Bad& b : bad) {
        // A fresh map for each case, so that names read in one cannot clash with those of the
        // next.
        IdNames n;
        auto e = readIdNames(b.text, n);
        // Must stop the test here when there is no error, since the lines below dereference it.
        ASSERT_TRUE(e) << b.text;
        EXPECT_EQ(e->line, b.line) << b.text;
        EXPECT_EQ(e->message, b.says) << b.text;
    }
}

// Follows ids from script text through parseScript and applyIdHeaders in the three places that
// hold them: a dialog control, an item nested in a popup, and an accelerator.
TEST(RcIds, NamesInControlsMenusAndAcceleratorsBecomeNumbers) {
    korva::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    dir.write("ids.h", "constexpr int IDC_FIRST = 102;\nconstexpr int IDM_HELP = 257;\n");
    ParseResult r = parseScript(
        "IDS \"ids.h\"\n"
        "DIALOG D 0, 0, 10, 10\n"
        "  STYLE WS_POPUP\n"
        "  CONTROL BUTTON, \"1\", IDC_FIRST, 0, 0, 1, 1, WS_CHILD\n"
        "  CONTROL BUTTON, \"20\", IDC_FIRST + 19, 0, 0, 1, 1, WS_CHILD\n"
        "  CONTROL BUTTON, \"OK\", IDOK, 0, 0, 1, 1, WS_CHILD\n"
        "END\n"
        "MENU M\n"
        "  POPUP \"p\"\n"
        "    ITEM \"&Help\", IDM_HELP\n"
        "  END\n"
        "END\n"
        "ACCELERATORS A\n"
        "  \"h\", IDM_HELP, ALT\n"
        "END\n");
    ASSERT_FALSE(r.error) << r.error->message;
    std::vector<std::string> files;
    std::string where;
    auto error = applyIdHeaders(r.script, dir.path(), files, where);
    ASSERT_FALSE(error) << error->message;
    // The path is recorded as joined from the base directory and the name in the script.
    EXPECT_EQ(files, std::vector<std::string>{dir.file("ids.h")});
    const auto& controls = r.script.dialogs.at(0).controls;
    EXPECT_EQ(controls.at(0).id.terms, std::vector<std::string>{"102u"});
    // 102 from the header plus the script's 19.
    EXPECT_EQ(controls.at(1).id.terms, std::vector<std::string>{"121u"});
    EXPECT_EQ(controls.at(2).id.terms, std::vector<std::string>{"IDOK"});  // the platform's, for C++
    // The item sits one level down, so this also covers the recursion into a popup's children.
    EXPECT_EQ(r.script.menus.at(0).entries.at(0).children.at(0).id.terms, std::vector<std::string>{"257u"});
    EXPECT_EQ(r.script.accelerators.at(0).entries.at(0).id.terms, std::vector<std::string>{"257u"});
}

// Both errors belong to the script, so each must carry a line of the script and not one of a
// header.
TEST(RcIds, ReportsAMissingHeaderAndARangePastTheLimit) {
    korva::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<std::string> files;
    std::string where;

    ParseResult missing = parseScript("\n\nIDS \"nowhere.h\"\n");
    ASSERT_FALSE(missing.error);
    auto error = applyIdHeaders(missing.script, dir.path(), files, where);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 3);
    EXPECT_NE(error->message.find("cannot read"), std::string::npos) << error->message;

    // 65535 is the largest number a header may give, so reading it succeeds and the error can only
    // come from adding 1 in the script.
    dir.write("ids.h", "constexpr int IDC_TOP = 65535;\n");
    ParseResult past = parseScript(
        "IDS \"ids.h\"\nMENU M\n  ITEM \"x\", IDC_TOP + 1\nEND\n");
    ASSERT_FALSE(past.error);
    error = applyIdHeaders(past.script, dir.path(), files, where);
    ASSERT_TRUE(error);
    // The line of the ITEM, where the sum is written, not that of the IDS statement.
    EXPECT_EQ(error->line, 3);
    EXPECT_EQ(error->message, "IDC_TOP + 1 is 65536, above 65535");
}

}  // namespace
