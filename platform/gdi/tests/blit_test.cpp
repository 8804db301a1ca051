// BitBlt, StretchBlt and DrawIcon: palette conversion, nearest-neighbour stretching,
// monochrome colour rules and icon masks.
#include <vector>

#include "platform/gdi/codec.h"
#include "platform/gdi/tests/gdi_fixture.h"

using gditest::ScreenTest;

namespace {

class Blit : public ScreenTest {
protected:
    // A 4-bit bitmap from a BMP with a palette of its own.
    static HBITMAP paletteBitmap(int w, int h, const std::vector<uint32_t>& palette,
                                 const std::vector<uint32_t>& pixels) {
        std::vector<uint8_t> file = gditest::makeBmp(w, h, 4, palette, pixels);
        return korva::gdi::bitmapFromBmp(file.data(), file.size());
    }
};

TEST_F(Blit, FourBitBitmapReachesTheScreenThroughItsPalette) {
    // Colours no standard palette has, to show the bitmap's own palette is used.
    std::vector<uint32_t> palette(16, 0);
    palette[1] = 0x123456;
    palette[2] = 0xABCDEF;
    HBITMAP bm = paletteBitmap(3, 2, palette, {1, 2, 1, 2, 2, 0});
    ASSERT_TRUE(bm);
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(mem, bm);
    EXPECT_TRUE(BitBlt(screen, 100, 50, 3, 2, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(px(100, 50), 0x123456u);
    EXPECT_EQ(px(101, 50), 0xABCDEFu);
    EXPECT_EQ(px(101, 51), 0xABCDEFu);
    EXPECT_EQ(px(102, 51), 0x000000u);
    EXPECT_EQ(px(103, 50), 0xFFFFFFu);
    RECT dirty = korva::display::takeDirty();
    EXPECT_EQ(dirty.left, 100);
    EXPECT_EQ(dirty.right, 103);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    DeleteObject(bm);
}

TEST_F(Blit, StretchIsNearestNeighbourLikeTheLedDigits) {
    // A 16-pixel wide strip whose column c has palette colour c, stretched as the clock
    // stretches a digit: 16 -> 16, 20 and 32 wide, and an 8-wide colon to 10.
    std::vector<uint32_t> palette(16);
    for (uint32_t c = 0; c < 16; ++c) palette[c] = 0x010101 * (c * 16 + 1);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(uint32_t(x));
    HBITMAP bm = paletteBitmap(16, 24, palette, pixels);
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(mem, bm);
    struct Case {
        int srcX, srcW, dstW;
    };
    for (Case c : {Case{0, 16, 16}, Case{0, 16, 20}, Case{0, 16, 32}, Case{8, 8, 10}}) {
        EXPECT_TRUE(StretchBlt(screen, 0, 0, c.dstW, 24, mem, c.srcX, 0, c.srcW, 24, SRCCOPY));
        for (int x = 0; x < c.dstW; ++x) {
            int col = c.srcX + x * c.srcW / c.dstW;
            ASSERT_EQ(px(x, 0), palette[size_t(col)]) << "dst " << c.dstW << " x " << x;
            ASSERT_EQ(px(x, 23), palette[size_t(col)]);
        }
    }
    // Taller: every source row covers a whole number of destination rows in order.
    StretchBlt(screen, 0, 100, 16, 48, mem, 0, 0, 16, 24, SRCCOPY);
    EXPECT_EQ(px(5, 100), palette[5]);
    EXPECT_EQ(px(5, 147), palette[5]);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    DeleteObject(bm);
}

TEST_F(Blit, PartsOfTheSourceOutsideItsBitmapAreNotPainted) {
    HBITMAP bm = CreateBitmap(4, 4, 1, 4, nullptr);  // black
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(mem, bm);
    BitBlt(screen, 10, 10, 8, 8, mem, -2, -2, SRCCOPY);
    EXPECT_EQ(px(11, 11), 0xFFFFFFu);
    EXPECT_EQ(px(12, 12), 0x000000u);
    EXPECT_EQ(px(15, 15), 0x000000u);
    EXPECT_EQ(px(16, 16), 0xFFFFFFu);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    DeleteObject(bm);
}

TEST_F(Blit, MonochromeSourcesUseTheColoursOfTheDestination) {
    const uint8_t bits[] = {0x40, 0};  // 2 x 1: black, white
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HDC screen = GetDC(0);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(mem, mono);
    SetTextColor(screen, RGB(255, 0, 0));
    SetBkColor(screen, RGB(0, 0, 255));
    BitBlt(screen, 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(px(0, 0), 0xFF0000u);  // black bit: text colour
    EXPECT_EQ(px(1, 0), 0x0000FFu);  // white bit: background colour
    // Back into monochrome: the source's background colour gives white, the rest black.
    SetBkColor(screen, RGB(255, 0, 0));
    BitBlt(mem, 0, 0, 2, 1, screen, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    DeleteObject(mono);
}

TEST_F(Blit, OverlappingCopyWithinOneSurfaceMovesTheOriginal) {
    HDC dc = GetDC(0);
    for (int x = 0; x < 6; ++x) SetPixel(dc, x, 0, RGB(x * 40, 0, 0));
    BitBlt(dc, 2, 0, 6, 1, dc, 0, 0, SRCCOPY);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(px(x + 2, 0), uint32_t(x * 40) << 16) << x;
    ReleaseDC(0, dc);
}

TEST_F(Blit, DrawIconAppliesTheMaskThenTheColours) {
    // Column 0: transparent (mask 1, black); 1: opaque blue (mask 0); 2: inverting
    // (mask 1, white); 3: opaque black.
    std::vector<uint32_t> colors(32 * 32, 0), mask(32 * 32, 1);
    for (int y = 0; y < 32; ++y) {
        colors[size_t(y * 32 + 1)] = 12;
        mask[size_t(y * 32 + 1)] = 0;
        colors[size_t(y * 32 + 2)] = 15;
        mask[size_t(y * 32 + 3)] = 0;
    }
    std::vector<uint8_t> file = gditest::makeIco(32, 32, gditest::vga(), colors, mask);
    HICON icon = korva::gdi::iconFromIco(file.data(), file.size());
    ASSERT_TRUE(icon);
    HDC dc = GetDC(0);
    RECT r{0, 0, 40, 40};
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_TRUE(DrawIcon(dc, 2, 2, icon));
    EXPECT_EQ(px(2, 10), 0x008000u);
    EXPECT_EQ(px(3, 10), 0x0000FFu);
    EXPECT_EQ(px(4, 10), 0xFF7FFFu);
    EXPECT_EQ(px(5, 10), 0x000000u);
    EXPECT_EQ(px(34, 10), 0x008000u);  // beyond the icon
    ReleaseDC(0, dc);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    // System icons and cursors exist and draw.
    HICON hand = LoadIcon(0, IDI_EXCLAMATION);
    EXPECT_TRUE(hand);
    EXPECT_TRUE(LoadCursor(0, IDC_ARROW));
    dc = GetDC(0);
    DrawIcon(dc, 100, 100, hand);
    EXPECT_EQ(px(108, 116), 0xFFFF00u) << "the exclamation icon is yellow";
    ReleaseDC(0, dc);
}

}  // namespace
