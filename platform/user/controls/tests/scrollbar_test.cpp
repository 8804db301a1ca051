/*
 * Drives a scroll bar control with simulated mouse input and checks the WM_HSCROLL notes its
 * parent gets, the position it stores and the pixels it draws. A test has to call startBar before
 * it uses bar; it then turns points inside the bar into screen points with at, and presses, moves
 * or releases there. Nothing here answers the notes by moving the thumb, so the stored position
 * stays put until a test calls SetScrollPos or SetScrollRange itself.
 */
#include "platform/user/controls/control_points.h"
#include "platform/user/controls/tests/control_fixture.h"

namespace korva::user::controls::testing {
namespace {

// A 105 x 10 horizontal bar: arrows 17 pixels long, thumb 17; with the range 0..54 each
// position is one pixel, and the thumb of position p covers x = 17 + p .. 33 + p.
class ScrollBarTest : public ControlTest {
protected:
    HWND bar;
    // The range is set before the position, so the position is judged against the test's own
    // range. Only the second call asks for a redraw, which then shows both.
    void startBar(int min, int max, int pos) {
        start([=, this](HWND p) {
            bar = makeControl(p, "SCROLLBAR", "", SBS_HORZ, 10, 10, 105, 10, 130);
            SetScrollRange(bar, SB_CTL, min, max, FALSE);
            SetScrollPos(bar, SB_CTL, pos, TRUE);
        });
    }
    // Codes in the order they arrived: wParam is the bare code, while a note's lo holds the
    // position and hi the bar's handle.
    std::vector<int> codes() {
        std::vector<int> out;
        for (const Note& n : notesOf(WM_HSCROLL)) out.push_back(static_cast<int>(n.wParam));
        return out;
    }
    int pos() {
        int p = 0;
        h->call([&] { p = GetScrollPos(bar, SB_CTL); });
        return p;
    }
};

TEST_F(ScrollBarTest, ClickOnTheRightArrowGivesLineRightThenEndScroll) {
    startBar(0, 100, 50);
    // x = 100 falls in the right arrow, which covers 88 .. 104.
    POINT p = at(bar, 100, 5);
    h->press(p.x, p.y);
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINERIGHT}));
    h->release(p.x, p.y);
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL}));
    for (const Note& n : notesOf(WM_HSCROLL)) EXPECT_EQ(n.hi, bar.value);
    // The program moves the thumb, not the bar.
    EXPECT_EQ(pos(), 50);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsUntilReleased) {
    startBar(0, 100, 50);
    POINT p = at(bar, 5, 5);
    h->press(p.x, p.y);
    // Stops 10 ms short of the first repeat, so only the code sent by the press itself is there.
    h->advance(SCROLL_FIRST_DELAY - 10);
    EXPECT_EQ(codes().size(), 1u);
    h->advance(10 + 2 * SCROLL_REPEAT_DELAY + 50);  // repeats at 400, 500 and 600 ms
    h->release(p.x, p.y);
    // A timer still running after the release would add codes during this second.
    h->advance(1000);
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINELEFT, SB_LINELEFT, SB_LINELEFT, SB_LINELEFT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, ClickBesideTheThumbPages) {
    startBar(0, 54, 10);  // thumb at 27..43
    // 60 lies past the thumb and 20 in the piece of shaft before it, 17 .. 26. The first click
    // leaves the thumb where it was, so the second still lands left of it.
    POINT right = at(bar, 60, 5), left = at(bar, 20, 5);
    h->click(right.x, right.y);
    h->click(left.x, left.y);
    EXPECT_EQ(codes(), (std::vector<int>{SB_PAGERIGHT, SB_ENDSCROLL, SB_PAGELEFT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndReportsOneThumbPosition) {
    startBar(0, 54, 10);
    // The press on the thumb sends nothing by itself. Each reported position is the starting 10
    // plus the pixels moved: 5 gives 15, 6 gives 16.
    POINT p = at(bar, 30, 5);
    h->press(p.x, p.y);
    h->moveTo(p.x + 5, p.y);
    h->moveTo(p.x + 6, p.y + 30);  // far below the bar: still dragging
    h->release(p.x + 6, p.y + 30);
    auto notes = notesOf(WM_HSCROLL);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].wParam, WPARAM(SB_THUMBTRACK));
    EXPECT_EQ(notes[0].lo, 15);
    EXPECT_EQ(notes[1].wParam, WPARAM(SB_THUMBTRACK));
    EXPECT_EQ(notes[1].lo, 16);
    EXPECT_EQ(notes[2].wParam, WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(notes[2].lo, 16);
    EXPECT_EQ(notes[3].wParam, WPARAM(SB_ENDSCROLL));
    EXPECT_EQ(pos(), 10);
}

TEST_F(ScrollBarTest, SetScrollPosRedrawsOnlyWhenAsked) {
    ctlText = 0;
    ctlBack = RGB(0, 255, 0);
    startBar(0, 54, 10);
    h->call([] { ctlBrush = CreateSolidBrush(RGB(0, 255, 0)); });
    h->call([this] { InvalidateRect(bar, nullptr, TRUE); });
    auto px = [&](int x) {
        POINT p = at(bar, x, 5);
        return h->pixel(p.x, p.y);
    };
    EXPECT_EQ(px(35), 0xC0C0C0u);  // the thumb's face at position 10
    EXPECT_EQ(px(55), 0x00FF00u);  // the shaft, in the parent's brush

    int old = -1;
    // Position 30 would put the thumb at 47 .. 63, over x = 55. With FALSE the stored position
    // changes at once but the old picture has to stay.
    h->call([&] { old = SetScrollPos(bar, SB_CTL, 30, FALSE); });
    EXPECT_EQ(old, 10);
    EXPECT_EQ(pos(), 30);
    EXPECT_EQ(px(35), 0xC0C0C0u);  // not redrawn yet
    EXPECT_EQ(px(55), 0x00FF00u);
    // Position 40 puts the thumb at 57 .. 73, so x = 65 becomes face and x = 35 becomes shaft.
    h->call([&] { SetScrollPos(bar, SB_CTL, 40, TRUE); });
    EXPECT_EQ(px(65), 0xC0C0C0u);
    EXPECT_EQ(px(35), 0x00FF00u);
}

TEST_F(ScrollBarTest, RangeCallsClampAndReportBack) {
    startBar(0, 100, 80);
    int lo = -1, hi = -1;
    h->call([&] {
        SetScrollRange(bar, SB_CTL, 0, 40, TRUE);
        GetScrollRange(bar, SB_CTL, &lo, &hi);
    });
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 40);
    EXPECT_EQ(pos(), 40);
    h->call([&] {
        SetScrollPos(bar, SB_CTL, -5, FALSE);
        // A one-second track gives the range 0..-1.
        SetScrollRange(bar, SB_CTL, 0, -1, FALSE);
        GetScrollRange(bar, SB_CTL, &lo, &hi);
    });
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(pos(), 0);
    // Starts at 7 so that a 0 can only come from the call, made here on a window that is not a
    // scroll bar.
    int none = 7;
    h->call([&] { none = GetScrollPos(parent, SB_CTL); });
    EXPECT_EQ(none, 0);
}

}  // namespace
}  // namespace korva::user::controls::testing

namespace korva::user::controls::testing {
namespace {

TEST_F(ScrollBarTest, PointsOfThePartsHitThem) {
    startBar(0, 54, 10);
    POINT p{};
    bool ok = false;
    h->call([&] { ok = scrollBarPartPoint(bar, ScrollPart::lineMore, p); });
    ASSERT_TRUE(ok);
    h->click(p.x, p.y);
    h->call([&] { ok = scrollBarPartPoint(bar, ScrollPart::pageLess, p); });
    ASSERT_TRUE(ok);
    h->click(p.x, p.y);
    POINT from{}, to{};
    h->call([&] {
        scrollBarThumbPoint(bar, 10, from);
        scrollBarThumbPoint(bar, 40, to);
    });
    h->press(from.x, from.y);
    h->moveTo(to.x, to.y);
    h->release(to.x, to.y);
    auto n = notesOf(WM_HSCROLL);
    // Two notes for each click, then three for the drag: one track for the single move, the thumb
    // position at index 5, and the end of the scroll.
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n[0].wParam, WPARAM(SB_LINERIGHT));
    EXPECT_EQ(n[2].wParam, WPARAM(SB_PAGELEFT));
    EXPECT_EQ(n[5].wParam, WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(n[5].lo, 40);
    // No page area left of a thumb at the start.
    h->call([&] {
        SetScrollPos(bar, SB_CTL, 0, FALSE);
        ok = scrollBarPartPoint(bar, ScrollPart::pageLess, p);
    });
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace korva::user::controls::testing
