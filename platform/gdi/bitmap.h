// Bitmaps as GDI keeps them: 1-bit (monochrome), 4- and 8-bit over a palette, or RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win16/types.h"

namespace korva::gdi {

struct Bitmap {
    int width = 1;
    int height = 1;
    // 1: monochrome, index 0 black and 1 white; 4 and 8: indexes into `palette`;
    // 24: 0x00RRGGBB.
    int bitsPixel = 1;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, 2^bitsPixel entries when indexed
    std::vector<uint32_t> pixels;   // width * height, rows top-down

    bool indexed() const { return bitsPixel <= 8; }
    bool mono() const { return bitsPixel == 1; }
};

// Largest bitmap accepted (pixels), so that a bad size cannot exhaust memory.
constexpr int64_t maxBitmapPixels = 16 * 1024 * 1024;

// The palette a new bitmap of this depth gets: black and white; the 16 VGA colours;
// the 16 VGA colours followed by a colour cube and a grey ramp.
const std::vector<uint32_t>& defaultPalette(int bitsPixel);
// A cleared (black) bitmap, or false when the size is not acceptable.
bool makeBitmap(Bitmap& out, int width, int height, int bitsPixel);
// Index of the palette entry nearest to `rgb`.
uint32_t nearestIndex(const std::vector<uint32_t>& palette, uint32_t rgb);

inline uint32_t rgbFromColorref(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF colorrefFromRgb(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace korva::gdi
