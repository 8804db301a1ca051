// Edits inside a dialog made by the dialog manager: the focus a dialog procedure gives in
// WM_INITDIALOG, and what the dialog manager's keys do to a multi-line edit.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/kernel/resources.h"
#include "platform/user/controls/clipboard.h"
#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace res = korva::res;

namespace {

constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;
const res::DialogItem items[] = {
    {"EDIT", "", 170, 40, 10, 150, 12, kItem | ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 171, 40, 30, 150, 60, kItem | ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", "SAVE", 172, 40, 100, 40, 14, kItem | BS_PUSHBUTTON | WS_TABSTOP},
};
const res::DialogTemplate dialogs[] = {
    {"EditDlg", WS_POPUP | WS_VISIBLE | DS_SETFONT, 10, 10, 200, 120, "", nullptr, "MS Sans Serif", 8, items},
};
const res::ResourceTable table{"dialog_edit_test", dialogs, {}, {}, {}, {}, {}};

std::vector<WPARAM> commands;
int initialFocus = 170;

BOOL editDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemText(dlg, 170, "NO TITLE");
        SetDlgItemText(dlg, 171, "Track1 \tUnknown\r\nTrack2 \tUnknown");
        SetFocus(GetDlgItem(dlg, initialFocus));
        SendDlgItemMessage(dlg, initialFocus, EM_SETSEL, 0, MAKELPARAM(0, -1));
        return FALSE;
    case WM_COMMAND:
        commands.push_back(wParam);
        return FALSE;
    }
    return FALSE;
}

class DialogEdit : public ::testing::Test {
protected:
    void SetUp() override {
        res::registerTable(&table);
        commands.clear();
        initialFocus = focusFirst;
        // A modeless dialog's loop: the dialog manager sees each message first.
        h = std::make_unique<korva::testing::Harness>([this] {
            dlg = CreateDialog(0, "EditDlg", 0, FARPROC(editDlgProc));
            MSG m;
            while (GetMessage(&m, 0, 0, 0)) {
                if (IsWindow(dlg) && IsDialogMessage(dlg, &m)) continue;
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            return static_cast<int>(m.wParam);
        });
        h->call([this] {
            title = GetDlgItem(dlg, 170);
            list = GetDlgItem(dlg, 171);
        });
    }
    void TearDown() override {
        h->call([this] {
            DestroyWindow(dlg);
            PostQuitMessage(0);
        });
        h.reset();
        res::unregisterTable(&table);
    }
    HWND focus() {
        HWND f;
        h->call([&] { f = GetFocus(); });
        return f;
    }
    std::unique_ptr<korva::testing::Harness> h;
    HWND dlg, title, list;
    int focusFirst = 170;
};

class DialogEditListFirst : public DialogEdit {
protected:
    DialogEditListFirst() { focusFirst = 171; }
};

TEST_F(DialogEdit, FocusGivenInInitDialogStaysWithItsWholeTextSelected) {
    ASSERT_TRUE(dlg);
    EXPECT_EQ(focus(), title);
    LRESULT sel = 0;
    h->call([&] { sel = SendMessage(title, EM_GETSEL, 0, 0); });
    EXPECT_EQ(LOWORD(sel), 0);
    EXPECT_EQ(HIWORD(sel), 8);
    h->type("x");
    EXPECT_EQ(h->windowText(title), "X");
}

TEST_F(DialogEdit, CtrlVPastesInADialogFoldedToCapitals) {
    korva::user::setClipboardText("abba gold");
    h->key('V', false, false, true);
    EXPECT_EQ(h->windowText(title), "ABBA GOLD");
}

// Not the dialog's first control: the dialog manager leaves the focus where it was put.
TEST_F(DialogEditListFirst, FocusGivenInInitDialogStays) { EXPECT_EQ(focus(), list); }

TEST_F(DialogEdit, MultiLineEditKeepsEnterAndTabInTheDialog) {
    h->key(VK_TAB);  // from the title to the track list, which the dialog selects whole
    ASSERT_EQ(focus(), list);
    h->call([&] { SendMessage(list, EM_SETSEL, 0, MAKELPARAM(6, 6)); });
    h->key(VK_RETURN);
    EXPECT_EQ(h->windowText(list), "Track1\r\n \tUnknown\r\nTrack2 \tUnknown");
    h->key(VK_TAB);
    EXPECT_EQ(focus(), list);
    EXPECT_EQ(h->windowText(list), "Track1\r\n\t \tUnknown\r\nTrack2 \tUnknown");
    // Escape goes to the edit too: the dialog hears no IDCANCEL.
    h->key(VK_ESCAPE);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), WPARAM(IDCANCEL)), 0);
}

}  // namespace
