/*
 * Drives an EDIT window with messages, keys and mouse input, then checks its text, selection,
 * parent notices, scrolling and pixels. A test calls startEdit first, which creates the control
 * and stores its handle; the other helpers send to that handle. Two replacement window procedures
 * stand in for a program that subclasses the edit. They share oldEditProc, which a test must fill
 * before installing either of them, because both forward to it.
 */
#include "platform/user/controls/clipboard.h"
#include "platform/user/controls/tests/control_fixture.h"

namespace korva::user::controls::testing {
namespace {

// The key filter of the tests: it sees every message first, logs characters and keys,
// keeps 'x' and the Tab key out and passes the rest on.
FARPROC oldEditProc;
// Shared by the whole test program, so a test clears it before it counts on the contents.
std::vector<std::string> filtered;

// Returning 0 without forwarding keeps a message from the edit; whatever falls through reaches it
// by way of oldEditProc.
LRESULT filterProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR) {
        filtered.push_back(std::string("char ") + static_cast<char>(wp));
        if (wp == 'x') return 0;
    }
    // This stops only the key-down. The character message for Tab still arrives, is logged as
    // "char \t" and is passed on.
    if (msg == WM_KEYDOWN && wp == VK_TAB) {
        filtered.push_back("tab");
        return 0;
    }
    return CallWindowProc(oldEditProc, h, msg, wp, lp);
}

// A subclass that, like the editor's key filter, narrows the selection at the button's
// release before the edit sees the release.
LRESULT narrowingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The selection must be set before the release is forwarded, so that the edit handles the
    // release with 1..3 already in place.
    if (msg == WM_LBUTTONUP) SendMessage(h, EM_SETSEL, 0, MAKELPARAM(1, 3));
    return CallWindowProc(oldEditProc, h, msg, wp, lp);
}

class EditTest : public ControlTest {
protected:
    // Set by startEdit; has no useful value before that.
    HWND edit;
    void startEdit(DWORD style, const char* text = "", int w = 200, int h = 60) {
        start([=, this](HWND p) { edit = makeControl(p, "EDIT", text, style, 10, 10, w, h, 171); });
    }
    std::string text() { return h->windowText(edit); }
    // EM_GETSEL packs both ends into one result, the start in the low word and the end in the high
    // word.
    std::pair<int, int> sel() {
        LRESULT r = send(edit, EM_GETSEL);
        return {LOWORD(r), HIWORD(r)};
    }
    // The 16-bit form of EM_SETSEL carries both ends in lParam. An end of -1 becomes 0xFFFF there.
    void setSel(int s, int e) { send(edit, EM_SETSEL, 0, MAKELPARAM(s, e)); }
    void focus() {
        h->call([this] { SetFocus(edit); });
    }
    // Gives the notification codes in the order the parent got them.
    std::vector<WORD> editNotices() {
        std::vector<WORD> out;
        for (const Note& n : notesOf(WM_COMMAND)) out.push_back(n.hi);
        return out;
    }
};

TEST_F(EditTest, TypingIntoASubclassedMultiLineEditGoesThroughTheSubclassFirst) {
    startEdit(ES_MULTILINE | WS_BORDER);
    filtered.clear();
    FARPROC filter;
    h->call([&] {
        filter = MakeProcInstance(FARPROC(filterProc), 0);
        // The old procedure is saved before the new one goes in, since SetFocus below already
        // sends messages through the filter.
        oldEditProc = FARPROC(GetWindowLong(edit, GWL_WNDPROC));
        SetWindowLong(edit, GWL_WNDPROC, static_cast<LONG>(filter));
        SetFocus(edit);
    });
    h->type("axb");
    h->key(VK_TAB);
    // The expected text has no tab although "char \t" was passed on: holding back the key-down is
    // enough to keep it out.
    EXPECT_EQ(filtered, (std::vector<std::string>{"char a", "char x", "char b", "tab", "char \t"}));
    EXPECT_EQ(text(), "ab");

    // Back to the edit's own procedure: 'x' and Tab go in.
    h->call([&] {
        // The window gets its old procedure back before the instance thunk is freed; otherwise the
        // next message would go through a freed thunk.
        SetWindowLong(edit, GWL_WNDPROC, static_cast<LONG>(oldEditProc));
        FreeProcInstance(filter);
    });
    h->type("x");
    h->key(VK_TAB);
    EXPECT_EQ(text(), "abx\t");
    // Still the five entries from before, so the filter saw nothing of the second round.
    EXPECT_EQ(filtered.size(), 5u);
}

TEST_F(EditTest, EnterMakesACrLfLineAndBackspaceTakesItAway) {
    startEdit(ES_MULTILINE | WS_BORDER);
    focus();
    h->type("one");
    h->key(VK_RETURN);
    h->type("two");
    EXPECT_EQ(text(), "one\r\ntwo");
    EXPECT_EQ(send(edit, EM_GETLINECOUNT), 2);
    // "one" is 0..3 and the CR LF takes 3 and 4, so "two" starts at 5. EM_LINELENGTH takes a
    // character position, not a line number: 5 means the line holding that character.
    EXPECT_EQ(send(edit, EM_LINEINDEX, 1), 5);
    EXPECT_EQ(send(edit, EM_LINELENGTH, 5), 3);
    EXPECT_EQ(send(edit, EM_LINEFROMCHAR, 6), 1);
    h->key(VK_HOME);
    // Backspace at the start of a line removes CR and LF together and leaves the caret at 3, where
    // the lines join.
    h->key(VK_BACK);
    EXPECT_EQ(text(), "onetwo");
    EXPECT_EQ(sel(), (std::pair<int, int>{3, 3}));
}

TEST_F(EditTest, ShiftWithTheCaretKeysSelects) {
    startEdit(ES_MULTILINE | WS_BORDER, "hello world\r\nsecond line");
    focus();
    setSel(0, 0);
    // The third argument holds shift and the fourth ctrl.
    h->key(VK_RIGHT, false, true);
    h->key(VK_RIGHT, false, true);
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 2}));
    h->key(VK_RIGHT, false, true, true);  // ctrl+shift: to the next word
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 6}));
    h->key(VK_END, false, true);
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 11}));
    // The second line starts at 13, after 11 characters and the CR LF. Going down from column 11
    // therefore ends at 13 + 11 = 24.
    h->key(VK_DOWN, false, true);
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 24}));
    h->key(VK_LEFT);  // without shift: to the start of the selection
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 0}));
    // Selecting backwards keeps the start and end in order.
    setSel(5, 5);
    h->key(VK_LEFT, false, true);
    h->key(VK_LEFT, false, true);
    EXPECT_EQ(sel(), (std::pair<int, int>{3, 5}));
    // Typing replaces the selection: "lo" at 3..5 becomes "P".
    h->type("P");
    EXPECT_EQ(text(), "helP world\r\nsecond line");
}

TEST_F(EditTest, DraggingTheMouseSelects) {
    startEdit(WS_BORDER, "hello world");
    int five = 0, height = 0;
    h->call([&] {
        HDC dc = GetDC(edit);
        // Measured in the edit's own device context, so the drag ends exactly at the boundary
        // after "hello" whatever the font's widths are.
        five = LOWORD(GetTextExtent(dc, "hello", 5));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        height = tm.tmHeight;
        ReleaseDC(edit, dc);
    });
    RECT fmt{};
    send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
    int y = fmt.top + height / 2;
    POINT a = at(edit, fmt.left + 1, y), b = at(edit, fmt.left + five, y);
    // `at` counts from the window's corner, the format rectangle from the client's.
    a.x += 1, a.y += 1, b.x += 1, b.y += 1;
    h->press(a.x, a.y);
    h->moveTo(b.x, b.y);
    h->release(b.x, b.y);
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 5}));
}

TEST_F(EditTest, ReleaseKeepsTheSelectionASubclassSetsOnIt) {
    startEdit(ES_MULTILINE | WS_BORDER, "hello world");
    h->call([&] {
        oldEditProc = FARPROC(GetWindowLong(edit, GWL_WNDPROC));
        SetWindowLong(edit, GWL_WNDPROC, static_cast<LONG>(FARPROC(narrowingProc)));
    });
    POINT a = at(edit, 4, 6), b = at(edit, 150, 6);
    h->press(a.x, a.y);
    h->moveTo(b.x, b.y);
    // The drag ends to the right of the text, so it selects up to the last character, 11.
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 11}));
    h->release(b.x, b.y);
    // The edit must not extend the selection to the pointer again at the release, or 1..3 would
    // turn back into a range ending at 11.
    EXPECT_EQ(sel(), (std::pair<int, int>{1, 3}));
    // The capture is gone with the release: a move selects nothing more.
    h->moveTo(a.x, a.y);
    EXPECT_EQ(sel(), (std::pair<int, int>{1, 3}));
}

TEST_F(EditTest, CutCopyAndPasteWithTheUsualKeys) {
    startEdit(WS_BORDER, "hello world");
    focus();
    setSel(0, 5);
    h->key('C', false, false, true);
    EXPECT_EQ(korva::user::clipboardText(), "hello");
    setSel(11, 11);
    h->key('V', false, false, true);
    EXPECT_EQ(text(), "hello worldhello");
    setSel(0, 6);
    // Cutting 0..6 takes the blank along, so the clipboard holds "hello " and "world" moves to the
    // front.
    h->key('X', false, false, true);
    EXPECT_EQ(text(), "worldhello");
    EXPECT_EQ(korva::user::clipboardText(), "hello ");
    korva::user::setClipboardText("ONE\r\nTWO");
    setSel(0, 0);
    h->key(VK_INSERT, false, true);  // shift+Insert; a single-line edit keeps the first line
    EXPECT_EQ(text(), "ONEworldhello");
    setSel(0, 3);
    h->key(VK_DELETE, false, true);  // shift+Delete cuts
    EXPECT_EQ(korva::user::clipboardText(), "ONE");
    EXPECT_EQ(text(), "worldhello");
}

TEST_F(EditTest, UppercaseEditFoldsTypingAndTheLimitStopsIt) {
    startEdit(ES_UPPERCASE | WS_BORDER);
    send(edit, EM_LIMITTEXT, 5);
    focus();
    // Drops the focus notice, so that only typing is counted.
    notes.clear();
    h->type("abcdefg");
    EXPECT_EQ(text(), "ABCDE");
    auto n = editNotices();
    // With a limit of 5, the seven letters give five changes and two refusals, one notice for each
    // key.
    EXPECT_EQ(std::count(n.begin(), n.end(), EN_CHANGE), 5);
    EXPECT_EQ(std::count(n.begin(), n.end(), EN_MAXTEXT), 2);
    // The program's own text is neither folded nor limited; a single-line edit tells of it.
    notes.clear();
    h->call([this] { SetWindowText(edit, "No Title at all"); });
    EXPECT_EQ(editNotices(), (std::vector<WORD>{EN_CHANGE}));
    EXPECT_EQ(text(), "No Title at all");
    EXPECT_EQ(send(edit, WM_GETTEXTLENGTH), 15);
    // The size passed to WM_GETTEXT includes the closing null: four bytes hold three characters,
    // and the result counts those three.
    char small[4];
    EXPECT_EQ(send(edit, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "No ");
}

TEST_F(EditTest, FocusNotices) {
    startEdit(WS_BORDER);
    notes.clear();
    focus();
    h->call([this] { SetFocus(parent); });
    EXPECT_EQ(editNotices(), (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

// Follows ownership of the text block. The program allocates the new block and frees the one it
// replaces; after EM_SETHANDLE the edit writes its text into the new block and frees it when the
// window is destroyed.
TEST_F(EditTest, TextLivesInTheLocalBlockGivenWithSetHandle) {
    startEdit(ES_MULTILINE | WS_BORDER, "old");
    HLOCAL block, first;
    h->call([&] {
        first = HLOCAL(static_cast<uint16_t>(SendMessage(edit, EM_GETHANDLE, 0, 0)));
        block = LocalAlloc(LHND, 4096);
        // LHND gives a movable block, so the pointer holds only between LocalLock and LocalUnlock.
        char* p = LocalLock(block);
        strcpy(p, "one\r\ntwo");
        LocalUnlock(block);
        // The edit is switched to the new block before the old one is freed, so it never refers to
        // freed memory.
        SendMessage(edit, EM_SETHANDLE, block.value, 0);
        LocalFree(first);
    });
    EXPECT_TRUE(first);
    EXPECT_EQ(text(), "one\r\ntwo");
    EXPECT_EQ(send(edit, EM_GETHANDLE), block.value);
    focus();
    setSel(8, 8);
    h->type("!");
    std::string inBlock;
    h->call([&] {
        inBlock = LocalLock(block);
        LocalUnlock(block);
    });
    EXPECT_EQ(inBlock, "one\r\ntwo!");
    h->call([&] { DestroyWindow(edit); });
    // Starts at 1, so a 0 afterwards must have come from LocalSize, which returns 0 for a handle
    // that is no longer valid.
    UINT size = 1;
    h->call([&] { size = LocalSize(block); });
    EXPECT_EQ(size, 0u);  // the edit frees its block as it goes
}

TEST_F(EditTest, SetSelSelectsAllOrNothing) {
    startEdit(WS_BORDER, "abcdef");
    setSel(0, -1);
    EXPECT_EQ(sel(), (std::pair<int, int>{0, 6}));
    // Ends given in the wrong order are swapped.
    setSel(4, 2);
    EXPECT_EQ(sel(), (std::pair<int, int>{2, 4}));
    // A start of -1 removes the selection. The caret stays at 2, which the replacement below shows
    // by landing between "b" and "c".
    send(edit, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
    EXPECT_EQ(sel().first, sel().second);
    send(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
    EXPECT_EQ(text(), "abXYcdef");
}

// The tab stop is in dialog units of the system font: 40 units are 80 pixels.
TEST_F(EditTest, TabStopsPlaceTheTextAfterATab) {
    startEdit(ES_MULTILINE | WS_BORDER, "\tW", 300, 40);
    // Scans column by column from the left edge of the format rectangle and returns the first
    // column with a pixel that is not white, or -1 if there is none. The added 1 steps over the
    // border.
    auto firstInk = [&] {
        RECT fmt{};
        send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
        POINT o = at(edit, 1 + fmt.left, 1 + fmt.top);
        for (int x = 0; x < 290; ++x)
            for (int y = 0; y < 12; ++y)
                if (h->pixel(o.x + x, o.y + y) != 0xFFFFFFu) return x;
        return -1;
    };
    int tabs[1] = {40};
    h->call([&] { SendMessage(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)); });
    int x = firstInk();
    EXPECT_GE(x, 80);
    EXPECT_LT(x, 88);
    // Doubling the stop to 80 units must move the text to 160 pixels, which also shows that a new
    // list replaces the old one.
    tabs[0] = 80;
    h->call([&] { SendMessage(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(tabs)); });
    x = firstInk();
    EXPECT_GE(x, 160);
    EXPECT_LT(x, 168);
}

TEST_F(EditTest, MultiLineEditScrollsToKeepTheCaretInView) {
    startEdit(ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL, "", 200, 60);
    focus();
    // Ten returns make eleven lines, the last one empty and holding the caret.
    for (int i = 0; i < 10; ++i) {
        h->type("line");
        h->key(VK_RETURN);
    }
    int first = static_cast<int>(send(edit, EM_GETFIRSTVISIBLELINE));
    EXPECT_GT(first, 5);
    int pos = -1;
    h->call([&] { pos = GetScrollPos(edit, SB_VERT); });
    EXPECT_EQ(pos, first);
    // The bar's up arrow scrolls back a line.
    POINT up = at(edit, 200 - 1 - 8, 1 + 8);
    h->click(up.x, up.y);
    EXPECT_EQ(send(edit, EM_GETFIRSTVISIBLELINE), first - 1);
    send(edit, EM_LINESCROLL, 0, MAKELPARAM(-100, 0));
    EXPECT_EQ(send(edit, EM_GETFIRSTVISIBLELINE), 0);
    h->key(VK_END, false, false, true);  // ctrl+End: the caret to the end, in view again
    EXPECT_EQ(send(edit, EM_GETFIRSTVISIBLELINE), first);
}

}  // namespace
}  // namespace korva::user::controls::testing
