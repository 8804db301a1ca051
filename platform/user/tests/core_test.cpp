// USER core through the harness: painting, timers, messages, capture and input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "platform/display/input.h"
#include "platform/user/loop.h"
#include "platform/win16.h"

using korva::testing::Harness;
using korva::testing::messageLoop;

namespace {

// Drives the window layer through a harness and checks both the messages the window procedures
// hear and the pixels that end up on the screen. A test creates its windows in the function it
// gives the harness, acts on them through h.call, clicks, keys or the virtual clock, and then
// reads the logs that logProc or focusProc filled. The logs are globals that outlive a test, so
// the UserCore fixture empties those of logProc before each test body. Within a test they are
// often cleared again after the preparation, so that only the step under test is counted.
struct Event {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<Event> events;
std::vector<RECT> paints;  // rcPaint of each WM_PAINT, in client coordinates
// Grows together with paints, so an index means the same WM_PAINT in both until a test clears just
// one of them.
std::vector<HWND> painted;  // the window of each WM_PAINT
// Makes the WM_USER handler send WM_USER + 1 to its own window and then log a marker once that
// send has returned.
bool sendInsideHandler = false;
bool askAtEndSession = false;  // WM_ENDSESSION asks with a message box
// Stays 0 until a message box has returned; IDYES and IDNO are both nonzero, so 0 cannot pass for
// an answer.
int answerAtEndSession = 0;

LRESULT logProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region. Without it the window would stay
            // invalid and WM_PAINT would keep coming.
            HDC dc = BeginPaint(h, &ps);
            paints.push_back(ps.rcPaint);
            painted.push_back(h);
            RECT r;
            GetClientRect(h, &r);
            // Blue 200 is 0xC8, and h.pixel reads as 0xRRGGBB, so a painted window shows 0x0000C8
            // in the tests.
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
            FillRect(dc, &r, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_TIMER:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSCHAR:
        case WM_NCLBUTTONDOWN:
        case WM_ENDSESSION:
            if (askAtEndSession) answerAtEndSession = MessageBox(h, "Save the changes?", "Closing", MB_YESNO | MB_DEFBUTTON2);
            [[fallthrough]];
        case WM_USER:
        case WM_USER + 1:
            // Messages that get here are logged and answered with 0, not passed to DefWindowProc,
            // so no default action follows a key, a click or a press on an icon.
            events.push_back(Event{h, msg, wp, lp});
            // Only WM_USER sends, so the nested call for WM_USER + 1 logs itself and the recursion
            // stops one level down.
            if (msg == WM_USER && sendInsideHandler) {
                SendMessage(h, WM_USER + 1, 0, 0);
                // WM_USER + 2 is never sent to a window; it is logged by hand to mark the moment
                // SendMessage came back.
                events.push_back(Event{h, WM_USER + 2, 0, 0});
            }
            return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

void registerLogClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = logProc;
    // Without this style a second quick press would arrive as another WM_LBUTTONDOWN instead of
    // WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "LogWindow";
    RegisterClass(&wc);
}

// A bare popup has no frame, so its client area starts at (x, y) and client coordinates are screen
// coordinates minus that point.
HWND makeWindow(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindow("LogWindow", "log", style, x, y, w, h, 0, 0, 0, nullptr);
}

// Returns a copy in order of arrival, so the result stays valid when the test clears events
// afterwards.
std::vector<Event> eventsOf(UINT msg) {
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.msg == msg) out.push_back(e);
    return out;
}

class UserCore : public ::testing::Test {
protected:
    // Runs before the body builds its harness, so messages from window creation are already logged
    // into empty lists. The flags are reset too, because the tests that set them do not put them
    // back.
    void SetUp() override {
        events.clear();
        paints.clear();
        painted.clear();
        sendInsideHandler = false;
        askAtEndSession = false;
        answerAtEndSession = 0;
    }
};

TEST_F(UserCore, WindowMovedOverAnotherAndAwayRepaintsExactlyTheUncoveredPart) {
    HWND lower, upper;
    Harness h(messageLoop([&] {
        registerLogClass();
        lower = makeWindow(100, 100, 200, 100);
        upper = makeWindow(400, 400, 50, 40);
    }));
    EXPECT_EQ(h.pixel(150, 150), 0x0000C8u);
    // Covers part of the lower window, from (120, 110) to (170, 150) on the screen. The logs are
    // cleared only after this, so that the next move alone is measured.
    h.call([&] { SetWindowPos(upper, 0, 120, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    paints.clear();
    events.clear();
    h.call([&] { SetWindowPos(upper, 0, 600, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    // The lower window is asked to repaint the 50 x 40 area the upper one left, no more.
    ASSERT_EQ(paints.size(), 2u);  // the lower window, then the upper one at its new place
    // The upper window stood at (120, 110) and measures 50 x 40. Less the lower window's origin
    // (100, 100), that is 20, 10 to 70, 50 in client coordinates.
    RECT expected{20, 10, 70, 50};
    EXPECT_TRUE(EqualRect(&paints[0], &expected)) << "paint rect " << paints[0].left << "," << paints[0].top << ","
                                                  << paints[0].right << "," << paints[0].bottom;
    // This point was under the upper window, so the colour shows that the uncovered part was
    // really painted and not just invalidated.
    EXPECT_EQ(h.pixel(130, 120), 0x0000C8u);
}

TEST_F(UserCore, ParentPaintsBeforeItsChildrenAndTheChildPaintsOverIt) {
    HWND parent, child;
    Harness h(messageLoop([&] {
        registerLogClass();
        // Created hidden, so the child's WS_VISIBLE shows nothing yet, and ShowWindow then brings
        // up both with one paint each.
        parent = makeWindow(100, 100, 200, 100, WS_POPUP);
        child = CreateWindow("LogWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, parent, HMENU(1), 0, nullptr);
        ShowWindow(parent, SW_SHOW);
    }));
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0], parent);
    EXPECT_EQ(painted[1], child);
    painted.clear();
    h.call([&] { InvalidateRect(parent, nullptr, TRUE); });
    ASSERT_EQ(painted.size(), 2u);  // the child lies in the invalid part and paints again
    EXPECT_EQ(painted[0], parent);
    EXPECT_EQ(painted[1], child);
}

TEST_F(UserCore, TimersFireInOrderAndCountUnderTheVirtualClock) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(0, 0, 10, 10);
        SetTimer(w, 5, 500, nullptr);
        SetTimer(w, 1, 100, nullptr);
    }));
    h.advance(1000);
    auto ticks = eventsOf(WM_TIMER);
    int fast = 0, slow = 0;
    // The wParam of WM_TIMER is the timer's id. The conditional picks one of the two counters and
    // the increment applies to it.
    for (const Event& e : ticks) (e.wp == 1 ? fast : slow)++;
    // 1000 ms hold ten periods of 100 ms and two of 500 ms.
    EXPECT_EQ(fast, 10);
    EXPECT_EQ(slow, 2);
    // The 500 ms timer fires after the fourth 100 ms tick and before the fifth... or with
    // it; in any case its first tick is preceded by four fast ones.
    size_t firstSlow = 0;
    while (firstSlow < ticks.size() && ticks[firstSlow].wp != 5) ++firstSlow;
    // The index of the first slow tick is the number of fast ticks before it. Those at 100 to 400
    // ms must come first, while the one at 500 ms is due together with the slow one and may fall
    // on either side.
    EXPECT_GE(firstSlow, 4u);
    EXPECT_LE(firstSlow, 5u);
    h.call([&] { KillTimer(w, 1); });
    events.clear();
    h.advance(1000);
    // With the fast timer killed only the 500 ms one is left, which fires twice in 1000 ms.
    EXPECT_EQ(eventsOf(WM_TIMER).size(), 2u);
}

TEST_F(UserCore, BusyProgramGetsOneTimerMessageNotAPile) {
    Harness h(messageLoop([&] {
        registerLogClass();
        HWND w = makeWindow(0, 0, 10, 10);
        SetTimer(w, 1, 100, nullptr);
    }));
    // The jump passes fifty periods of 100 ms in one step, yet only one WM_TIMER may come of it.
    h.jump(5000);  // the program saw no time pass while busy
    EXPECT_EQ(eventsOf(WM_TIMER).size(), 1u);
    h.advance(100);
    // One more period brings exactly one more message, so the missed ticks were dropped and not
    // merely delayed.
    EXPECT_EQ(eventsOf(WM_TIMER).size(), 2u);
}

TEST_F(UserCore, SetTimerCanBeMadeToFail) {
    // Starts at a value SetTimer must overwrite, so the final 0 can only be the failure it
    // returned.
    UINT id = 99;
    Harness h(messageLoop([&] { registerLogClass(); }));
    korva::user::setTimerFailure(true);
    h.call([&] { id = SetTimer(makeWindow(0, 0, 5, 5), 1, 500, nullptr); });
    korva::user::setTimerFailure(false);
    EXPECT_EQ(id, 0);
}

TEST_F(UserCore, SendMessageRunsBeforeTheHandlerGoesOn) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(0, 0, 10, 10);
    }));
    sendInsideHandler = true;
    // Posted, not sent, so the handler is entered from the message loop. The log is read right
    // after, which relies on h.call returning only when the posted message has been handled.
    h.call([&] { PostMessage(w, WM_USER, 0, 0); });
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].msg, WM_USER);
    EXPECT_EQ(events[1].msg, WM_USER + 1u);
    EXPECT_EQ(events[2].msg, WM_USER + 2u);
}

// Destroys the window from inside its own WM_MOVE, while the SetWindowPos that caused the message
// is still running further up the stack.
LRESULT destroyOnMoveProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOVE) DestroyWindow(h);
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(UserCore, WindowThatGoesInItsOwnMoveIsNotTouchedAfterwards) {
    HWND w;
    Harness h(messageLoop([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = destroyOnMoveProc;
        wc.lpszClassName = "DestroyOnMove";
        RegisterClass(&wc);
        w = CreateWindow("DestroyOnMove", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    }));
    BOOL alive = TRUE;
    h.call([&] {
        // Asks for a new place and a new size at once, so the handle dies with the rest of the
        // change still in progress.
        SetWindowPos(w, 0, 10, 10, 60, 60, SWP_NOZORDER);
        alive = IsWindow(w);
    });
    EXPECT_FALSE(alive);
}

TEST_F(UserCore, CapturedMovesOutsideTheWindowArriveWithNegativeCoordinates) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(200, 200, 100, 50);
    }));
    h.call([&] { SetCapture(w); });
    // The window's origin is (200, 200), so the point (150, 180) is (-50, -20) in its client area.
    h.moveTo(150, 180);
    auto moves = eventsOf(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    // LOWORD gives an unsigned 16-bit value, 65486 for -50; the cast to int16_t brings the sign
    // back.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(moves.back().lp)), -50);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(moves.back().lp)), -20);
    h.call([] { ReleaseCapture(); });
    events.clear();
    // One pixel further is a real move again, but without the capture a point outside the window
    // is no longer its business.
    h.moveTo(150, 181);
    EXPECT_TRUE(eventsOf(WM_MOUSEMOVE).empty());
}

TEST_F(UserCore, DisabledWindowGetsNoClick) {
    HWND parent, child;
    Harness h(messageLoop([&] {
        registerLogClass();
        parent = makeWindow(100, 100, 200, 200);
        child = CreateWindow("LogWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent, HMENU(7), 0, nullptr);
    }));
    // The child's origin on the screen is (110, 110) and it is 50 pixels square, so this point
    // lies inside it.
    h.click(120, 120);
    ASSERT_EQ(eventsOf(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(eventsOf(WM_LBUTTONDOWN)[0].hwnd, child);
    h.call([&] { EnableWindow(child, FALSE); });
    events.clear();
    h.click(120, 120);
    // Only the child is ruled out here: the parent is still enabled and may get the press that the
    // child does not.
    for (const Event& e : eventsOf(WM_LBUTTONDOWN)) EXPECT_NE(e.hwnd, child);
    h.call([&] { EnableWindow(parent, FALSE); });
    events.clear();
    int beeps = h.beeps();
    // This point is on the parent but outside the child. The press and release together must give
    // one beep, not two.
    h.click(250, 250);
    EXPECT_TRUE(eventsOf(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(h.beeps(), beeps + 1);
}

TEST_F(UserCore, ChildOfADisabledWindowGetsNoClick) {
    // As the owner of a modal dialog is: its buttons must not answer.
    HWND parent, child;
    Harness h(messageLoop([&] {
        registerLogClass();
        parent = makeWindow(100, 100, 200, 200);
        child = CreateWindow("LogWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent, HMENU(7), 0, nullptr);
        // The child itself stays enabled, so the click is refused only because an ancestor is
        // disabled.
        EnableWindow(parent, FALSE);
    }));
    int beeps = h.beeps();
    h.click(120, 120);
    EXPECT_TRUE(eventsOf(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(eventsOf(WM_LBUTTONUP).empty());
    EXPECT_EQ(h.beeps(), beeps + 1);
}

TEST_F(UserCore, DoubleClickNeedsAClassThatAsksAndTwoQuickPresses) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(0, 0, 100, 100);
    }));
    h.click(10, 10);
    h.click(10, 10);
    EXPECT_EQ(eventsOf(WM_LBUTTONDBLCLK).size(), 1u);
    // A third quick press must not pair with the second one, which already completed a double
    // click. The fourth comes 600 ms later, too late to pair with the third, so the count stays at
    // one.
    h.click(10, 10);
    h.advance(600);
    h.click(10, 10);
    EXPECT_EQ(eventsOf(WM_LBUTTONDBLCLK).size(), 1u);
}

TEST_F(UserCore, KeysGoToTheFocusAndAltKeysAreSystemKeys) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(0, 0, 100, 100);
        SetFocus(w);
    }));
    // Return gives both a WM_KEYDOWN and a WM_CHAR, while typed text gives only WM_CHAR. That
    // makes one key press and three characters in all.
    h.key(VK_RETURN);
    h.type("ab");
    // The second argument holds Alt down, which turns the pair into WM_SYSKEYDOWN and WM_SYSCHAR.
    // Shift is not held, so the character is a small m.
    h.key('M', true);
    ASSERT_EQ(eventsOf(WM_KEYDOWN).size(), 1u);
    auto chars = eventsOf(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wp, '\r');
    EXPECT_EQ(chars[1].wp, 'a');
    EXPECT_EQ(chars[2].wp, 'b');
    ASSERT_EQ(eventsOf(WM_SYSKEYDOWN).size(), 1u);
    ASSERT_EQ(eventsOf(WM_SYSCHAR).size(), 1u);
    EXPECT_EQ(eventsOf(WM_SYSCHAR)[0].wp, 'm');
}

// Focus and activation messages, in order, as "window:message".
std::vector<std::string> focusLog;
// Filled at the end of a test's preparation, since the handles are not known before. Messages that
// arrive earlier are logged under "?" and cleared with focusLog.
std::vector<std::pair<HWND, std::string>> focusNames;

LRESULT focusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const char* what = msg == WM_SETFOCUS ? "set" : msg == WM_KILLFOCUS ? "kill" : msg == WM_ACTIVATE ? "activate" : nullptr;
    if (what) {
        std::string name = "?";
        for (auto& n : focusNames)
            if (n.first == h) name = n.second;
        // A zero wParam in WM_ACTIVATE means the window is losing activation, so "a:activate-"
        // says that a stops being active.
        focusLog.push_back(name + ":" + what + (msg == WM_ACTIVATE ? (wp ? "+" : "-") : ""));
    }
    return DefWindowProc(h, msg, wp, lp);
}

void registerFocusClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = focusProc;
    wc.lpszClassName = "FocusLog";
    RegisterClass(&wc);
}

TEST_F(UserCore, FocusMovedIntoAnotherWindowLeavesEachWindowOnce) {
    HWND a, b, child;
    Harness h(messageLoop([&] {
        registerFocusClass();
        a = CreateWindow("FocusLog", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
        b = CreateWindow("FocusLog", "", WS_POPUP, 100, 0, 50, 50, 0, 0, 0, nullptr);
        child = CreateWindow("FocusLog", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, b, HMENU(1), 0, nullptr);
        // Shows b without activating it, so a still holds the activation and the focus when the
        // test begins.
        ShowWindow(b, SW_SHOWNA);
        focusNames = {{a, "a"}, {b, "b"}, {child, "child"}};
    }));
    focusLog.clear();
    HWND focus = 0, previous = 0;
    h.call([&] {
        previous = SetFocus(child);
        focus = GetFocus();
    });
    EXPECT_EQ(previous, a);
    EXPECT_EQ(focus, child);
    // Activating b gives it the focus first; the child then takes it from b, not from a.
    std::vector<std::string> expected{"a:activate-", "b:activate+", "a:kill", "b:set", "b:kill", "child:set"};
    EXPECT_EQ(focusLog, expected);
}

TEST_F(UserCore, ActiveWindowRestoredFromItsIconGetsTheFocusBack) {
    HWND w;
    Harness h(messageLoop([&] {
        registerFocusClass();
        w = CreateWindow("FocusLog", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
        focusNames = {{w, "w"}};
    }));
    // Both start at the opposite of what is expected, so the checks fail if the calls below do not
    // set them.
    HWND minimised = w, restored = 0;
    h.call([&] {
        ShowWindow(w, SW_MINIMIZE);
        minimised = GetFocus();
        // Drops what minimising logged. The single "w:set" expected afterwards shows that
        // restoring gives the focus back without a new activation.
        focusLog.clear();
        ShowWindow(w, SW_RESTORE);
        restored = GetFocus();
    });
    // Keys reach a minimised window as system keys; restored, it has the keyboard again.
    EXPECT_EQ(minimised, HWND(0));
    EXPECT_EQ(restored, w);
    EXPECT_EQ(focusLog, std::vector<std::string>{"w:set"});
}

TEST_F(UserCore, MinimiseMakesAnIconAtTheBottomLeftAndRestoreBringsTheWindowBack) {
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(300, 200, 120, 80, WS_POPUP | WS_VISIBLE | WS_SYSMENU);
    }));
    h.call([&] { ShowWindow(w, SW_MINIMIZE); });
    RECT r = h.windowRect(w);
    EXPECT_EQ(r.right - r.left, 36);
    EXPECT_EQ(r.bottom - r.top, 36);
    EXPECT_LT(r.left, 100);
    EXPECT_GT(r.top, 768 - 100);
    WINDOWPLACEMENT p{};
    BOOL iconic = FALSE;
    h.call([&] {
        GetWindowPlacement(w, &p);
        iconic = IsIconic(w);
    });
    EXPECT_TRUE(iconic);
    // The normal place is kept while the window is an icon; SW_RESTORE relies on it to return to
    // 300, 200.
    EXPECT_EQ(p.rcNormalPosition.left, 300);
    // A press on the icon arrives as a non-client press.
    h.click(r.left + 5, r.top + 5);
    EXPECT_EQ(eventsOf(WM_NCLBUTTONDOWN).size(), 1u);
    h.call([&] { ShowWindow(w, SW_RESTORE); });
    r = h.windowRect(w);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.right - r.left, 120);
}

TEST_F(UserCore, WhatAProgramDrawsOnItsIconAsItMinimisesStays) {
    // The system draws the icon as the window minimises, so a face the program draws
    // over it right after is not painted over later.
    HWND w;
    Harness h(messageLoop([&] {
        registerLogClass();
        w = makeWindow(300, 200, 120, 80, WS_POPUP | WS_VISIBLE | WS_SYSMENU);
    }));
    RECT icon{};
    h.call([&] {
        // Minimising and drawing happen in one call, so the message loop gets no turn in between.
        // A paint of the icon left pending would run later and wipe the red face.
        ShowWindow(w, SW_MINIMIZE);
        GetWindowRect(w, &icon);
        HDC dc = GetWindowDC(w);
        // In whole-window coordinates: 2 to 34 leaves a rim of 2 pixels around a face in the 36 x
        // 36 icon.
        RECT face{2, 2, 34, 34};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &face, red);
        DeleteObject(red);
        ReleaseDC(w, dc);
    });
    EXPECT_EQ(h.pixel(icon.left + 10, icon.top + 10), 0xFF0000u);
}

TEST_F(UserCore, MovedIconShowsAtItsNewPlaceAndLeavesNoPictureBehind) {
    // As DefWindowProc moves an icon that is dragged.
    HWND w;
    Harness h(messageLoop([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hIcon = LoadIcon(0, IDI_HAND);
        wc.lpszClassName = "WithIcon";
        RegisterClass(&wc);
        w = CreateWindow("WithIcon", "title", WS_POPUP | WS_VISIBLE, 300, 200, 120, 80, 0, 0, 0, nullptr);
        ShowWindow(w, SW_MINIMIZE);
    }));
    RECT icon = h.windowRect(w);
    // A point on the icon's picture, and one of the bare desktop.
    int dx = 18, dy = 18;
    uint32_t picture = h.pixel(icon.left + dx, icon.top + dy);
    uint32_t desktop = h.pixel(1000, 10);
    // If picture and desktop had the same colour, the later checks for what was left behind would
    // prove nothing.
    ASSERT_NE(picture, desktop);
    // The title's pixels in the strip under an icon at (x, y).
    auto titlePixels = [&](int x, int y) {
        int n = 0;
        for (int ty = y + 36; ty < y + 36 + 22; ++ty)
            for (int tx = x - 19; tx < x + 36 + 19; ++tx) n += h.pixel(tx, ty) != desktop;
        return n;
    };
    ASSERT_GT(titlePixels(icon.left, icon.top), 0);
    h.call([&] { SetWindowPos(w, 0, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    EXPECT_EQ(h.pixel(icon.left + dx, icon.top + dy), desktop);
    EXPECT_EQ(h.pixel(400 + dx, 300 + dy), picture);
    EXPECT_EQ(titlePixels(icon.left, icon.top), 0);
    EXPECT_GT(titlePixels(400, 300), 0);
}

TEST_F(UserCore, TopMostWindowsStayAboveOthers) {
    HWND a, b;
    Harness h(messageLoop([&] {
        registerLogClass();
        a = makeWindow(0, 0, 100, 100);
        b = makeWindow(50, 50, 100, 100);
        SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }));
    HWND top;
    h.call([&] {
        // HWND_TOP raises b only among the windows that are not topmost, so a stays first in the
        // z-order.
        SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        top = GetTopWindow(0);
    });
    EXPECT_EQ(top, a);
    h.call([&] {
        SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        top = GetTopWindow(0);
    });
    EXPECT_EQ(top, b);
}

TEST_F(UserCore, WindowOwnedByATopMostWindowShowsAboveIt) {
    // An always-on-top window's dialogs and message boxes are not hidden behind it.
    HWND owner, owned, other;
    Harness h(messageLoop([&] {
        registerLogClass();
        owner = makeWindow(0, 0, 100, 100);
        SetWindowPos(owner, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Nothing marks this window itself as topmost; it can only get that from its owner.
        owned = CreateWindow("LogWindow", "", WS_POPUP | WS_VISIBLE, 20, 20, 40, 40, owner, 0, 0, nullptr);
    }));
    HWND top = 0, under = 0;
    h.call([&] {
        // The newest window would come out on top if the owned one were in the ordinary group. It
        // lies elsewhere, so it does not affect the point tested below.
        other = makeWindow(200, 200, 10, 10);
        top = GetTopWindow(0);
        under = WindowFromPoint(POINT{30, 30});
    });
    EXPECT_EQ(top, owned);
    EXPECT_EQ(under, owned);
}

TEST_F(UserCore, ProgramEndsWithItsQuitCode) {
    Harness h([] {
        // The quit is posted before the loop starts, so the first GetMessage already returns 0 and
        // leaves the code 3 in wParam.
        PostQuitMessage(3);
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
        return static_cast<int>(m.wParam);
    });
    EXPECT_FALSE(h.running());
    EXPECT_EQ(h.exitCode(), 3);
}

TEST_F(UserCore, EndOfTheSessionTellsEveryWindowAndEndsTheProgram) {
    HWND a, b;
    // A box asked for at the end of the session waits for nobody: its default answer.
    askAtEndSession = true;
    Harness h(messageLoop([&] {
        registerLogClass();
        a = makeWindow(0, 0, 10, 10);
        b = makeWindow(20, 0, 10, 10);
    }));
    korva::display::InputEvent ev;
    ev.kind = korva::display::InputEvent::Kind::endSession;
    korva::display::pushInput(ev);
    // pushInput only queues the event, so the test has to wait until the program has worked
    // through it before reading the log.
    h.waitIdle();
    auto ends = eventsOf(WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].wp, TRUE);
    EXPECT_FALSE(h.running());
    // The box has Yes and No with MB_DEFBUTTON2, so the default button is No.
    EXPECT_EQ(answerAtEndSession, IDNO);
}

TEST_F(UserCore, ParentDcClassDrawsAroundItselfOnItsParent) {
    HWND parent, own, shared;
    Harness h(messageLoop([&] {
        registerLogClass();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.style = CS_PARENTDC;
        wc.lpszClassName = "SharedDC";
        RegisterClass(&wc);
        parent = makeWindow(100, 100, 200, 200);
        own = CreateWindow("LogWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, HMENU(1), 0, nullptr);
        shared = CreateWindow("SharedDC", "", WS_CHILD | WS_VISIBLE, 10, 100, 20, 20, parent, HMENU(2), 0, nullptr);
    }));
    h.call([&] {
        for (HWND w : {own, shared}) {
            HDC dc = GetDC(w);
            // Twice as wide as the 20-pixel children, so half of the bar falls outside each of
            // them, to the right.
            RECT r{0, 0, 40, 10};
            HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &r, b);
            DeleteObject(b);
            ReleaseDC(w, dc);
        }
    });
    // The children start at (110, 110) and (110, 200) on the screen and end at x = 130. So x = 125
    // is inside and x = 135 is beyond the edge, where the parent's blue shows unless the drawing
    // was let through.
    EXPECT_EQ(h.pixel(125, 112), 0xFF0000u);
    EXPECT_EQ(h.pixel(135, 112), 0x0000C8u);  // the ordinary child stops at its edge
    EXPECT_EQ(h.pixel(135, 202), 0xFF0000u);  // the CS_PARENTDC child goes on
}

TEST_F(UserCore, AFilteredLoopLeavesOtherWindowsInputForLater) {
    HWND a, b;
    Harness h([&] {
        registerLogClass();
        a = makeWindow(0, 0, 100, 100);
        b = makeWindow(200, 0, 100, 100);
        MSG m;
        // A loop for window a alone, until it gets WM_USER; then everything.
        while (GetMessage(&m, a, 0, 0)) {
            DispatchMessage(&m);
            if (m.message == WM_USER) break;
        }
        while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
        return 0;
    });
    h.click(250, 50);  // on b, which the filtered loop does not take
    h.click(50, 50);   // on a
    // The click on b came first, but it must neither reach the loop for a nor hold up a's own
    // click behind it.
    ASSERT_EQ(eventsOf(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(eventsOf(WM_LBUTTONDOWN)[0].hwnd, a);
    h.call([&] { PostMessage(a, WM_USER, 0, 0); });
    // The unfiltered loop runs and b's click, kept in its place, arrives.
    auto downs = eventsOf(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].hwnd, b);
    h.call([] { PostQuitMessage(0); });
}

TEST_F(UserCore, PeekedInputIsTakenOnce) {
    HWND a;
    int peeks = 0, downs = 0, doubles = 0;
    Harness h(messageLoop([&] {
        registerLogClass();
        a = makeWindow(0, 0, 100, 100);
    }));
    // All of this runs in one call, so the program's own loop cannot take the press before the
    // peeks do.
    h.call([&] {
        korva::display::InputEvent ev;
        ev.x = 50;
        ev.y = 50;
        ev.kind = korva::display::InputEvent::Kind::buttonDown;
        korva::display::pushInput(ev);
        MSG m;
        // PM_NOREMOVE leaves the press in the queue, so each of the three rounds must find the
        // same message.
        for (int i = 0; i < 3; ++i)
            if (PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) && m.message == WM_LBUTTONDOWN) ++peeks;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            downs += m.message == WM_LBUTTONDOWN;
            // The class asks for double clicks, so a press counted anew at each peek would show up
            // here as one.
            doubles += m.message == WM_LBUTTONDBLCLK;
        }
    });
    EXPECT_EQ(peeks, 3);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(doubles, 0);
}

int destroysSeen = 0;
HWND parentToDestroy;
LRESULT destroysParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        ++destroysSeen;
        // Destroying the parent takes its children along, and this child is already being
        // destroyed. It must not get a second WM_DESTROY, which would enter this procedure again.
        DestroyWindow(parentToDestroy);
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(UserCore, AChildThatDestroysItsParentAsItGoesIsToldOnce) {
    HWND child;
    Harness h(messageLoop([&] {
        registerLogClass();
        WNDCLASS wc{};
        wc.lpfnWndProc = destroysParentProc;
        wc.lpszClassName = "DestroysParent";
        RegisterClass(&wc);
        parentToDestroy = makeWindow(0, 0, 100, 100);
        child = CreateWindow("DestroysParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parentToDestroy, HMENU(1), 0,
                             nullptr);
    }));
    destroysSeen = 0;
    BOOL gone = FALSE;
    h.call([&] {
        DestroyWindow(child);
        gone = !IsWindow(child) && !IsWindow(parentToDestroy);
    });
    EXPECT_TRUE(gone);
    EXPECT_EQ(destroysSeen, 1);
}

int windowlessTicks = 0;
void countTick(HWND, UINT, UINT, DWORD) { ++windowlessTicks; }

TEST_F(UserCore, ATimerWithoutAWindowCallsItsProcedure) {
    windowlessTicks = 0;
    // With no window there is no procedure to receive WM_TIMER, so the tick reaches countTick when
    // the loop dispatches the message.
    Harness h(messageLoop([] { SetTimer(0, 0, 100, countTick); }));
    h.advance(350);
    // Ticks fall at 100, 200 and 300 ms; the next would be at 400, past the 350 advanced.
    EXPECT_EQ(windowlessTicks, 3);
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
    // 66 / 4 is 16.5, and the half goes up to 17.
    EXPECT_EQ(MulDiv(11, 6, 4), 17);
    EXPECT_EQ(MulDiv(11, 13, 8), 18);
    EXPECT_EQ(MulDiv(28, 6, 4), 42);
    EXPECT_EQ(MulDiv(9, 13, 8), 15);
    // -3 / 2 is -1.5, and the half goes away from zero to -2, not up to -1.
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    // A zero divisor gives -1 and not a crash, so callers cannot tell it from a true result of -1.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
