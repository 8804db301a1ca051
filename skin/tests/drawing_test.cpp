// The panels' bevel and the LED clock, drawn on the headless screen.
#include <gtest/gtest.h>

#include <cstring>

#include "app/state.h"
#include "platform/testing/harness.h"
#include "skin/led.h"
#include "skin/panels.h"

using korva::testing::Harness;
using korva::testing::messageLoop;

namespace {

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) return 1;  // leave the screen as the test paints it
    // BeginPaint and EndPaint validate the update region without drawing. Without them the region
    // would stay invalid and WM_PAINT would keep coming.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// A popup without border or caption has its client area at the window's own corner, so client
// pixel (cx, cy) lies at screen (x + cx, y + cy), which is what the tests read.
HWND plainWindow(int x, int y, int w, int h) {
    WNDCLASS wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    return CreateWindow("Plain", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
}

// Colours as harness.pixel gives them, red in the high byte; fill is the brush RGB(0x12, 0x34,
// 0x56) of the panel tests.
constexpr uint32_t white = 0xFFFFFF, grey = 0x808080, fill = 0x123456;

// Right and bottom are exclusive, so the rectangle covers columns 0 to 9 and rows 0 to 5. The
// bevel is two pixels thick, and in both rings white keeps the corners it shares with grey: (9, 0)
// and (0, 5) outside, (8, 1) and (1, 4) inside. That leaves a fill of 6 x 2 pixels.
TEST(Panels, RaisedBevelOfATenBySixRectangle) {
    HWND w;
    Harness h(messageLoop([&] { w = plainWindow(100, 100, 40, 40); }));
    h.call([&] {
        HDC dc = GetDC(w);
        HBRUSH b = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        RECT r{0, 0, 10, 6};
        DrawPanelFrame(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
    });
    auto at = [&](int x, int y) { return h.pixel(100 + x, 100 + y); };
    for (int y = 0; y <= 5; ++y) EXPECT_EQ(at(0, y), white) << "column 0 row " << y;
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(at(x, 0), white) << "row 0 column " << x;
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(at(1, y), white) << "column 1 row " << y;
    for (int x = 1; x <= 8; ++x) EXPECT_EQ(at(x, 1), white) << "row 1 column " << x;
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(at(9, y), grey) << "column 9 row " << y;
    for (int x = 1; x <= 9; ++x) EXPECT_EQ(at(x, 5), grey) << "row 5 column " << x;
    for (int y = 2; y <= 3; ++y) EXPECT_EQ(at(8, y), grey) << "column 8 row " << y;
    for (int x = 2; x <= 8; ++x) EXPECT_EQ(at(x, 4), grey) << "row 4 column " << x;
    for (int y = 2; y <= 3; ++y)
        for (int x = 2; x <= 7; ++x) EXPECT_EQ(at(x, y), fill) << x << "," << y;
    EXPECT_NE(at(10, 0), white);  // nothing beyond the rectangle
}

// The same 10 x 6 size, moved to (5, 5), swaps the two edge colours: the top left pixel turns grey
// and the last column, 15 - 1 = 14, turns white. Pixel (8, 8) lies inside both rings and shows the
// brush.
TEST(Panels, AnyOtherCornerIsSunken) {
    HWND w;
    Harness h(messageLoop([&] { w = plainWindow(100, 100, 40, 40); }));
    h.call([&] {
        HDC dc = GetDC(w);
        HBRUSH b = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        RECT r{5, 5, 15, 11};
        DrawPanelFrame(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
    });
    EXPECT_EQ(h.pixel(105, 105), grey);
    EXPECT_EQ(h.pixel(114, 107), white);
    EXPECT_EQ(h.pixel(108, 108), fill);
}

// A digit strip whose every cell has a colour of its own, so that the screen tells which
// cell landed where: digit d is (d*20, 200, 0), the unlit digit (0, 0, 200), the lit colon
// (255, 255, 0) and the unlit colon (255, 0, 255).
HBITMAP syntheticDigits() {
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    // Made compatible with the screen, since a new memory DC holds a monochrome bitmap and would
    // give a strip without colours. The width is ten digits and the unlit one at 16 pixels, plus
    // two colons at 8: 176 + 16 = 192.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 192, 24);
    HBITMAP old = SelectObject(mem, bmp);
    auto cell = [&](int x, int w, COLORREF c) {
        RECT r{static_cast<int16_t>(x), 0, static_cast<int16_t>(x + w), 24};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(mem, &r, b);
        DeleteObject(b);
    };
    for (int d = 0; d < 10; ++d) cell(16 * d, 16, RGB(d * 20, 200, 0));
    cell(160, 16, RGB(0, 0, 200));
    cell(176, 8, RGB(255, 255, 0));
    cell(184, 8, RGB(255, 0, 255));
    // The strip must leave this DC before it is returned, because a bitmap can be selected into
    // only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    return bmp;
}

// The strip's digit colour in the order harness.pixel uses: digit 3 is red 60, green 200, so
// 0x3CC800.
uint32_t digitColour(int d) { return static_cast<uint32_t>(d * 20) << 16 | 200u << 8; }

// Puts a clock window of the given width at (200, 300) and the synthetic strip into the global
// state that DrawLedTime works from. One sample row, 10 pixels down, is enough because each cell
// has a single colour.
struct LedFixture {
    Harness harness;
    explicit LedFixture(int width)
        : harness(messageLoop([width] {
              state.hLedTime = plainWindow(200, 300, width, 30);
              state.hDigitsBmp = syntheticDigits();
          })) {}
    void draw(const char* text) {
        harness.call([text] { DrawLedTime(text); });
    }
    uint32_t at(int x) { return harness.pixel(200 + x, 300 + 10); }
};

TEST(Led, SixtyPixelStaticGivesUnitEight) {
    LedFixture f(60);
    state.showElapsed = 1;
    f.draw("12:34");
    // unit 60/9 = 6, raised to 8: digits 16 wide, the colon 8, 72 pixels in all.
    EXPECT_EQ(f.at(0), digitColour(1));
    EXPECT_EQ(f.at(15), digitColour(1));
    EXPECT_EQ(f.at(16), digitColour(2));
    EXPECT_EQ(f.at(32), 0xFFFF00u);
    EXPECT_EQ(f.at(39), 0xFFFF00u);
    EXPECT_EQ(f.at(40), digitColour(3));
    EXPECT_EQ(f.at(56), digitColour(4));
    EXPECT_EQ(f.at(59), digitColour(4));  // what lies beyond the static is clipped
}

// Unit 90/9 = 10 needs no raising: digits are 20 wide and the colon 10, so the cells start at 0,
// 20, 40, 50 and 70 and fill the 90 pixels exactly. The samples sit on the cells' edges to catch a
// shift by one.
TEST(Led, NinetyPixelStaticGivesUnitTen) {
    LedFixture f(90);
    state.showElapsed = 1;
    f.draw("00:00");
    EXPECT_EQ(f.at(19), digitColour(0));
    EXPECT_EQ(f.at(40), 0xFFFF00u);
    EXPECT_EQ(f.at(49), 0xFFFF00u);
    EXPECT_EQ(f.at(50), digitColour(0));
    EXPECT_EQ(f.at(89), digitColour(0));
}

// With no text the clock still paints its five places, from the unlit digit and the unlit colon; x
// = 45 falls in the colon's cell, 40 to 49.
TEST(Led, EmptyTextDrawsADarkClock) {
    LedFixture f(90);
    f.draw("");
    EXPECT_EQ(f.at(0), 0x0000C8u);
    EXPECT_EQ(f.at(45), 0xFF00FFu);
    EXPECT_EQ(f.at(85), 0x0000C8u);
}

TEST(Led, RemainingModeShowsWhatIsLeftOfTheTrack) {
    LedFixture f(90);
    state.showElapsed = 0;
    state.curTrack = 3;
    state.trackSecs[3] = 200;
    f.draw("01:30");
    // Puts the mode back, as state is global and the fixture does not reset it.
    state.showElapsed = 1;
    // 200 - 90 = 110 s: 01:50.
    EXPECT_EQ(f.at(0), digitColour(0));
    EXPECT_EQ(f.at(20), digitColour(1));
    EXPECT_EQ(f.at(50), digitColour(5));
    EXPECT_EQ(f.at(70), digitColour(0));
}

// The text is what FormatMinSec gives for -65 seconds. A sign takes a colon's width, not a
// digit's, so the 1 starts at x = 10 instead of 20.
TEST(Led, AnyOtherCharacterIsAColonCell) {
    LedFixture f(90);
    state.showElapsed = 1;
    f.draw("-1:-5");
    EXPECT_EQ(f.at(0), 0xFFFF00u);  // '-' drawn as a lit colon, 10 wide
    EXPECT_EQ(f.at(10), digitColour(1));
}

}  // namespace
