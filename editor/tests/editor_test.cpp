// The disc editor: its track-list rules on the text alone, and a save that cannot write
// the database, run on the player on the headless screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/state.h"
#include "editor/editor_text.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "titles/db_files.h"

namespace {

// A list of two tracks as the editor fills it: "Alpha \tOne\r\nBeta \tTwo\r\n".
std::string line(const std::string& title, const std::string& artist) { return title + " \t" + artist + "\r\n"; }

bool full(const std::string& text, int caret) {
    return fieldIsFull(text.c_str(), static_cast<int>(text.size()), caret);
}

TEST(EditorText, TitlesTakeFortyTwoCharactersTheFirstLineFortyThreeArtistsTwentyNine) {
    std::string title41(40, 't');  // with the space before the TAB: 41
    std::string artist28(28, 'a');
    struct Case {
        std::string text;
        int caret;
        bool refused;
        const char* what;
    };
    std::string second = line("x", "y");
    const Case cases[] = {
        {second + line(title41, "y"), static_cast<int>(second.size()), false, "42nd character of a second title"},
        {second + line(title41 + "t", "y"), static_cast<int>(second.size()), true, "43rd character of a second title"},
        {line(title41 + "t", "y"), 0, false, "43rd character of the first title"},
        {line(title41 + "tt", "y"), 0, true, "44th character of the first title"},
        {line("x", artist28), 5, false, "29th character of an artist"},
        {line("x", artist28 + "a"), 5, true, "30th character of an artist"},
        {line("x", artist28 + "a"), 32, true, "30th character typed at the artist's end"},
        {"x \t" + artist28 + "aaaaa", 3, false, "an artist of a last line without line end"},
    };
    for (const Case& c : cases) EXPECT_EQ(full(c.text, c.caret), c.refused) << c.what;
}

TEST(EditorText, BackspaceNeverErasesASeparatorFromItsRight) {
    std::string text = line("Alpha", "One") + line("Beta", "Two");
    EXPECT_TRUE(backspaceErasesSeparator(text.c_str(), 7));    // after the TAB
    EXPECT_TRUE(backspaceErasesSeparator(text.c_str(), 12));   // at the start of line 2
    EXPECT_FALSE(backspaceErasesSeparator(text.c_str(), 6));   // after the title's space
    EXPECT_FALSE(backspaceErasesSeparator(text.c_str(), 0));
}

TEST(EditorText, TabGoesFromFieldToFieldAndRoundToTheStart) {
    std::string text = line("Alpha", "One") + line("Beta", "Two");
    int n = static_cast<int>(text.size());
    struct Step {
        int from, start, end;
    };
    // Title 1 (0-5 and its space), artist 1 (7-9, Tab takes its CR too), title 2 (12-16),
    // artist 2 (18-20), the empty end, then round to the start.
    const Step steps[] = {{0, 7, 11}, {11, 12, 17}, {17, 18, 22}, {22, 23, 23}, {23, 0, 6}};
    for (const Step& s : steps) {
        int start = -1, end = -1;
        nextField(text.c_str(), n, s.from, &start, &end);
        EXPECT_EQ(start, s.start) << "from " << s.from;
        EXPECT_EQ(end, s.end) << "from " << s.from;
    }
    // Letting go of the Tab key then leaves the artist selected without its CR.
    int start = -1, end = -1;
    ASSERT_TRUE(firstTouchedField(text.c_str(), n, 7, 11, &start, &end));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 10);
}

TEST(EditorText, ASelectionAcrossASeparatorShrinksToTheFirstFieldItTouches) {
    std::string text = line("Alpha", "One");
    int start = -1, end = -1;
    ASSERT_TRUE(firstTouchedField(text.c_str(), static_cast<int>(text.size()), 2, 9, &start, &end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 6);
    ASSERT_TRUE(firstTouchedField(text.c_str(), static_cast<int>(text.size()), 6, 12, &start, &end));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 10);
    // Within one field, or only a part of the first field touched: left as it is.
    EXPECT_FALSE(firstTouchedField(text.c_str(), static_cast<int>(text.size()), 1, 4, &start, &end));
    EXPECT_FALSE(firstTouchedField(text.c_str(), static_cast<int>(text.size()), 3, 3, &start, &end));
}

TEST(EditorText, SingleArtistFillsMissingTitlesAndStaysInItsBuffers) {
    char out[singleArtistSize];
    buildSingleArtistList((line("Alpha", "Miles") + "Beta \tX\r\n").c_str(), 4, out, sizeof out);
    EXPECT_STREQ(out, "Alpha  \tMiles\r\nBeta  \tMiles\r\nTrack3 \tMiles\r\nTrack4 \tMiles\r\n");

    // No TAB at all: an empty artist, every title by its number.
    buildSingleArtistList("just text", 2, out, sizeof out);
    EXPECT_STREQ(out, "Track1 \t\r\nTrack2 \t\r\n");

    // Titles and the artist far too long, separators inside: each cut to its limit,
    // nothing of one title in the next, and only whole lines in the 2048 bytes.
    std::string longTitle(300, 'T'), longArtist(300, 'A');
    std::string list;
    for (int t = 0; t < maxTracks; ++t) list += longTitle + "\t" + longArtist + "\r\n";
    buildSingleArtistList(list.c_str(), maxTracks, out, sizeof out);
    std::string expected = std::string(singleTitleLimit, 'T') + " \t" + std::string(singleArtistLimit, 'A') + "\r\n";
    std::string result = out;
    ASSERT_LT(result.size(), sizeof out);
    ASSERT_EQ(result.size() % expected.size(), 0u);
    EXPECT_EQ(result.size() / expected.size(), (sizeof out - 1) / expected.size());
    for (size_t at = 0; at < result.size(); at += expected.size()) EXPECT_EQ(result.substr(at, expected.size()), expected);
}

// ---- The editor on the player ----

int runPlayer() {
    static char commandLine[] = "";
    return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
}

int failCreate(DbIoStep step) { return step == dbStepCreate ? EACCES : 0; }

TEST(DiscEditor, ASaveThatCannotWriteTellsTheUserChangesNoFileAndKeepsTheTyping) {
    korva::testing::TempDir dir;
    const std::string titles = "OLD DISC#2\r\n";
    const std::string details = "OLD DISC#One #A#100\r\nOLD DISC#Two #B#200\r\n";
    dir.write("KORVA.TIT", titles);
    dir.write("KORVA.DET", details);
    korva::kernel::testing::setModulePath(dir.file("korva"));
    korva::mm::sim::reset();
    korva::mm::selectDrive("sim");
    korva::mm::sim::insertDisc({180 * 75, 250 * 75});
    korva::testing::Harness h(runPlayer);
    h.advance(1000);

    h.click(GetDlgItem(state.hMainWnd, IDC_RESET));
    HWND editor{};
    h.call([&] { editor = GetActiveWindow(); });
    ASSERT_NE(editor, state.hMainWnd);
    h.click(GetDlgItem(editor, IDC_EDIT_TITLE));
    h.call([&] { SendDlgItemMessage(editor, IDC_EDIT_TITLE, EM_SETSEL, 0, MAKELPARAM(0, 100)); });
    h.type("NEW NAME");

    dbIoHook = failCreate;
    h.click(GetDlgItem(editor, IDC_EDIT_SAVE));
    std::optional<korva::msgbox::Info> box = korva::msgbox::current();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->text, "Can't Write Datafile");
    EXPECT_EQ(box->owner, editor);
    ASSERT_TRUE(korva::msgbox::press(IDOK));
    h.waitIdle();
    dbIoHook = nullptr;

    EXPECT_EQ(dir.read("KORVA.TIT"), titles);
    EXPECT_EQ(dir.read("KORVA.DET"), details);
    EXPECT_STREQ(state.discTitle, "CD: No Title");
    bool open = false;
    std::string typed;
    h.call([&] {
        open = IsWindow(editor) && GetActiveWindow() == editor;
        char text[80] = "";
        GetDlgItemText(editor, IDC_EDIT_TITLE, text, sizeof text);
        typed = text;
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(typed, "NEW NAME");

    // The same save once the files can be written.
    h.click(GetDlgItem(editor, IDC_EDIT_SAVE));
    EXPECT_EQ(dir.read("KORVA.TIT"), titles + "NEW NAME#2\r\n");
    EXPECT_STREQ(state.discTitle, "CD: NEW NAME");
    h.call([] { SendMessage(state.hMainWnd, WM_CLOSE, 0, 0); });
    korva::kernel::testing::setModulePath("");
}

}  // namespace
