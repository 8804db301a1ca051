// Shared by the GDI tests: a cleared screen, and BMP / ICO files built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display/screen.h"
#include "platform/win16.h"

namespace gditest {

// Each test starts on a white 1024 x 768 screen with nothing dirty.
class ScreenTest : public ::testing::Test {
protected:
    // The dirty area is taken last so that whatever the reset or an earlier test left marked is
    // dropped, and a test's first takeDirty reports only its own drawing. A derived fixture with
    // its own SetUp has to call this one first.
    void SetUp() override {
        korva::display::resetScreen(1024, 768);
        auto& s = korva::display::screen();
        std::fill(s.pixels.begin(), s.pixels.end(), 0xFFFFFFu);
        korva::display::takeDirty();
    }
    static uint32_t px(int x, int y) { return korva::display::pixelAt(x, y); }
};

// 0xRRGGBB as a COLORREF.
inline COLORREF ref(uint32_t rgb) { return RGB(rgb >> 16, rgb >> 8, rgb); }

// Low byte first, as BMP and ICO files store numbers: 0x1234 becomes 34 12.
inline void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Rows of a DIB, bottom row first, each padded to four bytes. `pixels` are top-down:
// palette indexes for 1, 4 and 8 bits, 0xRRGGBB for 24.
inline std::vector<uint8_t> dibRows(int w, int h, int bpp, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> out;
    // Rounds the row's bits up to whole 32-bit words. Three pixels at 24 bits are 72 bits, so (72
    // + 31) / 32 = 3 words, or 12 bytes.
    size_t stride = (size_t(w) * bpp + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            // The index is unchecked, so `pixels` must hold at least w * h entries.
            uint32_t v = pixels[size_t(y * w + x)];
            switch (bpp) {
            // The leftmost pixel is the highest bit: x = 10 lands in byte 1, shifted by 5.
            case 1: row[size_t(x / 8)] |= uint8_t((v & 1) << (7 - x % 8)); break;
            // An even x takes the high nibble and an odd x the low one.
            case 4: row[size_t(x / 2)] |= uint8_t((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: row[size_t(x)] = uint8_t(v); break;
            case 24:
                row[size_t(3 * x)] = uint8_t(v);
                row[size_t(3 * x + 1)] = uint8_t(v >> 8);
                row[size_t(3 * x + 2)] = uint8_t(v >> 16);
                break;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// A 40-byte BITMAPINFOHEADER, uncompressed. The positive height means bottom-up rows, which is the
// order dibRows writes.
inline std::vector<uint8_t> infoHeader(int w, int h, int bpp, size_t colors) {
    std::vector<uint8_t> v;
    put32(v, 40);
    put32(v, uint32_t(w));
    put32(v, uint32_t(h));
    put16(v, 1);
    put16(v, uint32_t(bpp));
    put32(v, 0);
    put32(v, 0);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, uint32_t(colors));
    put32(v, 0);
    return v;
}

inline void putPalette(std::vector<uint8_t>& v, const std::vector<uint32_t>& palette) {
    for (uint32_t c : palette) put32(v, c & 0xFFFFFF);  // blue, green, red, 0
}

inline std::vector<uint8_t> makeBmp(int w, int h, int bpp, const std::vector<uint32_t>& palette,
                                    const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> body = infoHeader(w, h, bpp, palette.size());
    putPalette(body, palette);
    std::vector<uint8_t> rows = dibRows(w, h, bpp, pixels);
    std::vector<uint8_t> file{'B', 'M'};
    // The file header takes 14 bytes: 2 + 4 + 4 + 4. An 8 x 8 one-bit image with two colours has a
    // body of 40 + 8 bytes, so its pixels start at 62, and 32 bytes of rows make the file 94 long.
    put32(file, uint32_t(14 + body.size() + rows.size()));
    put32(file, 0);
    put32(file, uint32_t(14 + body.size()));
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

// A one-image 4-bit icon: colour indexes and AND mask top-down.
inline std::vector<uint8_t> makeIco(int w, int h, const std::vector<uint32_t>& palette,
                                    const std::vector<uint32_t>& colors, const std::vector<uint32_t>& mask) {
    // An icon's header counts the colour rows and the mask rows together, hence the doubled
    // height. It also promises 16 colours, so `palette` must hold exactly 16 entries or the rows
    // would not start where a reader looks for them.
    std::vector<uint8_t> image = infoHeader(w, 2 * h, 4, 16);
    putPalette(image, palette);
    // Each part is padded on its own: for w = 16 a colour row takes 8 bytes and a mask row 4.
    std::vector<uint8_t> x = dibRows(w, h, 4, colors), a = dibRows(w, h, 1, mask);
    image.insert(image.end(), x.begin(), x.end());
    image.insert(image.end(), a.begin(), a.end());
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    // Width and height have one byte each; 256 becomes 0, which is how the format writes 256.
    file.push_back(uint8_t(w));
    file.push_back(uint8_t(h));
    file.push_back(16);
    file.push_back(0);
    put16(file, 1);
    put16(file, 4);
    put32(file, uint32_t(image.size()));
    // The image follows the 6-byte directory and its single 16-byte entry.
    put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

inline const std::vector<uint32_t>& vga() {
    static const std::vector<uint32_t> p = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                            0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                            0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return p;
}

}  // namespace gditest
