// Fonts and text: the two named fonts' metrics, monochrome rendering, DrawText layout.
#include <cstring>
#include <string>

#include "platform/gdi/fonts.h"
#include "platform/gdi/tests/gdi_fixture.h"

using gditest::ScreenTest;

namespace {

HFONT makeFont(const char* face, int height, int weight = FW_NORMAL) {
    LOGFONT lf{};
    lf.lfHeight = int16_t(height);
    lf.lfWeight = int16_t(weight);
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// The ink of a screen area: bounding box of pixels that differ from `back`.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    bool other = false;  // a pixel neither `back` nor `fore`
};
Ink inkIn(int x0, int y0, int x1, int y1, uint32_t fore, uint32_t back) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = korva::display::pixelAt(x, y);
            if (p == back) continue;
            if (p != fore) ink.other = true;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x + 1);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    return ink;
}

class Text : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        dc = GetDC(0);
        font = makeFont("MS Sans Serif", -11);
        oldFont = SelectObject(dc, font);
    }
    void TearDown() override {
        SelectObject(dc, oldFont);
        DeleteObject(font);
        ReleaseDC(0, dc);
    }
    HDC dc;
    HFONT font, oldFont;
};

TEST(Fonts, TheTwoNamedFontsHaveTheirDialogBaseUnits) {
    HFONT sans = makeFont("MS Sans Serif", -11);
    korva::gdi::BaseUnits u = korva::gdi::fontBaseUnits(sans);
    EXPECT_EQ(u.cx, 6);
    EXPECT_EQ(u.cy, 13);
    korva::gdi::BaseUnits sys = korva::gdi::fontBaseUnits(HFONT(GetStockObject(SYSTEM_FONT)));
    EXPECT_EQ(sys.cx, 8);
    EXPECT_EQ(sys.cy, 16);
    EXPECT_EQ(korva::gdi::fontBaseUnits(HFONT()).cy, 16);  // no font: the system font
    // The 13-pixel strike itself measures so: 52 letters average 6 wide, cell 11 + 2.
    HDC dc = GetDC(0);
    SelectObject(dc, sans);
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    DWORD ext = GetTextExtent(dc, letters, 52);
    EXPECT_EQ((LOWORD(ext) + 26) / 52, 6);
    EXPECT_EQ(HIWORD(ext), 13);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    ReleaseDC(0, dc);
    LOGFONT back{};
    EXPECT_EQ(GetObject(sans, sizeof back, &back), int(sizeof back));
    EXPECT_STREQ(back.lfFaceName, "MS Sans Serif");
    DeleteObject(sans);
}

TEST_F(Text, TextOutDrawsMonochromeInkInsideItsCell) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 0));
    const char* s = "Hello, Wg";
    DWORD ext = GetTextExtent(dc, s, int(std::strlen(s)));
    int w = LOWORD(ext), h = HIWORD(ext);
    TextOut(dc, 100, 50, s, int(std::strlen(s)));
    // OPAQUE: the whole cell takes the background colour, the glyphs the text colour,
    // nothing in between (no antialiasing) and nothing outside the cell.
    Ink ink = inkIn(90, 40, 200, 80, 0x000000, 0xFFFFFF);
    EXPECT_FALSE(ink.count == 0);
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.top, 50);
    EXPECT_EQ(ink.right, 100 + w);
    EXPECT_EQ(ink.bottom, 50 + h);
    Ink glyphs = inkIn(100, 50, 100 + w, 50 + h, 0x000000, 0xFFFF00);
    EXPECT_FALSE(glyphs.other);
    EXPECT_GT(glyphs.count, 20);
    // 'H' starts at the left: its stem is ink on several rows of column 100 or 101.
    int stem = 0;
    for (int y = 50; y < 61; ++y) stem += px(100, y) == 0 || px(101, y) == 0;
    EXPECT_GE(stem, 7);
    // TRANSPARENT: no background, and the same glyph pixels.
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 100, 150, s, int(std::strlen(s)));
    Ink clear = inkIn(90, 140, 200, 180, 0x000000, 0xFFFFFF);
    EXPECT_FALSE(clear.other);
    EXPECT_EQ(clear.count, glyphs.count);
}

TEST_F(Text, BoldIsOnePixelWiderAChar) {
    HFONT bold = makeFont("MS Sans Serif", -11, FW_BOLD);
    DWORD normal = GetTextExtent(dc, "Play", 4);
    SelectObject(dc, bold);
    DWORD wide = GetTextExtent(dc, "Play", 4);
    EXPECT_EQ(LOWORD(wide), LOWORD(normal) + 4);
    SelectObject(dc, font);
    DeleteObject(bold);
}

TEST_F(Text, DrawTextMeasuresAlignsAndWraps) {
    int lineH = HIWORD(GetTextExtent(dc, "A", 1));
    int wordW = LOWORD(GetTextExtent(dc, "Track", 5));
    // CALCRECT on one line: width of the text, one line high, nothing drawn.
    RECT r{10, 10, 10, 10};
    EXPECT_EQ(DrawText(dc, "Track", -1, &r, DT_CALCRECT | DT_SINGLELINE), lineH);
    EXPECT_EQ(r.right - r.left, wordW);
    EXPECT_EQ(r.bottom - r.top, lineH);
    EXPECT_EQ(inkIn(0, 0, 100, 40, 0, 0xFFFFFF).count, 0);
    // Word break: two words that do not fit side by side go on two lines.
    int both = LOWORD(GetTextExtent(dc, "Track Track", 11));
    r = RECT{0, 0, int16_t(both - 1), 0};
    EXPECT_EQ(DrawText(dc, "Track Track", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * lineH);
    EXPECT_EQ(r.right, wordW);
    r = RECT{0, 0, int16_t(both), 0};
    EXPECT_EQ(DrawText(dc, "Track Track", -1, &r, DT_CALCRECT | DT_WORDBREAK), lineH);
    EXPECT_EQ(DrawText(dc, "one\r\ntwo\nthree", -1, &r, DT_CALCRECT), 3 * lineH);
    // Centred horizontally and vertically within a box.
    SetBkMode(dc, TRANSPARENT);
    RECT box{200, 100, 300, 140};
    DrawText(dc, "Track", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Ink ink = inkIn(200, 100, 300, 140, 0, 0xFFFFFF);
    int left = 200 + (100 - wordW) / 2, top = 100 + (40 - lineH) / 2;
    EXPECT_GE(ink.left, left);
    EXPECT_LE(ink.right, left + wordW);
    EXPECT_GE(ink.top, top);
    EXPECT_LE(ink.bottom, top + lineH);
    EXPECT_LT(ink.left, left + 3);
    // Right aligned, clipped to the rectangle unless DT_NOCLIP.
    RECT narrow{400, 100, 410, 120};
    DrawText(dc, "Track", -1, &narrow, DT_LEFT | DT_SINGLELINE);
    EXPECT_LE(inkIn(380, 90, 460, 130, 0, 0xFFFFFF).right, 410);
    RECT narrow2{400, 200, 410, 220};
    DrawText(dc, "Track", -1, &narrow2, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(inkIn(380, 190, 460, 230, 0, 0xFFFFFF).right, 410);
    RECT right{500, 100, 600, 120};
    DrawText(dc, "Track", -1, &right, DT_RIGHT | DT_SINGLELINE);
    EXPECT_LE(inkIn(480, 90, 620, 130, 0, 0xFFFFFF).right, 600);
    EXPECT_GE(inkIn(480, 90, 620, 130, 0, 0xFFFFFF).left, 600 - wordW);
}

TEST_F(Text, PrefixUnderlinesTheNextCharacterUnlessNoPrefix) {
    int fileW = LOWORD(GetTextExtent(dc, "File", 4));
    int fW = LOWORD(GetTextExtent(dc, "F", 1));
    RECT r{0, 0, 0, 0};
    DrawText(dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, fileW);
    r = RECT{0, 0, 0, 0};
    DrawText(dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, LOWORD(GetTextExtent(dc, "&File", 5)));
    r = RECT{0, 0, 0, 0};
    DrawText(dc, "A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, LOWORD(GetTextExtent(dc, "A&B", 3)));

    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT at{100, 100, 200, 120};
    DrawText(dc, "&File", -1, &at, DT_SINGLELINE);
    int row = 100 + tm.tmAscent + 1;
    for (int x = 100; x < 100 + fW; ++x) EXPECT_EQ(px(x, row), 0u) << x;
    EXPECT_EQ(px(100 + fW + 1, row), 0xFFFFFFu);
    // Without the prefix there is no underline.
    RECT at2{100, 150, 200, 170};
    DrawText(dc, "File", -1, &at2, DT_SINGLELINE);
    EXPECT_EQ(inkIn(100, 150 + tm.tmAscent + 1, 200, 150 + tm.tmAscent + 2, 0, 0xFFFFFF).count, 0);
}

TEST_F(Text, TabsExpandToStopsOfEightAverageCharacters) {
    RECT r{0, 0, 0, 0};
    DrawText(dc, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_EQ(r.right, 8 * 6 + LOWORD(GetTextExtent(dc, "b", 1)));
}

}  // namespace
