// The dialog manager, menus, accelerators and message boxes driven through the harness:
// real input, the virtual clock and nested modal loops on the program's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kernel/resources.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/user/help/help_state.h"
#include "platform/testing/harness.h"
#include "platform/testing/temp_dir.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "platform/win16.h"

using korva::testing::Harness;
using korva::testing::messageLoop;
namespace res = korva::res;

namespace {

// A focusable test control; its style's low bits pick what WM_GETDLGCODE answers, so the
// dialog manager is tested apart from the real controls.
constexpr DWORD kPlain = 0, kDefPush = 1, kPush = 2;

// The two lowest style bits choose the answer. kPlain gets 0, so the dialog manager sees neither a
// button nor a control that wants keys for itself.
LRESULT testControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) {
        switch (GetWindowLong(h, GWL_STYLE) & 3) {
            case kDefPush: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            case kPush: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;
// The numbers are the id, then x, y, width and height in dialog units. The group begun by 10 lasts
// until the next WS_GROUP at 1, so arrows move between 10 and 11. Item 11 has no WS_TABSTOP, so
// Tab goes 10, 1, 100 and round again.
const res::DialogItem testItems[] = {
    {"TestCtl", "&Name", 10, 10, 10, 60, 12, kItem | WS_TABSTOP | WS_GROUP | kPlain},
    {"TestCtl", "", 11, 10, 26, 60, 12, kItem | kPlain},
    {"TestCtl", "OK", 1, 10, 60, 28, 9, kItem | WS_TABSTOP | WS_GROUP | kDefPush},
    {"TestCtl", "&Done", 100, 60, 18, 11, 11, kItem | WS_TABSTOP | kPush},
};
const res::DialogItem privateItems[] = {
    {"TestCtl", "", 20, 0, 0, 11, 11, kItem | WS_TABSTOP | kPlain},
};
// One or more of each control kind. The ids are used by everyProc to fill the controls and by the
// test to check who asked for colours; 17 is owner-drawn and gets its picture from WM_DRAWITEM.
const res::DialogItem everyItems[] = {
    {"STATIC", "&Title:", 10, 8, 8, 40, 8, kItem | SS_LEFT},
    {"EDIT", "KORVA", 11, 52, 6, 140, 12, kItem | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"STATIC", "A centred static line", 12, 8, 22, 184, 8, kItem | SS_CENTER},
    {"LISTBOX", "", 13, 8, 34, 84, 62, kItem | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP},
    {"EDIT", "", 14, 100, 34, 92, 38, kItem | WS_BORDER | WS_VSCROLL | ES_MULTILINE | WS_TABSTOP},
    {"SCROLLBAR", "", 15, 100, 78, 92, 8, kItem | SBS_HORZ},
    {"SCROLLBAR", "", 16, 184, 88, 8, 40, kItem | SBS_VERT},
    {"BUTTON", "", 17, 8, 100, 84, 14, kItem | BS_OWNERDRAW},
    {"BUTTON", "OK", IDOK, 100, 112, 36, 14, kItem | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDCANCEL, 140, 112, 36, 14, kItem | WS_TABSTOP | BS_PUSHBUTTON},
};
// Positions and sizes are dialog units that the pixel test converts by hand, so changing them
// changes its expected numbers. AbsDlg names no font and is therefore measured in the system font.
const res::DialogTemplate dialogs[] = {
    {"Every", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 10, 10, 200, 134, "Every control",
     nullptr, "MS Sans Serif", 8, everyItems},
    {"TestDlg", WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 20, 20, 160, 100, "Test", nullptr, "MS Sans Serif",
     8, testItems},
    {"AbsDlg", WS_POPUP | DS_ABSALIGN, 96, 56, 40, 20, "", nullptr, nullptr, 0, {}},
    {"Private", WS_POPUP | WS_SYSMENU | DS_SETFONT, 0, 0, 311, 92, "", "PrivCls", "MS Sans Serif", 8, privateItems},
};
// The separator counts as a position, which puts "Auto&play" at index 2 and makes five item
// rectangles in all.
const res::MenuItem popItems[] = {
    {res::MenuKind::Item, "&Restore", 251, false, false, false, nullptr, 0},
    {res::MenuKind::Separator, "", 0, false, false, false, nullptr, 0},
    {res::MenuKind::Item, "Auto&play", 254, false, false, false, nullptr, 0},
    {res::MenuKind::Item, "&Greyed", 258, false, true, false, nullptr, 0},
    {res::MenuKind::Item, "&About", 256, false, false, false, nullptr, 0},
};
// The closing 5 is the length of popItems and must change with it.
const res::MenuItem barItems[] = {{res::MenuKind::Popup, "&pop", 0, false, false, false, popItems, 5}};
const res::MenuTemplate menus[] = {{"cdmenu", barItems}};
const res::AccelEntry accEntries[] = {{'m', 252, false, false, false, true}, {'h', 257, false, false, false, true}};
// The tests load this as "ACC_TABLE", the menu as "CDMENU" and one dialog as "testdlg", so they
// also check that resource names match without regard to case.
const res::AccelTable accels[] = {{"Acc_table", accEntries}};
const res::ResourceTable table{"dialog_harness_test", dialogs, menus, accels, {}, {}, {}};

struct Command {
    HWND hwnd;
    UINT msg;
    WPARAM id;
    LPARAM lp;
};
// Filled by ownerProc and testDlgProc in order of arrival. Tests compare its size to prove that an
// action sent nothing.
std::vector<Command> commands;
int timerTicks = 0;
// Keeps the handle after the dialog closes, so a test can ask IsWindow whether it was destroyed.
HWND dialogOpen;
// Results of modal calls made through Harness::call, which return after call() does.
int result = -99;

LRESULT ownerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER: ++timerTicks; return 0;
        case WM_COMMAND:
        case WM_SYSCOMMAND:
            commands.push_back({h, msg, wp, lp});
            // System commands are noted and still go to DefWindowProc, which carries out the move,
            // minimise, restore and close that the tests look at. WM_COMMAND ends here.
            if (msg == WM_SYSCOMMAND) break;
            return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

BOOL testDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: dialogOpen = h; return TRUE;
        case WM_COMMAND:
            commands.push_back({h, msg, wp, lp});
            // IDOK and IDCANCEL are only noted: Enter and Escape leave this dialog open.
            if (wp == 100) EndDialog(h, 7);
            return TRUE;
    }
    return FALSE;
}

std::vector<UINT> privateMessages;
LRESULT privateProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    privateMessages.push_back(msg);
    // A window class used for a dialog must pass its messages to DefDlgProc, not DefWindowProc, to
    // get the dialog keyboard and focus handling.
    return DefDlgProc(h, msg, wp, lp);
}

void registerClasses() {
    // One structure is reused for three classes, so a field keeps its value for the later ones.
    // cbWndExtra is set just before PrivCls because DefDlgProc needs DLGWINDOWEXTRA bytes in the
    // window.
    WNDCLASS wc{};
    wc.lpfnWndProc = testControlProc;
    wc.lpszClassName = "TestCtl";
    RegisterClass(&wc);
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "Owner";
    RegisterClass(&wc);
    wc.lpfnWndProc = privateProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "PrivCls";
    RegisterClass(&wc);
}

class DialogHarness : public ::testing::Test {
protected:
    // The recorders are globals and would carry over from one test to the next. The value -99
    // stands for a modal call that has not returned. The resource table has to be registered
    // before a test loads anything from it.
    void SetUp() override {
        res::registerTable(&table);
        commands.clear();
        timerTicks = 0;
        dialogOpen = HWND();
        result = -99;
        privateMessages.clear();
        korva::msgbox::clearShown();
    }
    void TearDown() override { res::unregisterTable(&table); }

    // A program whose loop passes messages to the accelerator table first.
    static std::function<int()> program(HWND* owner) {
        // Holds a pointer to the test's own variable and writes it when the program starts. The
        // tests declare owner before the Harness, so it outlives the harness.
        return [owner] {
            registerClasses();
            *owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, 0, 0, 0, nullptr);
            SetActiveWindow(*owner);
            // One tick per 100 ms of the virtual clock is the base of the tick counts the tests
            // expect.
            SetTimer(*owner, 1, 100, nullptr);
            HACCEL acc = LoadAccelerators(0, "ACC_TABLE");
            MSG m;
            // Ends when GetMessage returns 0 for WM_QUIT, whose wParam becomes the exit code.
            while (GetMessage(&m, 0, 0, 0)) {
                // A message taken as an accelerator must not be translated or dispatched too, or
                // the key would act twice.
                if (TranslateAccelerator(*owner, acc, &m)) continue;
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            return static_cast<int>(m.wParam);
        };
    }

    // GetFocus answers for the calling thread, so the question is put on the program's thread
    // through call().
    HWND focus(Harness& h) {
        HWND f;
        h.call([&] { f = GetFocus(); });
        return f;
    }
    int focusId(Harness& h) {
        int id = 0;
        h.call([&] { id = GetDlgCtrlID(GetFocus()); });
        return id;
    }
};

TEST_F(DialogHarness, ModalDialogTakesTheKeyboardWhileItsOwnerKeepsItsTimer) {
    HWND owner;
    Harness h(program(&owner));
    // call() comes back while DialogBox is still in its modal loop. That is why result is still
    // -99 below and why the test can go on to send keys.
    h.call([&] { result = DialogBox(0, "testdlg", owner, testDlgProc); });
    ASSERT_TRUE(dialogOpen);
    EXPECT_EQ(result, -99);
    bool ownerEnabled = true;
    h.call([&] { ownerEnabled = IsWindowEnabled(owner); });
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(focusId(h), 10);

    // Enter and Escape reach the procedure as IDOK (the default button) and IDCANCEL.
    h.key(VK_RETURN);
    h.key(VK_ESCAPE);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].id, IDOK);
    EXPECT_EQ(commands[1].id, IDCANCEL);
    EXPECT_EQ(HIWORD(commands[0].lp), BN_CLICKED);
    EXPECT_TRUE(IsWindow(dialogOpen));

    // The owner's timer goes on: ten ticks of 100 ms in a second.
    int before = timerTicks;
    h.advance(1000);
    EXPECT_EQ(timerTicks - before, 10);

    // Arrows stay in the group of 10 and 11; Tab and Shift+Tab walk the tab stops.
    h.key(VK_DOWN);
    EXPECT_EQ(focusId(h), 11);
    h.key(VK_DOWN);
    EXPECT_EQ(focusId(h), 10);
    // From 10 the walk is 1, then 100, then back to 10, past 11, which is no tab stop.
    h.key(VK_TAB);
    EXPECT_EQ(focusId(h), 1);
    h.key(VK_TAB);
    EXPECT_EQ(focusId(h), 100);
    h.key(VK_TAB);
    EXPECT_EQ(focusId(h), 10);
    // The two flags after the key are Alt and Shift.
    h.key(VK_TAB, false, true);
    EXPECT_EQ(focusId(h), 100);
    h.key('N', true);  // Alt+N: the mnemonic of "&Name"
    EXPECT_EQ(focusId(h), 10);

    // Enter on a focused push button presses that button, which ends the dialog.
    h.key(VK_TAB);
    h.key(VK_TAB);
    EXPECT_EQ(focusId(h), 100);
    h.key(VK_RETURN);
    EXPECT_EQ(result, 7);
    h.call([&] { ownerEnabled = IsWindowEnabled(owner); });
    EXPECT_TRUE(ownerEnabled);
    EXPECT_FALSE(IsWindow(dialogOpen));
}

TEST_F(DialogHarness, TemplatesBecomePixelsWithTheDialogFont) {
    HWND owner, dlg, abs, priv;
    Harness h(program(&owner));
    RECT ownerClient{}, dlgRect{}, okRect{}, doneRect{}, absRect{};
    h.call([&] {
        // CreateDialog is modeless and returns at once, so several dialogs can be measured in one
        // call.
        dlg = CreateDialog(0, "TestDlg", owner, testDlgProc);
        abs = CreateDialog(0, "AbsDlg", owner, nullptr);
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        // Just the origin is needed, so the right and bottom edges stay 0.
        ownerClient = RECT{o.x, o.y, 0, 0};
        GetWindowRect(dlg, &dlgRect);
        GetWindowRect(GetDlgItem(dlg, 1), &okRect);
        GetWindowRect(GetDlgItem(dlg, 100), &doneRect);
        GetWindowRect(abs, &absRect);
    });
    ASSERT_TRUE(dlg);
    // 20, 20 units from the owner's client origin: 30 and 33 pixels with base units 6 x 13.
    EXPECT_EQ(dlgRect.left - ownerClient.left, 30);
    // 20 * 13 / 8 = 32.5, rounded up to 33; the x side is exact at 20 * 6 / 4 = 30.
    EXPECT_EQ(dlgRect.top - ownerClient.top, 33);
    // OK is 28 by 9 units: 28 * 6 / 4 = 42, and 9 * 13 / 8 = 14.6 gives 15. The 11 by 11 button
    // below gives 16.5 and 17.9, hence 17 and 18.
    EXPECT_EQ(okRect.right - okRect.left, 42);
    EXPECT_EQ(okRect.bottom - okRect.top, 15);
    EXPECT_EQ(doneRect.right - doneRect.left, 17);
    EXPECT_EQ(doneRect.bottom - doneRect.top, 18);
    // DS_ABSALIGN: from the screen's origin, in system-font units (8 x 16).
    EXPECT_EQ(absRect.left, 192);
    EXPECT_EQ(absRect.top, 112);

    // A private class with no dialog procedure: its own procedure sees the creation and
    // WM_INITDIALOG, the controls exist and the first tab stop takes the focus.
    h.call([&] {
        priv = CreateDialog(0, "Private", 0, nullptr);
        ShowWindow(priv, SW_SHOW);
    });
    ASSERT_TRUE(priv);
    // Tells whether a message arrived at all, not when or how often.
    auto seen = [&](UINT m) { return std::find(privateMessages.begin(), privateMessages.end(), m) != privateMessages.end(); };
    EXPECT_TRUE(seen(WM_CREATE));
    EXPECT_TRUE(seen(WM_INITDIALOG));
    RECT pr{};
    HWND item;
    h.call([&] {
        GetWindowRect(priv, &pr);
        item = GetDlgItem(priv, 20);
    });
    // 311 * 6 / 4 = 466.5 and 92 * 13 / 8 = 149.5, both rounded up. The template has no caption or
    // border, so the window is as large as its client area.
    EXPECT_EQ(pr.right - pr.left, 467);
    EXPECT_EQ(pr.bottom - pr.top, 150);
    EXPECT_TRUE(item);
    EXPECT_EQ(focus(h), item);
}

TEST_F(DialogHarness, TrackPopupMenuReturnsTheChoiceAsACommand) {
    HWND owner;
    Harness h(program(&owner));
    HMENU bar, pop;
    h.call([&] {
        bar = LoadMenu(0, "CDMENU");
        pop = GetSubMenu(bar, 0);
        CheckMenuItem(pop, 254, MF_BYCOMMAND | MF_CHECKED);
    });
    ASSERT_TRUE(pop);
    // As with a modal dialog, call() returns while the menu is still tracking, which leaves the
    // test free to click and type.
    auto open = [&] { h.call([&] { TrackPopupMenu(pop, TPM_LEFTALIGN, 150, 150, 0, owner, nullptr); }); };

    // By mouse: a click on "Auto&play".
    open();
    auto menu = korva::menu::openPopup();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->itemRects.size(), 5u);
    // The popup was put at 150, 150; the first item lies one pixel further in on both axes.
    EXPECT_EQ(menu->itemRects[0].left, 151);
    EXPECT_EQ(menu->itemRects[0].top, 151);
    int before = timerTicks;
    h.advance(500);  // timers run while the menu is open
    EXPECT_EQ(timerTicks - before, 5);
    RECT r = menu->itemRects[2];
    // The middle of the rectangle is well clear of the neighbouring items.
    h.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_FALSE(korva::menu::openPopup());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(commands[0].id, 254u);

    // By keyboard: Down skips the separator; Enter chooses; a greyed item gives nothing.
    open();
    // The first Down selects item 0; the second steps over the separator at 1 and lands on 2.
    h.key(VK_DOWN);
    h.key(VK_DOWN);
    EXPECT_EQ(korva::menu::openPopup()->selected, 2);
    h.key(VK_RETURN);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].id, 254u);
    open();
    // "Auto&play" also begins with an A, but its mnemonic is p, so the letter a means "&About"
    // alone.
    h.type("a");  // the mnemonic of "&About"
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[2].id, 256u);
    open();
    // Choosing the greyed item closes the menu without a command. The count of 3 at the end covers
    // this, the Escape and the click outside together.
    h.type("g");
    EXPECT_FALSE(korva::menu::openPopup());
    open();
    h.key(VK_ESCAPE);
    EXPECT_FALSE(korva::menu::openPopup());
    open();
    h.click(5, 5);  // outside: closes, chooses nothing
    EXPECT_FALSE(korva::menu::openPopup());
    EXPECT_EQ(commands.size(), 3u);
}

TEST_F(DialogHarness, SystemMenuOpensOnAltSpaceAndSendsSystemCommands) {
    HWND owner;
    Harness h(program(&owner));
    HMENU sys;
    h.call([&] {
        // With FALSE this is the window's own copy of the system menu, so it can be extended
        // without touching other windows.
        sys = GetSystemMenu(owner, FALSE);
        AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
        AppendMenu(sys, MF_STRING, 254, "Auto&play");
    });
    ASSERT_TRUE(sys);
    h.key(VK_SPACE, true);
    auto menu = korva::menu::openPopup();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->menu, sys);
    // Restore is greyed for a normal window; Close is not.
    UINT restore = 0, close = 0;
    h.call([&] {
        restore = GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND);
        close = GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND);
    });
    EXPECT_TRUE(restore & MF_GRAYED);
    EXPECT_FALSE(close & MF_GRAYED);
    // The mnemonic of the added "Auto&play". An item of the system menu arrives as WM_SYSCOMMAND
    // even when the program added it.
    h.type("p");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().msg, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(commands.back().id, 254u);

    // Alt+character without a mnemonic is SC_KEYMENU with the character, which beeps.
    int beeps = h.beeps();
    // X is neither in the accelerator table, which has m and h, nor a menu mnemonic. The character
    // arrives in lower case in lp.
    h.key('X', true);
    EXPECT_EQ(commands.back().id, static_cast<WPARAM>(SC_KEYMENU));
    EXPECT_EQ(commands.back().lp, 'x');
    EXPECT_EQ(h.beeps(), beeps + 1);

    // Move from the keyboard: an outline follows the arrows, Enter puts the window there,
    // Escape leaves it where it was.
    RECT before{}, after{};
    h.call([&] { GetWindowRect(owner, &before); });
    // The move runs a loop of its own inside SendMessage, so the arrow keys are sent after call()
    // has come back.
    h.call([&] { SendMessage(owner, WM_SYSCOMMAND, SC_MOVE, 0); });
    h.key(VK_RIGHT);
    h.key(VK_RIGHT);
    h.key(VK_DOWN);
    h.key(VK_RETURN);
    h.call([&] { GetWindowRect(owner, &after); });
    // One arrow key moves the outline by 8 pixels: two to the right make 16, one down makes 8.
    EXPECT_EQ(after.left - before.left, 16);
    EXPECT_EQ(after.top - before.top, 8);
    h.call([&] { SendMessage(owner, WM_SYSCOMMAND, SC_MOVE, 0); });
    h.key(VK_LEFT);
    h.key(VK_ESCAPE);
    // before is reused here for the position after the cancelled move, which must equal the one
    // reached earlier.
    h.call([&] { GetWindowRect(owner, &before); });
    EXPECT_EQ(before.left, after.left);

    // The default handling minimises, restores and closes.
    bool iconic = false;
    h.call([&] { SendMessage(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0); iconic = IsIconic(owner); });
    EXPECT_TRUE(iconic);
    h.call([&] { SendMessage(owner, WM_SYSCOMMAND, SC_RESTORE, 0); iconic = IsIconic(owner); });
    EXPECT_FALSE(iconic);
    // Alt+F4 goes through the default handling as a close, which destroys the owner.
    h.key(0x73 /* F4 */, true);
    EXPECT_FALSE(IsWindow(owner));
}

TEST_F(DialogHarness, AcceleratorsTurnAltCharactersIntoCommands) {
    HWND owner;
    Harness h(program(&owner));
    h.key('M', true);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(commands.back().id, 252u);
    // A high word of 1 marks a WM_COMMAND that came from an accelerator; a menu choice has 0
    // there.
    EXPECT_EQ(HIWORD(commands.back().lp), 1);
    h.key('H', true);
    EXPECT_EQ(commands.back().id, 257u);
    size_t n = commands.size();
    h.type("m");  // a plain m is no accelerator
    EXPECT_EQ(commands.size(), n);
}

TEST_F(DialogHarness, MessageBoxIsModalAndTheHarnessCanReadAndPressIt) {
    HWND owner;
    Harness h(program(&owner));
    // The null caption is deliberate input: the box has to show "Error" instead.
    h.call([&] { result = MessageBox(owner, "Unable to open the CD Audio device", nullptr, MB_ICONEXCLAMATION); });
    auto box = korva::msgbox::current();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->text, "Unable to open the CD Audio device");
    EXPECT_EQ(box->owner, owner);
    bool ownerEnabled = true;
    h.call([&] { ownerEnabled = IsWindowEnabled(owner); });
    EXPECT_FALSE(ownerEnabled);
    // The exclamation icon is drawn: yellow inside its triangle.
    RECT br = h.windowRect(box->hwnd);
    bool yellow = false;
    for (int y = br.top; y < br.top + 80 && !yellow; ++y)
        for (int x = br.left; x < br.left + 80 && !yellow; ++x) yellow = h.pixel(x, y) == 0xFFFF00;
    EXPECT_TRUE(yellow);
    int before = timerTicks;
    h.advance(300);
    EXPECT_EQ(timerTicks - before, 3);

    ASSERT_TRUE(korva::msgbox::press(IDOK));
    // press() merely queues the click, so result is not set until the program has worked through
    // its input.
    h.waitIdle();
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(korva::msgbox::current());
    h.call([&] { ownerEnabled = IsWindowEnabled(owner); });
    EXPECT_TRUE(ownerEnabled);

    // Yes/No: Escape does nothing (no Cancel), No answers IDNO; Enter takes the default.
    h.call([&] { result = MessageBox(owner, "Save?", "KORVA", MB_YESNO | MB_ICONQUESTION); });
    ASSERT_TRUE(korva::msgbox::current());
    EXPECT_EQ(korva::msgbox::current()->caption, "KORVA");
    // A Yes/No box has no OK button, so press() returns false and sends no input; the box must
    // still be there for the Escape test.
    EXPECT_FALSE(korva::msgbox::press(IDOK));
    h.key(VK_ESCAPE);
    EXPECT_TRUE(korva::msgbox::current());
    ASSERT_TRUE(korva::msgbox::press(IDNO));
    h.waitIdle();
    EXPECT_EQ(result, IDNO);
    h.call([&] { result = MessageBox(owner, "Again?", "KORVA", MB_YESNO); });
    // No MB_DEFBUTTON flag was given, so the first button, Yes, is the default.
    h.key(VK_RETURN);
    EXPECT_EQ(result, IDYES);
    // The history keeps closed boxes: the three opened since SetUp cleared it.
    EXPECT_EQ(korva::msgbox::shown().size(), 3u);
}

TEST_F(DialogHarness, WinHelpShowsTheIndexOfTheFileBesideTheProgramAndFollowsLinks) {
    korva::testing::TempDir dir;  // removed even when an assertion ends the test early
    // Makes the temporary directory the program's own directory, where WinHelp is to find the
    // file. The calls spell it in lower case, so the match must ignore case as well.
    korva::kernel::testing::setModulePath(dir.file("korva"));
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // WinHelp reads it.
    std::ofstream(dir.file("KORVA.HLP")) << "@title KORVA Help\r\n@topic index Contents\r\n"
                                        "* [[play|Playing a disc]]\r\n@topic play Playing a disc\r\nPress Play.\r\n";
    HWND owner;
    Harness h(program(&owner));
    BOOL ok = FALSE;
    h.call([&] { ok = WinHelp(owner, "korva.hlp", HELP_INDEX, 0); });
    EXPECT_TRUE(ok);
    auto v = korva::help::viewer();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->topic, "index");
    EXPECT_EQ(h.windowText(v->hwnd), "KORVA Help");
    ASSERT_EQ(v->links.size(), 3u);  // the three words of "Playing a disc"
    // The last word carries the same target topic as the first, so a click on any of the three
    // should lead to "play".
    EXPECT_EQ(v->links[2].first, "play");
    RECT link = v->links[0].second;
    h.click((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    EXPECT_EQ(korva::help::viewer()->title, "Playing a disc");
    h.call([&] { ok = WinHelp(owner, "korva.hlp", HELP_QUIT, 0); });
    EXPECT_FALSE(korva::help::viewer());

    // A missing file is a message box, and no viewer.
    h.call([&] { result = WinHelp(owner, "missing.hlp", HELP_INDEX, 0); });
    auto box = korva::msgbox::current();
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("missing.hlp"), std::string::npos);
    EXPECT_FALSE(korva::help::viewer());
    h.key(VK_ESCAPE);
    EXPECT_FALSE(korva::msgbox::current());
    EXPECT_EQ(result, FALSE);
    // The module path is global to the process and is cleared for the tests that follow.
    korva::kernel::testing::setModulePath("");
}

std::vector<std::pair<int, int>> colorRequests;  // control id and CTLCOLOR_ type
BOOL everyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG:
            dialogOpen = h;
            for (const char* t : {"01  Overture", "02  Allegro", "03  Adagio", "04  Rondo", "05  Finale", "06  Encore",
                                  "07  Coda", "08  Reprise"})
                SendDlgItemMessage(h, 13, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
            // Index 1 selects the second entry, so the picture shows a selected row.
            SendDlgItemMessage(h, 13, LB_SETCURSEL, 1, 0);
            SetDlgItemText(h, 14, "Tracks and\r\nartists here");
            // FALSE asks for no redraw, as the dialog is still being set up. The thumbs end at 30
            // of 100 and 7 of 10, away from both ends.
            SetScrollRange(GetDlgItem(h, 15), SB_CTL, 0, 100, FALSE);
            SetScrollPos(GetDlgItem(h, 15), SB_CTL, 30, FALSE);
            SetScrollRange(GetDlgItem(h, 16), SB_CTL, 0, 10, FALSE);
            SetScrollPos(GetDlgItem(h, 16), SB_CTL, 7, FALSE);
            return TRUE;
        case WM_CTLCOLOR:
            // The low word of lp is the asking window and the high word the CTLCOLOR_ type. FALSE
            // below leaves the default colours in place, so recording does not alter the picture.
            colorRequests.emplace_back(GetDlgCtrlID(HWND(LOWORD(lp))), HIWORD(lp));
            return FALSE;
        case WM_DRAWITEM: {
            // lp carries a pointer to the drawing request; its DC and rectangle belong to the
            // sender and are just borrowed here.
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(di->hDC, &di->rcItem, b);
            DeleteObject(b);
            SetTextColor(di->hDC, RGB(0, 255, 0));
            SetBkMode(di->hDC, TRANSPARENT);
            DrawText(di->hDC, "Owner-drawn", -1, &di->rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            return TRUE;
        }
        case WM_COMMAND:
            // Ending with the id itself lets the tests see in result which button closed the
            // dialog.
            if (wp == IDOK || wp == IDCANCEL) EndDialog(h, wp);
            return TRUE;
    }
    return FALSE;
}

// Every control kind in one dialog: each is created, paints after asking its parent for
// its colours with its own CTLCOLOR_ type, and the picture is kept when KORVA_TEST_DIALOG_PNG
// names a file.
TEST_F(DialogHarness, DialogWithEveryControlKind) {
    // SetUp does not clear this list, so the test does it before the first paint.
    colorRequests.clear();
    HWND owner;
    Harness h(program(&owner));
    h.call([&] { result = DialogBox(0, "Every", owner, everyProc); });
    ASSERT_TRUE(dialogOpen);
    for (int id : {10, 11, 12, 13, 14, 15, 16, 17, IDOK, IDCANCEL}) {
        HWND c;
        h.call([&] { c = GetDlgItem(dialogOpen, id); });
        EXPECT_TRUE(c) << id;
    }
    // Looks for the exact pair, so a control that asked with the wrong type does not count.
    auto asked = [&](int id, int type) {
        return std::find(colorRequests.begin(), colorRequests.end(), std::make_pair(id, type)) != colorRequests.end();
    };
    EXPECT_TRUE(asked(10, CTLCOLOR_STATIC));
    EXPECT_TRUE(asked(12, CTLCOLOR_STATIC));
    EXPECT_TRUE(asked(11, CTLCOLOR_EDIT));
    EXPECT_TRUE(asked(14, CTLCOLOR_EDIT));
    EXPECT_TRUE(asked(13, CTLCOLOR_LISTBOX));
    EXPECT_TRUE(asked(15, CTLCOLOR_SCROLLBAR));
    EXPECT_TRUE(asked(16, CTLCOLOR_SCROLLBAR));
    EXPECT_TRUE(asked(IDOK, CTLCOLOR_BTN));
    // A dialog has no control id and is recorded as 0.
    EXPECT_TRUE(asked(0, CTLCOLOR_DLG));  // the dialog's own background
    if (const char* path = std::getenv("KORVA_TEST_DIALOG_PNG")) {
        EXPECT_TRUE(h.screenshot(path));
    }
    // The focus is in the single-line edit, the first tab stop, so Enter goes to the default
    // button, OK.
    h.key(VK_RETURN);
    EXPECT_EQ(result, IDOK);
}

// The system menu's Move from the keyboard gives the focus back to the control that had
// it, so Return then presses the default button: in a dialog and in a message box.
TEST_F(DialogHarness, KeyboardMoveOfADialogKeepsItsFocus) {
    // A new program runs in each pass, so the globals that SetUp resets once per test are reset
    // again here.
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "message box" : "dialog");
        HWND owner;
        Harness h(program(&owner));
        dialogOpen = HWND();
        result = -99;
        if (box) {
            h.call([&] { result = MessageBox(owner, "Moved?", "KORVA", MB_OK); });
            ASSERT_TRUE(korva::msgbox::current());
            // A message box has its own procedure, which does not set dialogOpen, so the handle is
            // read from the open box.
            dialogOpen = korva::msgbox::current()->hwnd;
        } else {
            h.call([&] { result = DialogBox(0, "Every", owner, everyProc); });
        }
        ASSERT_TRUE(dialogOpen);
        HWND before = 0;
        RECT start{}, moved{};
        h.call([&] {
            before = GetFocus();
            GetWindowRect(dialogOpen, &start);
        });
        ASSERT_TRUE(before);
        h.key(VK_SPACE, true);
        ASSERT_TRUE(korva::menu::openPopup());
        // The mnemonic of Move in the system menu. One arrow key and Enter then shift the window
        // by 8 pixels.
        h.type("m");
        h.key(VK_RIGHT);
        h.key(VK_RETURN);
        HWND after = 0;
        h.call([&] {
            after = GetFocus();
            GetWindowRect(dialogOpen, &moved);
        });
        EXPECT_EQ(moved.left - start.left, 8);
        EXPECT_EQ(after, before);
        // Reaches the default button only if the focus came back from the move; otherwise result
        // would stay at -99.
        h.key(VK_RETURN);
        EXPECT_EQ(result, IDOK);
    }
}

}  // namespace
