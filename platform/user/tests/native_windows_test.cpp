// What USER hands the display about its top-level windows (kinds, places, owners, always
// on top, the desktop ink of a drag outline) and how it takes the desktop's answers: a
// click from one native window, a focus, a close and a move from the window manager.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/input.h"
#include "platform/display/top_levels.h"
#include "platform/testing/harness.h"
#include "platform/user/native_windows.h"
#include "platform/win16.h"

using korva::testing::Harness;
using korva::testing::messageLoop;
using Kind = korva::display::TopLevel::Kind;

namespace {

struct Heard {
    HWND hwnd;
    UINT msg;
};
std::vector<Heard> heard;

LRESULT logProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN || msg == WM_CLOSE) {
        heard.push_back(Heard{h, msg});
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

void registerLogClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = logProc;
    wc.lpszClassName = "NativeLog";
    RegisterClass(&wc);
}

HWND makeWindow(const char* text, int x, int y, int w, int h, HWND owner = 0, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindow("NativeLog", text, style, x, y, w, h, owner, 0, 0, nullptr);
}

// The list as USER hands it over, taken on the program's thread.
korva::display::TopLevels published(Harness& h) {
    korva::display::TopLevels list;
    h.call([&] {
        korva::user::publishTopLevels();
        list = korva::display::topLevels();
    });
    return list;
}

const korva::display::TopLevel* find(const korva::display::TopLevels& list, HWND hwnd) {
    for (const auto& t : list.windows)
        if (t.id == hwnd.value) return &t;
    return nullptr;
}

void pushFrom(HWND window, korva::display::InputEvent ev) {
    ev.window = window.value;
    korva::display::pushInput(ev);
}

class NativeWindows : public ::testing::Test {
protected:
    void SetUp() override { heard.clear(); }
};

TEST_F(NativeWindows, TheVisibleTopLevelWindowsGoToTheDisplayWithTheirKindsOwnersAndPlaces) {
    HWND main, dialog, hidden;
    Harness h(messageLoop([&] {
        registerLogClass();
        main = makeWindow("Track 3  01:12", 100, 100, 467, 150);
        dialog = makeWindow("Options", 150, 150, 200, 100, main, WS_POPUP | WS_CAPTION | WS_VISIBLE);
        hidden = makeWindow("hidden", 0, 0, 50, 50, 0, WS_POPUP);
    }));
    auto list = published(h);
    ASSERT_EQ(list.windows.size(), 2u);
    // The top of the z-order first: the dialog, shown last.
    EXPECT_EQ(list.windows[0].id, dialog.value);
    EXPECT_EQ(find(list, hidden), nullptr);
    const auto* m = find(list, main);
    const auto* d = find(list, dialog);
    ASSERT_TRUE(m && d);
    EXPECT_EQ(m->kind, Kind::main);
    EXPECT_EQ(m->title, "Track 3  01:12");
    EXPECT_EQ(m->rect.left, 100);
    EXPECT_EQ(m->rect.right, 567);
    EXPECT_EQ(d->kind, Kind::dialog);
    EXPECT_EQ(d->owner, main.value);
    EXPECT_TRUE(d->active);
    EXPECT_FALSE(m->topmost);

    // Always on top: the window and what it owns.
    h.call([&] { SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
    list = published(h);
    EXPECT_TRUE(find(list, main)->topmost);
    EXPECT_TRUE(find(list, dialog)->topmost);

    // No text: the native title is the program's name, and the window's text stays empty.
    char text[16] = "x";
    h.call([&] {
        SetWindowText(main, "");
        GetWindowText(main, text, sizeof text);
    });
    list = published(h);
    EXPECT_EQ(find(list, main)->title, "KORVA");
    EXPECT_STREQ(text, "");

    // Minimised: the same window as a 36 x 36 icon at the lower left.
    h.call([&] {
        DestroyWindow(dialog);
        ShowWindow(main, SW_MINIMIZE);
    });
    list = published(h);
    ASSERT_EQ(list.windows.size(), 1u);
    EXPECT_EQ(list.windows[0].kind, Kind::icon);
    EXPECT_EQ(list.windows[0].rect.right - list.windows[0].rect.left, 36);
    EXPECT_EQ(list.windows[0].rect.left, 19);
    EXPECT_EQ(list.windows[0].rect.bottom, 768 - 22);
}

TEST_F(NativeWindows, AnOutlineInvertedOnTheDesktopIsInkUntilDrawnAgain) {
    RECT r{200, 150, 400, 250};
    auto outline = [&] {
        HDC dc = GetDC(0);
        SetROP2(dc, R2_NOT);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        ReleaseDC(0, dc);
    };
    HWND main;
    Harness h(messageLoop([&] {
        registerLogClass();
        main = makeWindow("main", 100, 100, 300, 200);
        SetCapture(main);  // the drag that draws it
    }));
    h.call(outline);
    std::vector<RECT> ink;
    h.call([&] { ink = korva::display::ink(); });
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_EQ(ink[0].left, 200);
    EXPECT_EQ(ink[0].bottom, 250);
    // Drawn again, the outline is gone: so is the ink.
    h.call(outline);
    h.call([&] { ink = korva::display::ink(); });
    EXPECT_TRUE(ink.empty());
    // One left behind goes with the capture of the drag that drew it.
    h.call(outline);
    h.call([] { ReleaseCapture(); });
    published(h);
    h.call([&] { ink = korva::display::ink(); });
    EXPECT_TRUE(ink.empty());
}

TEST_F(NativeWindows, AnOutlineThroughTheDesktopWindowsWholeWindowDCIsInkToo) {
    // The player's drag draws its outline line by line on GetWindowDC(GetDesktopWindow()).
    auto outline = [] {
        HWND desktop = GetDesktopWindow();
        HDC dc = GetWindowDC(desktop);
        SetROP2(dc, R2_NOT);
        MoveTo(dc, 200, 150);
        LineTo(dc, 400, 150);
        LineTo(dc, 400, 250);
        LineTo(dc, 200, 250);
        LineTo(dc, 200, 150);
        ReleaseDC(desktop, dc);
    };
    HWND main;
    Harness h(messageLoop([&] {
        registerLogClass();
        main = makeWindow("main", 100, 100, 300, 200);
        SetCapture(main);
    }));
    h.call(outline);
    std::vector<RECT> ink;
    h.call([&] { ink = korva::display::ink(); });
    EXPECT_EQ(ink.size(), 4u);  // one strip a side
    h.call(outline);
    h.call([&] { ink = korva::display::ink(); });
    EXPECT_TRUE(ink.empty());
}

TEST_F(NativeWindows, AClickFromANativeWindowHitsThatWindowWhereAnotherLiesAboveIt) {
    HWND lower, upper;
    Harness h(messageLoop([&] {
        registerLogClass();
        lower = makeWindow("lower", 100, 100, 200, 200);
        upper = makeWindow("upper", 150, 150, 200, 200);
    }));
    // In the layer's own order the upper one takes the click.
    h.click(200, 200);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].hwnd, upper);
    // The desktop shows another stacking (a window manager raised the lower one): a click
    // from the lower one's native window is the lower one's.
    heard.clear();
    h.call([&] { SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
    korva::display::InputEvent down{.kind = korva::display::InputEvent::Kind::buttonDown, .x = 200, .y = 200};
    pushFrom(lower, down);
    korva::display::InputEvent up = down;
    up.kind = korva::display::InputEvent::Kind::buttonUp;
    pushFrom(lower, up);
    h.waitIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].hwnd, lower);
}

TEST_F(NativeWindows, TheDesktopsFocusMoveCloseAndMinimiseReachTheLayer) {
    HWND main, other;
    Harness h(messageLoop([&] {
        registerLogClass();
        main = makeWindow("main", 100, 100, 200, 200);
        other = makeWindow("other", 400, 100, 200, 200);
    }));
    using K = korva::display::InputEvent::Kind;
    HWND active, top;
    pushFrom(main, {.kind = K::activate});
    h.waitIdle();
    h.call([&] {
        active = GetActiveWindow();
        top = GetTopWindow(0);
    });
    EXPECT_EQ(active, main);
    EXPECT_EQ(top, main);

    pushFrom(other, {.kind = K::moved, .x = 420, .y = 130});
    h.waitIdle();
    RECT r{};
    h.call([&] { GetWindowRect(other, &r); });
    EXPECT_EQ(r.left, 420);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right, 620);

    pushFrom(other, {.kind = K::close});
    h.waitIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].hwnd, other);
    EXPECT_EQ(heard[0].msg, static_cast<UINT>(WM_CLOSE));
    // Minimised by the desktop: the program's own minimise, to its icon.
    pushFrom(main, {.kind = K::minimize});
    h.waitIdle();
    bool iconic = false;
    h.call([&] { iconic = IsIconic(main); });
    EXPECT_TRUE(iconic);
}

TEST_F(NativeWindows, AWindowHeldByItsModalDialogHandsTheDesktopsFocusAndCloseToIt) {
    HWND main, dialog;
    Harness h(messageLoop([&] {
        registerLogClass();
        main = makeWindow("main", 100, 100, 300, 200);
        dialog = makeWindow("dialog", 150, 150, 100, 80, main, WS_POPUP | WS_CAPTION | WS_VISIBLE);
        EnableWindow(main, FALSE);
        SetActiveWindow(main);  // as if the desktop had left the focus there
    }));
    using K = korva::display::InputEvent::Kind;
    pushFrom(main, {.kind = K::activate});
    h.waitIdle();
    HWND active;
    h.call([&] { active = GetActiveWindow(); });
    EXPECT_EQ(active, dialog);

    pushFrom(main, {.kind = K::close});
    h.waitIdle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].hwnd, dialog);

    // A click on the held window beeps and reaches nobody.
    heard.clear();
    int beeps = h.beeps();
    korva::display::InputEvent down{.kind = K::buttonDown, .x = 110, .y = 110};
    pushFrom(main, down);
    h.waitIdle();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(h.beeps(), beeps + 1);
}

}  // namespace
