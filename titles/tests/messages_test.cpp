// Database failures reach the user as message boxes owned by the calling window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/testing/harness.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "titles/entries.h"
#include "titles/messages.h"
#include "titles/tests/db_fixture.h"

namespace {

using korva::testing::Harness;

// Runs database operations on behalf of a real owner window and checks the message boxes that
// result. program() registers the class and creates the window inside a message loop, and the
// tests then run each operation through Harness::call. That call returns while a box is still
// open, so a test can inspect the box, press its button and wait until the program is idle again.
LRESULT ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class titlesMessages : public DbFixture {
protected:
    // The window handle is written through owner when the loop's setup runs, so the caller's
    // variable must outlive the Harness; the tests declare it first.
    static std::function<int()> program(HWND* owner) {
        return korva::testing::messageLoop([owner] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ownerProc;
            wc.lpszClassName = "TitlesOwner";
            RegisterClass(&wc);
            *owner = CreateWindow("TitlesOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                  300, 200, 0, 0, 0, nullptr);
        });
    }
};

TEST_F(titlesMessages, ALookupThatCannotOpenTheFilesSaysSo) {
    snprintf(state.titPath, sizeof state.titPath, "%s/missing/KORVA.TIT", dir.c_str());
    snprintf(state.detPath, sizeof state.detPath, "%s/missing/KORVA.DET", dir.c_str());
    setDisc({300, 67});
    HWND owner;
    Harness h(program(&owner));
    korva::msgbox::clearShown();
    // This overload shows the failure itself, so its result needs no handling here.
    h.call([&] { lookupDisc(owner); });
    auto box = korva::msgbox::current();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Can't Open Datafile");
    EXPECT_EQ(box->owner, owner);
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->buttons.size(), 1u);
    ASSERT_TRUE(korva::msgbox::press(IDOK));
    h.waitIdle();
    EXPECT_FALSE(korva::msgbox::current());
    EXPECT_STREQ(state.discTitle, "No Title");
}

TEST_F(titlesMessages, AFailedSaveIsShownAndASuccessfulLookupShowsNothing) {
    writeDb(exampleTitles, exampleDetails);
    setDisc({300, 67});
    // A directory under the name of the detail work file keeps saveEntry from creating that file.
    // The database files stay readable, so the lookup still succeeds.
    ASSERT_EQ(mkdir(path("korva.dmp").c_str(), 0755), 0);
    HWND owner;
    Harness h(program(&owner));
    korva::msgbox::clearShown();
    h.call([&] { lookupDisc(owner); });
    EXPECT_FALSE(korva::msgbox::current());
    EXPECT_STREQ(state.discTitle, "CD: LOW TIDE");
    // saveEntry only returns its result; showDbFailure turns it into the box.
    h.call([&] { showDbFailure(owner, saveEntry("CHANGED", "a\tb\r\n")); });
    auto box = korva::msgbox::current();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Can't Write Datafile");
    ASSERT_TRUE(korva::msgbox::press(IDOK));
    h.waitIdle();
    // Closed boxes stay in the list, so a count of 1 proves that the lookup added none.
    EXPECT_EQ(korva::msgbox::shown().size(), 1u);
}

}  // namespace
