/*
 * Drives a LISTBOX window through messages, mouse and keys and checks its selection, notices,
 * scrolling and colours. startList creates the control, fills it with numbered lines and measures
 * the line height, which line() needs to turn a line number into a point to click. notices() then
 * pairs the notification codes the parent received with the selection noted for them, so a test
 * can check both the order and the state at that moment.
 */
#include "platform/user/controls/control_points.h"
#include "platform/user/controls/tests/control_fixture.h"

namespace korva::user::controls::testing {
namespace {

class ListBoxTest : public ControlTest {
protected:
    HWND list;
    // Comes from the list's own font in startList; line() gives wrong points before that.
    int lineHeight = 0;
    void startList(DWORD style, int lines, int height = 100) {
        start([=, this](HWND p) {
            list = makeControl(p, "LISTBOX", "", style, 10, 10, 150, height, 300);
            for (int i = 0; i < lines; ++i) {
                char text[32];
                snprintf(text, sizeof text, "%02d..line", i);
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            }
            HDC dc = GetDC(list);
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            ReleaseDC(list, dc);
            lineHeight = tm.tmHeight;
        });
    }
    // Screen point in the middle of line `i` (from the top shown), inside the border.
    POINT line(int i) { return at(list, 30, 1 + i * lineHeight + lineHeight / 2); }
    std::vector<std::pair<WORD, int>> notices() {
        std::vector<std::pair<WORD, int>> out;
        for (const Note& n : notesOf(WM_COMMAND)) out.push_back({n.hi, n.selection});
        return out;
    }
    std::string text(int i) {
        // Zeroed, so a line that cannot be read gives an empty string. The buffer limits lines to
        // 63 characters.
        char buf[64] = {};
        send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
};

TEST_F(ListBoxTest, DoubleClickGivesDblclkWithTheClickedLineSelected) {
    startList(LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 10);
    POINT p = line(3);
    h->doubleClick(p.x, p.y);
    // The first press of the pair selects the line and reports the change; the second reports the
    // double click.
    EXPECT_EQ(notices(), (std::vector<std::pair<WORD, int>>{{LBN_SELCHANGE, 3}, {LBN_DBLCLK, 3}}));
    EXPECT_EQ(send(list, LB_GETCURSEL), 3);
    // A second double click on the selected line changes nothing but reports again.
    notes.clear();
    h->doubleClick(p.x, p.y);
    EXPECT_EQ(notices(), (std::vector<std::pair<WORD, int>>{{LBN_DBLCLK, 3}}));
}

TEST_F(ListBoxTest, DoubleClickBelowTheLastLineReportsWithoutASelection) {
    startList(LBS_NOTIFY | WS_BORDER, 2);
    // With two lines in the list, row 4 is inside the box but below the text.
    POINT p = line(4);
    h->doubleClick(p.x, p.y);
    EXPECT_EQ(notices(), (std::vector<std::pair<WORD, int>>{{LBN_DBLCLK, LB_ERR}}));
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndNotify) {
    startList(LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 20);
    h->call([this] { SetFocus(list); });
    h->key(VK_DOWN);
    h->key(VK_DOWN);
    h->key(VK_END);
    EXPECT_EQ(notices(), (std::vector<std::pair<WORD, int>>{{LBN_SELCHANGE, 0}, {LBN_SELCHANGE, 1}, {LBN_SELCHANGE, 19}}));
    // The last line was brought into view.
    EXPECT_GT(send(list, LB_GETTOPINDEX), 0);
    notes.clear();
    h->type("0");  // the next line starting with "0" after line 19 is line 0
    EXPECT_EQ(send(list, LB_GETCURSEL), 0);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 0);
}

TEST_F(ListBoxTest, WithoutNotifyTheParentHearsNothing) {
    startList(WS_BORDER, 5);
    POINT p = line(1);
    h->doubleClick(p.x, p.y);
    EXPECT_TRUE(notesOf(WM_COMMAND).empty());
    // Without LBS_NOTIFY only the reports are missing; the click still selects.
    EXPECT_EQ(send(list, LB_GETCURSEL), 1);
}

TEST_F(ListBoxTest, SortedListKeepsItsLinesInOrderAndInsertStringDoesNot) {
    startList(LBS_SORT | WS_BORDER, 0);
    for (const char* t : {"03..c", "01..a", "02..b"}) send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    EXPECT_EQ(text(0), "01..a");
    EXPECT_EQ(text(2), "03..c");
    EXPECT_EQ(send(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0);
    EXPECT_EQ(text(0), "zz");
    EXPECT_EQ(send(list, LB_GETCOUNT), 4);
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 1), 5);
    // With four lines the last index is 3, so 4 is already out of range.
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 4), LB_ERR);
    EXPECT_EQ(send(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // The result is the number of lines left, which makes index 3 invalid for the next call.
    EXPECT_EQ(send(list, LB_DELETESTRING, 0), 3);
    EXPECT_EQ(send(list, LB_DELETESTRING, 3), LB_ERR);
    EXPECT_EQ(send(list, LB_GETCURSEL), LB_ERR);
    // A start of -1 searches from the top. With "zz" deleted, "02..b" is at 1 again.
    EXPECT_EQ(send(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("02")), 1);
    send(list, LB_RESETCONTENT);
    EXPECT_EQ(send(list, LB_GETCOUNT), 0);
}

TEST_F(ListBoxTest, VerticalBarShowsWhenTheLinesOverflowAndScrollsThem) {
    startList(WS_BORDER | WS_VSCROLL, 3);
    // Inside the border, the right 17 pixels: lines' background while everything fits.
    POINT arrow = at(list, 150 - 1 - 8, 1 + 8);
    EXPECT_EQ(h->pixel(arrow.x, arrow.y), 0xFFFFFFu);
    // Three lines fit into the box; 23 do not, so the arrow must now be drawn where the background
    // was.
    for (int i = 0; i < 20; ++i) send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
    EXPECT_NE(h->pixel(arrow.x, arrow.y), 0xFFFFFFu);
    POINT down = at(list, 150 - 1 - 8, 100 - 1 - 8);
    h->click(down.x, down.y);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 1);
    int pos = -1;
    h->call([&] { pos = GetScrollPos(list, SB_VERT); });
    EXPECT_EQ(pos, 1);
}

TEST_F(ListBoxTest, HorizontalExtentWiderThanTheBoxBringsTheHorizontalBar) {
    startList(WS_BORDER | WS_HSCROLL, 3);
    POINT bottom = at(list, 1 + 8, 100 - 1 - 8);
    EXPECT_EQ(h->pixel(bottom.x, bottom.y), 0xFFFFFFu);
    // The box is 150 pixels wide, so an extent of 400 cannot fit and the bar appears.
    send(list, LB_SETHORIZONTALEXTENT, 400);
    EXPECT_EQ(send(list, LB_GETHORIZONTALEXTENT), 400);
    EXPECT_NE(h->pixel(bottom.x, bottom.y), 0xFFFFFFu);
    POINT right = at(list, 150 - 1 - 8, 100 - 1 - 8);
    h->click(right.x, right.y);
    int pos = -1;
    h->call([&] { pos = GetScrollPos(list, SB_HORZ); });
    EXPECT_GT(pos, 0);
}

TEST_F(ListBoxTest, ColoursComeFromTheParentAndTheSelectionIsHighlighted) {
    // Set before the list is created, so that its first painting can already use them.
    ctlText = RGB(0, 192, 0);
    ctlBack = RGB(0, 0, 0);
    startList(WS_BORDER, 3);
    h->call([this] {
        ctlBrush = CreateSolidBrush(RGB(0, 0, 0));
        // The list may have been painted before the brush existed; this has it painted again with
        // the brush.
        InvalidateRect(list, nullptr, TRUE);
    });
    POINT empty = at(list, 140, 90);
    EXPECT_EQ(h->pixel(empty.x, empty.y), 0x000000u);
    send(list, LB_SETCURSEL, 1);
    // A highlight behind the text alone would miss this point; it must span the full width.
    POINT sel = at(list, 145, 1 + lineHeight + 2);  // right of the text, on the selected line
    EXPECT_EQ(h->pixel(sel.x, sel.y), 0x000080u);
    // LB_ERR is also the result of clearing the selection, so it does not mean failure here. The
    // pixel below shows that the highlight is gone.
    EXPECT_EQ(send(list, LB_SETCURSEL, WPARAM(-1)), LB_ERR);
    EXPECT_EQ(h->pixel(sel.x, sel.y), 0x000000u);
}

}  // namespace
}  // namespace korva::user::controls::testing

namespace korva::user::controls::testing {
namespace {

TEST_F(ListBoxTest, LinePointScrollsTheLineIntoViewAndHitsIt) {
    startList(LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 30);
    POINT p{};
    bool ok = false;
    h->call([&] { ok = listBoxLinePoint(list, 17, p); });
    ASSERT_TRUE(ok);
    EXPECT_GT(send(list, LB_GETTOPINDEX), 0);
    h->doubleClick(p.x, p.y);
    EXPECT_EQ(notices(), (std::vector<std::pair<WORD, int>>{{LBN_SELCHANGE, 17}, {LBN_DBLCLK, 17}}));
    // Thirty lines have indexes 0 to 29, so 30 is refused.
    h->call([&] { ok = listBoxLinePoint(list, 30, p); });
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace korva::user::controls::testing
