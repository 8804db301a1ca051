/*
 * Sets up cleared bitmaps with a palette to suit their depth and matches colours to palette
 * entries. The default palettes are built once per depth and shared; makeBitmap copies one into
 * each indexed bitmap, so changing a bitmap's colours leaves the others alone. Pixels start as 0,
 * which is black in each default palette and in RGB.
 */
#include "platform/gdi/bitmap.h"

namespace korva::gdi {

static const uint32_t vga[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

static std::vector<uint32_t> buildPalette(int bitsPixel) {
    if (bitsPixel == 1) return {0x000000, 0xFFFFFF};
    std::vector<uint32_t> p(vga, vga + 16);
    if (bitsPixel == 4) return p;
    static const uint32_t level[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(level[r] << 16 | level[g] << 8 | level[b]);
    // The 16 VGA colours and the 216 of the cube leave 24 places for greys: i runs from 0 to 23
    // and gives 0, 11, 22 and so on up to 255.
    for (uint32_t i = 0; p.size() < 256; ++i) {
        uint32_t v = (i * 255) / 23;
        p.push_back(v << 16 | v << 8 | v);
    }
    return p;
}

const std::vector<uint32_t>& defaultPalette(int bitsPixel) {
    static const std::vector<uint32_t> mono = buildPalette(1);
    static const std::vector<uint32_t> four = buildPalette(4);
    static const std::vector<uint32_t> eight = buildPalette(8);
    return bitsPixel == 1 ? mono : bitsPixel == 4 ? four : eight;
}

bool makeBitmap(Bitmap& out, int width, int height, int bitsPixel) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    // Each side may pass alone and the area still fail: 5000 x 5000 is 25,000,000 pixels, above
    // the limit, while 4096 x 4096 just fits. A refusal leaves `out` untouched.
    if (int64_t(width) * height > maxBitmapPixels) return false;
    if (bitsPixel != 1 && bitsPixel != 4 && bitsPixel != 8 && bitsPixel != 24) return false;
    out.width = width;
    out.height = height;
    out.bitsPixel = bitsPixel;
    out.palette = bitsPixel <= 8 ? defaultPalette(bitsPixel) : std::vector<uint32_t>{};
    out.pixels.assign(size_t(width) * size_t(height), 0);
    return true;
}

uint32_t nearestIndex(const std::vector<uint32_t>& palette, uint32_t rgb) {
    uint32_t best = 0;
    int64_t bestDist = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        uint32_t p = palette[i];
        if (p == rgb) return uint32_t(i);
        int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
        int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
        int db = int(p & 0xFF) - int(rgb & 0xFF);
        int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        // The strict comparison keeps the lowest index on a tie. An empty palette gives 0.
        if (d < bestDist) {
            bestDist = d;
            best = uint32_t(i);
        }
    }
    return best;
}

}  // namespace korva::gdi
