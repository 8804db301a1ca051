// Lines, raster operations, fills, clipping and object lifetimes on the screen DC and
// memory DCs.
#include <vector>

#include "platform/gdi/tests/gdi_fixture.h"

using gditest::ScreenTest;

namespace {

class Draw : public ScreenTest {};

// Covers lines going right, up, diagonally and left, since the rule about the end point must hold
// whatever the direction.
TEST_F(Draw, LineToLeavesOutItsEndPoint) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<POINT> drawn;
        POINT end;
    };
    // Each end pixel stays clear of the other cases' lines, so finding it white proves that its
    // own line stopped short.
    const Case cases[] = {
        {0, 0, 10, 0, {{0, 0}, {5, 0}, {9, 0}}, {10, 0}},
        {20, 10, 20, 5, {{20, 10}, {20, 6}}, {20, 5}},
        {30, 0, 34, 4, {{30, 0}, {31, 1}, {33, 3}}, {34, 4}},
        {50, 3, 45, 3, {{50, 3}, {46, 3}}, {45, 3}},
    };
    HDC dc = GetDC(0);
    ASSERT_TRUE(dc);
    for (const Case& c : cases) {
        MoveTo(dc, c.x0, c.y0);
        LineTo(dc, c.x1, c.y1);
        for (POINT p : c.drawn) EXPECT_EQ(px(p.x, p.y), 0x000000u) << p.x << "," << p.y;
        EXPECT_EQ(px(c.end.x, c.end.y), 0xFFFFFFu) << "end " << c.end.x << "," << c.end.y;
        // The position still moves to the end point that was not drawn, which lets the next LineTo
        // begin there. MAKELONG packs x into the low word and y into the high one.
        EXPECT_EQ(GetCurrentPosition(dc), DWORD(MAKELONG(c.x1, c.y1)));
    }
    // Exactly ten pixels on row 0 up to x = 10.
    int count = 0;
    // Eleven pixels are looked at, 0 to 10, and the one at x = 10 must not count.
    for (int x = 0; x <= 10; ++x) count += px(x, 0) == 0;
    EXPECT_EQ(count, 10);
    ReleaseDC(0, dc);
}

TEST_F(Draw, ClosedOutlineOfFourLinesCoversEveryEdgePixelOnce) {
    // The outline a button draws: back to the start, each corner drawn by one line.
    HDC dc = GetDC(0);
    // R2_NOT inverts the destination, so a pixel hit twice turns white again. Gaps and double hits
    // therefore both fail the check below, which a black pen would not show.
    SetROP2(dc, R2_NOT);
    const int w = 17, h = 18;
    MoveTo(dc, 0, 0);
    // Covers x = 0 to 15 and leaves the corner (16, 0) to the next line; the last line stops at
    // (0, 1), because the first already drew (0, 0).
    LineTo(dc, w - 1, 0);
    LineTo(dc, w - 1, h - 1);
    LineTo(dc, 0, h - 1);
    LineTo(dc, 0, 0);
    // Runs one row and one column past the outline to catch lines that overshoot.
    for (int y = 0; y < h + 1; ++y)
        for (int x = 0; x < w + 1; ++x) {
            bool edge = x < w && y < h && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
            ASSERT_EQ(px(x, y), edge ? 0x000000u : 0xFFFFFFu) << x << "," << y;
        }
    ReleaseDC(0, dc);
}

TEST_F(Draw, RaisedBevelOfTenBySixPaintsTheExpectedEdges) {
    // Two lines a side: white top-left, grey bottom-right, as the skin's panels draw them.
    HDC dc = GetDC(0);
    RECT r{0, 0, 10, 6};
    HBRUSH fill = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
    // Goes up from (0, 5) to (0, 1); the corner (0, 0) belongs to the next line, which runs on to
    // x = 9 because its end point, x = 10, lies outside the panel.
    MoveTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right, r.top);
    MoveTo(dc, r.left + 1, r.bottom - 2);
    LineTo(dc, r.left + 1, r.top + 1);
    LineTo(dc, r.right - 1, r.top + 1);
    SelectObject(dc, grey);
    // Starts at row 1, so (9, 0) stays white. The bottom line then runs from (9, 5) to (1, 5) and
    // leaves (0, 5) white as well. The inner pair repeats this one pixel further in.
    MoveTo(dc, r.right - 1, r.top + 1);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    MoveTo(dc, r.right - 2, r.top + 2);
    LineTo(dc, r.right - 2, r.bottom - 2);
    LineTo(dc, r.left + 1, r.bottom - 2);
    SelectObject(dc, old);
    DeleteObject(grey);
    const char* expected[6] = {
        "WWWWWWWWWW",
        "WWWWWWWWWG",
        "WW......GG",
        "WW......GG",
        "WWGGGGGGGG",
        "WGGGGGGGGG",
    };
    // In the picture W is white, G is grey and a dot is the light grey fill.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            char c = expected[y][x];
            uint32_t want = c == 'W' ? 0xFFFFFF : c == 'G' ? 0x808080 : 0xC0C0C0;
            EXPECT_EQ(px(x, y), want) << x << "," << y;
        }
    ReleaseDC(0, dc);
}

TEST_F(Draw, NotOutlineDrawnTwiceLeavesTheScreenAsItWas) {
    HDC dc = GetDC(0);
    // A varied background: stripes of several colours.
    const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(192, 192, 192), RGB(10, 20, 30)};
    // Each band is 20 rows high, so the outline's sides, from row 5 to row 70, cross all four
    // colours.
    for (int i = 0; i < 4; ++i) {
        RECT band{0, int16_t(i * 20), 300, int16_t(i * 20 + 20)};
        HBRUSH b = CreateSolidBrush(colors[i]);
        FillRect(dc, &band, b);
        DeleteObject(b);
    }
    std::vector<uint32_t> before = korva::display::screen().pixels;
    // In applyRop2, R2_NOT (6) gives table 5, whose set bits select ~p & ~d and p & ~d. Together
    // they make ~d whatever the pen colour, so a second pass undoes the first.
    auto outline = [&] {
        SetROP2(dc, R2_NOT);
        MoveTo(dc, 10, 5);
        LineTo(dc, 200, 5);
        LineTo(dc, 200, 70);
        LineTo(dc, 10, 70);
        LineTo(dc, 10, 5);
    };
    outline();
    EXPECT_EQ(px(50, 5), 0x00FFFFu);  // red inverted
    EXPECT_EQ(px(10, 50), 0x3F3F3Fu);  // light grey inverted
    outline();
    // Compares the whole screen, so a stray pixel anywhere would fail too.
    EXPECT_EQ(korva::display::screen().pixels, before);
    ReleaseDC(0, dc);
}

TEST_F(Draw, FillRectKeepsToTheClipAndMarksOnlyWhatItChanged) {
    HDC dc = GetDC(0);
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 50, 40), SIMPLEREGION);
    // The hole lies strictly inside the 40 x 30 clip and splits it into four bands, hence
    // COMPLEXREGION.
    EXPECT_EQ(ExcludeClipRect(dc, 20, 20, 30, 30), COMPLEXREGION);
    // Reaches far past the clip on each side, so the clip alone decides what is painted.
    RECT all{-100, -100, 2000, 2000};
    FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(px(10, 10), 0u);
    EXPECT_EQ(px(49, 39), 0u);
    EXPECT_EQ(px(9, 10), 0xFFFFFFu);
    EXPECT_EQ(px(50, 39), 0xFFFFFFu);
    EXPECT_EQ(px(10, 40), 0xFFFFFFu);
    EXPECT_EQ(px(25, 25), 0xFFFFFFu);  // the excluded hole
    // The dirty area is a single rectangle around the painted pieces. It therefore spans the hole,
    // but it must not grow to the size of the requested fill.
    RECT dirty = korva::display::takeDirty();
    EXPECT_EQ(dirty.left, 10);
    EXPECT_EQ(dirty.top, 10);
    EXPECT_EQ(dirty.right, 50);
    EXPECT_EQ(dirty.bottom, 40);
    RECT box;
    // The box covers the clip's outer bounds, while the return value still reports that the clip
    // is not one rectangle.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 40);
    ReleaseDC(0, dc);
    // A new DC starts without the clip.
    dc = GetDC(0);
    RECT corner{1000, 740, 1100, 800};
    FillRect(dc, &corner, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // This pixel lies outside the clip set on the earlier DC, so black here shows that the clip
    // did not carry over.
    EXPECT_EQ(px(1023, 767), 0u);
    ReleaseDC(0, dc);
}

TEST_F(Draw, RectangleFrameRectAndFocusRect) {
    HDC dc = GetDC(0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH old = SelectObject(dc, red);
    Rectangle(dc, 0, 0, 5, 4);  // right and bottom exclusive, outline inside
    const char* expected[5] = {"BBBBB.", "BRRRB.", "BRRRB.", "BBBBB.", "......"};
    // FrameRect draws its one-pixel border with the brush, not the pen, and leaves the inside
    // alone, unlike Rectangle above.
    RECT frame{10, 0, 15, 4};
    FrameRect(dc, &frame, red);
    const char* framed[5] = {"RRRRR.", "R...R.", "R...R.", "RRRRR.", "......"};
    // Both pictures have one spare row and column, which must stay white.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            auto want = [](char c) { return c == 'B' ? 0u : c == 'R' ? 0xFF0000u : 0xFFFFFFu; };
            EXPECT_EQ(px(x, y), want(expected[y][x])) << x << "," << y;
            EXPECT_EQ(px(10 + x, y), want(framed[y][x])) << 10 + x << "," << y;
        }
    std::vector<uint32_t> before = korva::display::screen().pixels;
    RECT focus{20, 0, 30, 6};
    DrawFocusRect(dc, &focus);
    // The focus outline is dotted: (20, 0) is inverted, its neighbour (21, 0) is not, and the
    // inside stays untouched. Drawing it again inverts the same dots back.
    EXPECT_EQ(px(20, 0), 0u);
    EXPECT_EQ(px(21, 0), 0xFFFFFFu);
    EXPECT_EQ(px(25, 3), 0xFFFFFFu);
    DrawFocusRect(dc, &focus);
    EXPECT_EQ(korva::display::screen().pixels, before);
    SelectObject(dc, old);
    DeleteObject(red);
    ReleaseDC(0, dc);
}

TEST_F(Draw, PatternBrushFollowsTheBrushOrigin) {
    // A 4 x 2 pattern whose first pixel alone is red.
    std::vector<uint8_t> bits(2 * 2, 0xFF);  // 4-bit rows of 2 bytes, white (15)
    bits[0] = 0x9F;                           // pixel (0, 0) red (9)
    // In a 4-bit row the high half of a byte is the left pixel, so 0x9F is red followed by white.
    HBITMAP pat = CreateBitmap(4, 2, 1, 4, bits.data());
    HBRUSH brush = CreatePatternBrush(pat);
    DeleteObject(pat);  // the brush keeps its own copy
    HDC dc = GetDC(0);
    RECT r{0, 0, 40, 20};
    FillRect(dc, &r, brush);
    EXPECT_EQ(px(0, 0), 0xFF0000u);
    EXPECT_EQ(px(4, 2), 0xFF0000u);
    EXPECT_EQ(px(1, 0), 0xFFFFFFu);
    // Origin at (3, 1): the red pixel lands there and every 4 x 2 step from it.
    UnrealizeObject(brush);
    // Returns the previous origin, which is still (0, 0).
    EXPECT_EQ(SetBrushOrg(dc, 3, 1), DWORD(0));
    FillRect(dc, &r, brush);
    // BrushPaint::at subtracts the origin before wrapping: (7, 3) gives 4 % 4 = 0 and 2 % 2 = 0,
    // the red pixel. For (0, 0) the remainders are -3 and -1, which are lifted to 1 and 1, a white
    // pixel.
    EXPECT_EQ(px(3, 1), 0xFF0000u);
    EXPECT_EQ(px(7, 3), 0xFF0000u);
    EXPECT_EQ(px(0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetBrushOrg(dc), DWORD(MAKELONG(3, 1)));
    ReleaseDC(0, dc);
    DeleteObject(brush);
}

TEST_F(Draw, MonochromePatternTakesTheTextAndBackgroundColours) {
    // CreateBitmap rows are padded to 2 bytes. A set bit takes the background colour and a clear
    // bit the text colour, so the first row shows green, then blue.
    const uint8_t bits[] = {0x80, 0, 0, 0};  // 2 x 2 rows of 2 bytes: (0, 0) white, the rest black
    HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(pat);
    HDC dc = GetDC(0);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkColor(dc, RGB(0, 255, 0));
    RECT r{0, 0, 2, 2};
    FillRect(dc, &r, brush);
    EXPECT_EQ(px(0, 0), 0x00FF00u);
    EXPECT_EQ(px(1, 0), 0x0000FFu);
    ReleaseDC(0, dc);
    DeleteObject(brush);
    DeleteObject(pat);
}

TEST_F(Draw, PatBltOperationsOnAPaletteBitmapAndTheScreen) {
    struct Case {
        DWORD rop;
        uint32_t start, expected;  // 0xRRGGBB
    };
    // A 4-bit bitmap works on palette indexes, so inverting light grey gives dark grey.
    const Case cases[] = {
        {BLACKNESS, 0xFFFFFF, 0x000000}, {WHITENESS, 0x000000, 0xFFFFFF}, {DSTINVERT, 0xC0C0C0, 0x808080},
        {DSTINVERT, 0x800000, 0x00FFFF}, {PATCOPY, 0x000000, 0xFF0000},
    };
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(8, 8, 1, 4, nullptr);
    HBITMAP old = SelectObject(mem, bm);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH oldBrush = SelectObject(mem, red);
    // Inverting a 4-bit index pairs dark red with cyan. Inverting the colour itself would give
    // 0x7FFFFF, and 0x3F3F3F for the light grey.
    for (const Case& c : cases) {
        SetPixel(mem, 2, 2, gditest::ref(c.start));
        PatBlt(mem, 1, 1, 4, 4, c.rop);
        // GetPixel returns a COLORREF, with red in the low byte, while the table is written as
        // 0xRRGGBB, so the expected value goes through ref().
        EXPECT_EQ(GetPixel(mem, 2, 2), gditest::ref(c.expected)) << std::hex << c.rop;
        EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0)) << "outside the rectangle";
    }
    // The bitmap has to leave the DC before it can be deleted, and red is used again below.
    SelectObject(mem, oldBrush);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);

    HDC dc = GetDC(0);
    SelectObject(dc, red);
    // PATINVERT is pattern XOR destination: 0xFF0000 ^ 0xFFFFFF gives 0x00FFFF, and InvertRect
    // then flips that to 0xFF0000.
    PatBlt(dc, 0, 0, 4, 4, PATINVERT);
    EXPECT_EQ(px(3, 3), 0x00FFFFu);
    RECT square{0, 0, 4, 4};
    InvertRect(dc, &square);
    EXPECT_EQ(px(3, 3), 0xFF0000u);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    ReleaseDC(0, dc);
    DeleteObject(red);
}

TEST_F(Draw, SelectedObjectsAndTheirLifetimes) {
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bm = CreateBitmap(5, 3, 1, 4, nullptr);
    // Keeps the handle that was selected before, since putting it back is what frees bm further
    // down.
    HBITMAP first = SelectObject(mem, bm);
    EXPECT_TRUE(first);  // the memory DC's own 1 x 1 bitmap
    BITMAP info{};
    EXPECT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 4);
    // A selected bitmap cannot be deleted nor go into a second DC.
    EXPECT_FALSE(DeleteObject(bm));
    HDC other = CreateCompatibleDC(0);
    EXPECT_FALSE(SelectObject(other, bm));
    DeleteDC(other);
    // A pen deleted while selected leaves the DC drawing safely with what it had.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(mem, pen);
    // The delete succeeds at once and kills the handle, although the DC goes on using the pen's
    // white.
    EXPECT_TRUE(DeleteObject(pen));
    MoveTo(mem, 0, 1);
    LineTo(mem, 5, 1);
    EXPECT_EQ(GetPixel(mem, 4, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 9, 1), 0xFFFFFFFFu);  // outside the bitmap
    // Stock objects survive DeleteObject; dead handles are refused.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_TRUE(SelectObject(mem, GetStockObject(BLACK_PEN)));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(SelectObject(mem, HGDIOBJ(pen)));
    // Selecting the first bitmap hands bm back and releases it, so the delete refused earlier now
    // succeeds.
    EXPECT_EQ(SelectObject(mem, first), bm);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(mem));
    // A second delete, and a release of the dead handle, must fail without harm.
    EXPECT_FALSE(DeleteDC(mem));
    EXPECT_EQ(ReleaseDC(0, mem), 0);
}

TEST_F(Draw, RestoreDCBringsBackPenColoursAndClip) {
    HDC dc = GetDC(0);
    int saved = SaveDC(dc);
    // SaveDC returns the depth of the saved states, so the first save on a DC gives 1.
    EXPECT_EQ(saved, 1);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SetTextColor(dc, RGB(1, 2, 3));
    IntersectClipRect(dc, 0, 0, 1, 1);
    // -1 stands for the most recent save and takes it off the stack, which is why asking for level
    // 1 below fails.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    MoveTo(dc, 5, 5);
    // Had the white pen or the 1 x 1 clip survived, the pixel at (6, 5) would still be white.
    LineTo(dc, 9, 5);
    EXPECT_EQ(px(6, 5), 0u);  // black pen again, no clip
    EXPECT_FALSE(RestoreDC(dc, 1));
    ReleaseDC(0, dc);
}

TEST(SysColors, DefaultSchemeAndSharedBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    // System colour brushes are shared: asking twice gives the same handle, and deleting it
    // reports success but leaves the brush usable for other holders.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(face, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_TRUE(DeleteObject(face));
    LOGBRUSH lb{};
    GetObject(face, sizeof lb, &lb);  // still there
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
}

}  // namespace
