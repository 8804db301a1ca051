// The owner-drawn buttons, drawn from the skin's own bitmaps: each test compares the
// screen with the bitmap cell the button must show.
#include <gtest/gtest.h>

#include "app/state.h"
#include "platform/testing/harness.h"
#include "skin/buttons.h"

using korva::testing::Harness;
using korva::testing::messageLoop;

namespace {

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(HDC(w), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProc(h, m, w, l);
}

constexpr int X = 300, Y = 200;  // where the button's window lies on the screen
constexpr uint32_t untouched = 0x010203;

struct ButtonFixture {
    HWND window;
    Harness harness;
    ButtonFixture()
        : harness(messageLoop([this] {
              WNDCLASS wc{};
              wc.lpfnWndProc = plainProc;
              wc.lpszClassName = "Plain";
              RegisterClass(&wc);
              window = CreateWindow("Plain", "", WS_POPUP | WS_VISIBLE, X, Y, 80, 40, 0, 0, 0, nullptr);
              state.hInst = HINSTANCE(1);
              state.hMainWnd = window;
          })) {}

    // A system request for button `id` of w x h pixels, optionally held down.
    void draw(int id, int w, int h, bool held = false) {
        harness.call([&] {
            DRAWITEMSTRUCT d{};
            d.CtlType = ODT_BUTTON;
            d.CtlID = static_cast<UINT>(id);
            d.itemAction = ODA_DRAWENTIRE;
            d.itemState = held ? ODS_SELECTED : 0;
            d.hwndItem = window;
            d.hDC = GetDC(window);
            d.rcItem = RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
            EXPECT_EQ(onDrawItem(&d), TRUE);
            ReleaseDC(window, d.hDC);
        });
    }
    uint32_t at(int x, int y) { return harness.pixel(X + x, Y + y); }

    // The colour of pixel (x, y) of bitmap `name`, as 0xRRGGBB.
    uint32_t source(const char* name, int x, int y) {
        uint32_t c = 0;
        harness.call([&] {
            HBITMAP bmp = LoadBitmap(state.hInst, name);
            HDC screen = GetDC(0);
            HDC mem = CreateCompatibleDC(screen);
            HBITMAP old = SelectObject(mem, bmp);
            COLORREF ref = GetPixel(mem, x, y);
            c = static_cast<uint32_t>(GetRValue(ref)) << 16 | GetGValue(ref) << 8 | GetBValue(ref);
            SelectObject(mem, old);
            DeleteDC(mem);
            ReleaseDC(0, screen);
            DeleteObject(bmp);
        });
        return c;
    }
    // Every pixel of the w x h block at (dx, dy) on the button equals the bitmap's block.
    void expectBlock(const char* name, int sx, int sy, int dx, int dy, int w, int h) {
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(dx + x, dy + y) != source(name, sx + x, sy + y)) ++mismatches;
        EXPECT_EQ(mismatches, 0) << name << " cell at " << sx << "," << sy;
    }
};

constexpr uint32_t green = 0x00C000, grey = 0x808080, white = 0xFFFFFF, black = 0;

TEST(Buttons, TrackSevenInEachState) {
    struct Case {
        int16_t stateValue;
        int cellX;
        uint32_t outer, inner;
    } cases[] = {{1, 20, green, black}, {2, 38, white, white}, {0, 2, grey, black}};
    for (const Case& c : cases) {
        ButtonFixture f;
        state.buttonState[7] = c.stateValue;
        f.draw(108, 17, 18);
        // The 14 x 14 cell at (cellX, 110) lands at (1, 2); its first column lies under
        // the inner outline, which is drawn after it.
        f.expectBlock("TRACKS", c.cellX + 1, 110, 2, 2, 13, 14);
        EXPECT_EQ(f.at(0, 0), c.outer);
        EXPECT_EQ(f.at(16, 17), c.outer);
        EXPECT_EQ(f.at(8, 0), c.outer);
        EXPECT_EQ(f.at(1, 1), c.inner);
        EXPECT_EQ(f.at(15, 16), c.inner);
        EXPECT_EQ(f.at(17, 0), untouched);
    }
}

TEST(Buttons, MissingTrackShowsTheBlankCellInADottedFrame) {
    ButtonFixture f;
    state.buttonState[7] = -1;
    f.draw(108, 17, 18);
    f.expectBlock("TRACKS", 2, 362, 1, 2, 14, 14);
    // In drawing order: the top edge from row 379, the right edge from column 0, the
    // bottom edge, the left edge; each later one takes the corners it crosses.
    f.expectBlock("TRACKS", 1, 379, 1, 0, 15, 1);
    f.expectBlock("TRACKS", 0, 360, 16, 0, 1, 17);
    f.expectBlock("TRACKS", 1, 379, 1, 17, 16, 1);
    f.expectBlock("TRACKS", 0, 360, 0, 0, 1, 18);
}

TEST(Buttons, TransportButtonReleasedAndHeld) {
    for (int row : {0, 3, 7}) {
        ButtonFixture f;
        f.draw(122 + row, 42, 15);
        f.expectBlock("PLAYBACK", 9 + 1, 21 * row + 3 + 1, 1, 1, 40, 13);
        EXPECT_EQ(f.at(0, 0), black);
        EXPECT_EQ(f.at(41, 14), black);
        f.draw(122 + row, 42, 15, true);
        f.expectBlock("PLAYBACK", 69 + 1, 21 * row + 3 + 1, 1, 1, 40, 13);
        EXPECT_EQ(f.at(41, 0), black);
    }
}

TEST(Buttons, LampDrawsItsWholePictureFromTheCorner) {
    ButtonFixture f;
    state.continuousPlay = 1;
    f.draw(134, 33, 16);
    f.expectBlock("RepON", 0, 0, 0, 0, 33, 12);
    for (int x = 0; x < 33; ++x)
        for (int y = 12; y < 16; ++y) EXPECT_EQ(f.at(x, y), untouched) << x << "," << y;
    state.continuousPlay = 0;
    f.draw(134, 33, 16);
    f.expectBlock("RepOFF", 0, 0, 0, 0, 33, 12);
}

TEST(Buttons, IdsWithoutAPictureDrawNothingAndAnswerTrue) {
    ButtonFixture f;
    f.draw(131, 20, 20);
    f.draw(9999, 20, 20);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(f.at(x, 5), untouched);
}

}  // namespace
