// DCs on windows: origin, visible clip, the desktop, and the pattern brush that moves
// with its window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/harness.h"
#include "platform/win16.h"

using korva::testing::Harness;
using korva::testing::messageLoop;

namespace {

// BeginPaint and EndPaint validate the window even though nothing is drawn; without them WM_PAINT
// would keep coming back.
LRESULT plainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

void registerPlain() {
    WNDCLASS wc{};
    wc.lpfnWndProc = plainProc;
    // A system colour is given as its index plus one, so that index 0 is not mistaken for no
    // brush.
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "GdiPlain";
    RegisterClass(&wc);
}

HWND makeWindow(int x, int y, int w, int h) {
    // A popup without border or caption has its client origin at the window position, so the tests
    // can turn client into screen coordinates by adding x and y.
    return CreateWindow("GdiPlain", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
}

void fillAll(HDC dc, COLORREF color) {
    // Far larger than any window here, so only the DC's clipping limits what gets painted.
    RECT all{-1000, -1000, 3000, 3000};
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &all, b);
    DeleteObject(b);
}

TEST(WindowDC, DrawsAtTheClientOriginAndOnlyOnTheVisiblePart) {
    HWND lower, upper;
    Harness h(messageLoop([&] {
        registerPlain();
        lower = makeWindow(100, 100, 200, 100);
        // Created last, so it lies on top. It covers x 250 to 299 and y 120 to 169 of the lower
        // window.
        upper = makeWindow(250, 120, 100, 50);
    }));
    uint32_t desktop = h.pixel(50, 50);
    h.call([&] {
        HDC dc = GetDC(lower);
        ASSERT_TRUE(dc);
        EXPECT_EQ(ExcludeClipRect(dc, 10, 10, 20, 20), COMPLEXREGION);
        fillAll(dc, RGB(255, 0, 0));
        // Drawn after the fill, which would otherwise paint over this marker of the origin.
        SetPixel(dc, 0, 0, RGB(0, 0, 255));
        ReleaseDC(lower, dc);
    });
    EXPECT_EQ(h.pixel(100, 100), 0x0000FFu);  // the window's (0, 0)
    EXPECT_EQ(h.pixel(101, 100), 0xFF0000u);
    EXPECT_EQ(h.pixel(299, 199), 0xFF0000u);
    EXPECT_EQ(h.pixel(300, 180), desktop);
    EXPECT_EQ(h.pixel(99, 150), desktop);
    EXPECT_EQ(h.pixel(260, 130), 0xFFFFFFu);  // under the upper window
    EXPECT_EQ(h.pixel(249, 130), 0xFF0000u);
    EXPECT_EQ(h.pixel(115, 115), 0xFFFFFFu);  // the excluded square, in client coordinates
}

TEST(WindowDC, DesktopDCsReachOverEveryWindow) {
    HWND win;
    Harness h(messageLoop([&] {
        registerPlain();
        win = makeWindow(100, 100, 200, 100);
    }));
    std::vector<uint32_t> before;
    h.call([&] {
        // All three DCs are obtained before the first pass of the loop. The pixel lies inside
        // `win`, so it can only change if the window does not clip the DC, and each pass puts
        // white back so that the next one has to set green itself.
        for (HDC dc : {GetDC(0), GetDC(GetDesktopWindow()), GetWindowDC(GetDesktopWindow())}) {
            ASSERT_TRUE(dc);
            SetPixel(dc, 150, 150, RGB(0, 255, 0));
            EXPECT_EQ(GetPixel(dc, 150, 150), RGB(0, 255, 0));
            SetPixel(dc, 150, 150, RGB(255, 255, 255));
            ReleaseDC(GetDesktopWindow(), dc);
        }
    });
    EXPECT_EQ(h.pixel(150, 150), 0xFFFFFFu);
}

TEST(WindowDC, GoneWindowsGiveNoDCAndAnOpenDCStopsDrawing) {
    HWND win;
    Harness h(messageLoop([&] {
        registerPlain();
        win = makeWindow(100, 100, 50, 50);
    }));
    uint32_t desktop = h.pixel(50, 50);
    h.call([&] {
        HDC dc = GetDC(win);
        ASSERT_TRUE(dc);
        // The DC stays open while its window goes away; the fill must then leave no red, yet the
        // release still succeeds.
        DestroyWindow(win);
        fillAll(dc, RGB(255, 0, 0));
        EXPECT_EQ(ReleaseDC(win, dc), 1);
        EXPECT_FALSE(GetDC(win));
        EXPECT_FALSE(GetWindowDC(win));
    });
    EXPECT_EQ(h.pixel(120, 120), desktop);
}

TEST(WindowDC, PatternBrushStaysAlignedToTheClientOriginWhenTheWindowMoves) {
    // An 8 x 8 pattern with one red pixel, erased the way the player erases its face.
    HWND win;
    HBRUSH brush;
    Harness h(messageLoop([&] {
        registerPlain();
        win = makeWindow(100, 100, 40, 40);
        std::vector<uint8_t> bits(4 * 8, 0xFF);
        // Rows take 4 bytes at 4 bits a pixel, so byte 8 starts row 2. Its high nibble is pixel 0
        // and its low nibble, 9, is pixel 1.
        bits[4 * 2] = 0xF9;  // pixel (1, 2) red
        HBITMAP tile = CreateBitmap(8, 8, 1, 4, bits.data());
        brush = CreatePatternBrush(tile);
        // The brush is used long after this, so it must not depend on the bitmap it was made from.
        DeleteObject(tile);
    }));
    auto erase = [&](bool align) {
        h.call([&] {
            HDC dc = GetDC(win);
            RECT r;
            GetClientRect(win, &r);
            if (align) {
                // Win16 picks up a new brush origin only when the brush is realized again, so this
                // comes before SetBrushOrg. The origin is in screen coordinates, hence
                // ClientToScreen.
                UnrealizeObject(brush);
                POINT origin{0, 0};
                ClientToScreen(win, &origin);
                SetBrushOrg(dc, origin.x, origin.y);
            }
            FillRect(dc, &r, brush);
            ReleaseDC(win, dc);
        });
    };
    auto redAt = [&](int left, int top) {
        std::vector<POINT> red;
        // Two tiles each way, so a pattern with one red pixel gives four hits. The scan goes row
        // by row, which makes the first hit the topmost, then leftmost.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (h.pixel(left + x, top + y) == 0xFF0000u) red.push_back(POINT{int16_t(x), int16_t(y)});
        return red;
    };
    erase(true);
    std::vector<POINT> first = redAt(100, 100);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].x, 1);
    EXPECT_EQ(first[0].y, 2);
    // Neither coordinate is a multiple of 8, so a pattern fixed to the screen cannot line up with
    // the window by chance.
    h.call([&] { SetWindowPos(win, 0, 203, 151, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    erase(true);
    std::vector<POINT> moved = redAt(203, 151);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0].x, 1);
    EXPECT_EQ(moved[0].y, 2);
    // Without the brush origin the pattern sticks to the screen instead.
    erase(false);
    // Tiled from screen (0, 0), red falls where the screen x is 1 modulo 8. As 203 is 3 modulo 8,
    // the first hit is at x = 6 in the window.
    std::vector<POINT> screen = redAt(203, 151);
    ASSERT_FALSE(screen.empty());
    EXPECT_NE(screen[0].x, 1);
    h.call([&] { DeleteObject(brush); });
}

}  // namespace
