/*
 * Drives BUTTON controls with simulated mouse and keyboard input and checks three things: the
 * messages the parent gets, the state BM_GETSTATE reports, and the pixels on screen. Each test
 * first starts a parent whose window procedure appends what it receives to the shared notes list,
 * then acts and reads that list back. Owner-drawn buttons are painted by that parent, red when
 * selected and blue otherwise, so a pixel shows which state was last asked for.
 */
#include "platform/user/controls/tests/control_fixture.h"

namespace korva::user::controls::testing {
namespace {

class ButtonTest : public ControlTest {
protected:
    HWND button;
    void startOwnerDrawn() {
        start([this](HWND p) {
            button = makeControl(p, "BUTTON", "7", BS_OWNERDRAW | WS_TABSTOP, 10, 10, 17, 18, 108);
            // Gives the parent a 100 ms tick, by which the first test sees that messages still
            // flow while the button is held.
            SetTimer(p, 1, 100, nullptr);
        });
    }
    Note lastDraw() {
        auto draws = notesOf(WM_DRAWITEM);
        // With nothing drawn yet this is an empty Note whose itemState is 0, so a check for a set
        // flag fails instead of reading past the list.
        return draws.empty() ? Note{} : draws.back();
    }
    bool pushedState() { return (send(button, BM_GETSTATE) & BST_PUSHED) != 0; }
};

TEST_F(ButtonTest, OwnerDrawnButtonIsDrawnSelectedWhileHeldAndClicksOnRelease) {
    startOwnerDrawn();
    Note first = lastDraw();
    EXPECT_EQ(first.ctlType, UINT(ODT_BUTTON));
    EXPECT_EQ(first.wParam, 108u);
    EXPECT_EQ(first.itemAction, UINT(ODA_DRAWENTIRE));
    EXPECT_EQ(first.itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(first.hwndItem, button);
    EXPECT_EQ(first.rcItem.right - first.rcItem.left, 17);
    EXPECT_EQ(first.rcItem.bottom - first.rcItem.top, 18);
    EXPECT_FALSE(pushedState());

    POINT c = h->centreOf(button);
    h->press(c.x, c.y);
    EXPECT_EQ(lastDraw().itemState & ODS_SELECTED, UINT(ODS_SELECTED));
    EXPECT_EQ(lastDraw().itemAction, UINT(ODA_SELECT));
    EXPECT_TRUE(pushedState());
    // Pixels read as 0xRRGGBB, so red is 0xFF0000 here although the COLORREF made by RGB(255, 0,
    // 0) is 0x0000FF.
    EXPECT_EQ(h->pixel(c.x, c.y), 0xFF0000u);  // the parent's selected picture

    // Held for a second: the parent's timer goes on and the button stays pushed.
    notes.clear();
    h->advance(1000);
    // 1000 ms at one tick per 100 ms.
    EXPECT_EQ(notesOf(WM_TIMER).size(), 10u);
    EXPECT_TRUE(pushedState());
    EXPECT_TRUE(notesOf(WM_COMMAND).empty());

    h->release(c.x, c.y);
    auto commands = notesOf(WM_COMMAND);
    // ASSERT stops the test here, before commands[0] could index an empty list.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 108u);
    EXPECT_EQ(commands[0].lo, button.value);
    EXPECT_EQ(commands[0].hi, BN_CLICKED);
    EXPECT_EQ(lastDraw().itemState & ODS_SELECTED, 0u);
    EXPECT_FALSE(pushedState());
    EXPECT_EQ(h->pixel(c.x, c.y), 0x0000FFu);
}

TEST_F(ButtonTest, PointerLeavingTheHeldButtonPopsItOutAndReleaseOutsideDoesNotClick) {
    startOwnerDrawn();
    POINT c = h->centreOf(button);
    h->press(c.x, c.y);
    // The button is 17 pixels wide, so 40 to the right of its centre is well outside.
    h->moveTo(c.x + 40, c.y);
    EXPECT_FALSE(pushedState());
    EXPECT_EQ(lastDraw().itemState & ODS_SELECTED, 0u);
    // Coming back with the mouse button still down pushes it in again.
    h->moveTo(c.x, c.y);
    EXPECT_TRUE(pushedState());
    h->moveTo(c.x + 40, c.y);
    h->release(c.x + 40, c.y);
    EXPECT_TRUE(notesOf(WM_COMMAND).empty());
    EXPECT_FALSE(pushedState());
}

TEST_F(ButtonTest, SpaceOnTheFocusedButtonPressesAndClicks) {
    startOwnerDrawn();
    h->call([this] { SetFocus(button); });
    EXPECT_EQ(lastDraw().itemState & ODS_FOCUS, UINT(ODS_FOCUS));
    EXPECT_EQ(send(button, BM_GETSTATE) & BST_FOCUS, BST_FOCUS);
    h->keyDown(VK_SPACE);
    EXPECT_TRUE(pushedState());
    // The click belongs to the key's release, so no command may have come yet.
    EXPECT_TRUE(notesOf(WM_COMMAND).empty());
    h->keyUp(VK_SPACE);
    EXPECT_FALSE(pushedState());
    ASSERT_EQ(notesOf(WM_COMMAND).size(), 1u);
}

TEST_F(ButtonTest, SetStateShowsPushedWithoutAClick) {
    startOwnerDrawn();
    send(button, BM_SETSTATE, TRUE);
    EXPECT_TRUE(pushedState());
    EXPECT_EQ(lastDraw().itemState & ODS_SELECTED, UINT(ODS_SELECTED));
    send(button, BM_SETSTATE, FALSE);
    EXPECT_FALSE(pushedState());
    EXPECT_TRUE(notesOf(WM_COMMAND).empty());
}

// The 3.1 push button: black outline without its corner pixels (two pixels thick on the
// default button), white light top-left, grey shadow bottom-right; pushed, a shadow at
// the top-left instead.
TEST_F(ButtonTest, PushButtonsHaveTheThreeOneLook) {
    HWND plain, def;
    start([&](HWND p) {
        plain = makeControl(p, "BUTTON", "OK", BS_PUSHBUTTON, 10, 10, 60, 24, 1);
        def = makeControl(p, "BUTTON", "OK", BS_DEFPUSHBUTTON, 100, 10, 60, 24, 2);
    });
    auto px = [&](HWND b, int x, int y) {
        POINT p = at(b, x, y);
        // Turns a point inside the button into the screen point that pixel() takes.
        return h->pixel(p.x, p.y);
    };
    EXPECT_EQ(px(plain, 0, 0), 0xFFFFFFu);  // corner: the CTLCOLOR_BTN brush (window white)
    EXPECT_EQ(px(plain, 1, 0), 0x000000u);
    EXPECT_EQ(px(plain, 0, 1), 0x000000u);
    EXPECT_EQ(px(plain, 1, 1), 0xFFFFFFu);   // light
    // In a 60 x 24 button the outline lies on column 59 and row 23, so (58, 22) is the first pixel
    // inside it at the bottom right.
    EXPECT_EQ(px(plain, 58, 22), 0x808080u); // shadow
    EXPECT_EQ(px(plain, 5, 5), 0xC0C0C0u);   // face
    EXPECT_EQ(px(def, 1, 1), 0x000000u);     // second ring of the default button
    // The thicker outline moves the light one pixel further in than on the plain button.
    EXPECT_EQ(px(def, 2, 2), 0xFFFFFFu);

    POINT c = h->centreOf(plain);
    h->press(c.x, c.y);
    EXPECT_EQ(px(plain, 1, 1), 0x808080u);
    // Pushed, the bottom-right shadow gives way to the face colour.
    EXPECT_EQ(px(plain, 58, 22), 0xC0C0C0u);
    h->release(c.x, c.y);
    EXPECT_EQ(px(plain, 1, 1), 0xFFFFFFu);
    ASSERT_EQ(notesOf(WM_COMMAND).size(), 1u);
    EXPECT_EQ(notesOf(WM_COMMAND)[0].wParam, 1u);
}

}  // namespace
}  // namespace korva::user::controls::testing
