// Pixel-level helpers shared by the drawing calls: raster operations, clipped
// iteration, and brushes turned into pixel values of a target.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"

namespace korva::gdi {

// A binary raster operation (R2_*) of pen and destination.
inline uint32_t applyRop2(int code, uint32_t p, uint32_t d, uint32_t mask) {
    if (code == R2_COPYPEN) return p & mask;
    unsigned table = unsigned(code - 1) & 15;  // bit (2 * pen + dest) gives the result
    uint32_t r = 0;
    if (table & 1) r |= ~p & ~d;
    if (table & 2) r |= ~p & d;
    if (table & 4) r |= p & ~d;
    if (table & 8) r |= p & d;
    return r & mask;
}

// A ternary raster operation, by its index (bits 16-23 of the ROP code): bit
// (4 * pattern + 2 * source + dest) gives the result.
inline uint32_t applyRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
    switch (code) {
    case 0xCC: return s & mask;
    case 0xF0: return p & mask;
    case 0x55: return ~d & mask;
    case 0x88: return s & d & mask;
    case 0xEE: return (s | d) & mask;
    case 0x66: return (s ^ d) & mask;
    case 0x5A: return (p ^ d) & mask;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & mask;
}

inline uint8_t ropIndex(DWORD rop) { return uint8_t((rop >> 16) & 0xFF); }
inline bool ropUsesSource(uint8_t code) { return ((code & 0xCC) >> 2) != (code & 0x33); }
inline bool ropUsesPattern(uint8_t code) { return ((code & 0xF0) >> 4) != (code & 0x0F); }

// Calls fn(pixel&, x, y) for every pixel of the device rectangle `r` inside the clip.
template <class Fn>
void forEachPixel(Target& t, const RECT& r, Fn&& fn) {
    for (const RECT& c : t.clip.rects) {
        RECT i = rectIntersect(c, r);
        if (rectEmpty(i)) continue;
        t.touched = rectUnion(t.touched, i);
        for (int y = i.top; y < i.bottom; ++y) {
            uint32_t* row = &t.at(0, y);
            for (int x = i.left; x < i.right; ++x) fn(row[x], x, y);
        }
    }
}

// One device pixel, if the clip has it.
template <class Fn>
void atPixel(Target& t, int x, int y, Fn&& fn) {
    if (!t.clip.contains(x, y)) return;
    t.touched = rectUnion(t.touched, RECT{int16_t(x), int16_t(y), int16_t(x + 1), int16_t(y + 1)});
    fn(t.at(x, y));
}

// A brush as pixel values of one target, aligned to the DC's brush origin.
struct BrushPaint {
    bool null = false;
    bool solid = true;
    uint32_t value = 0;
    int width = 1, height = 1;
    int orgX = 0, orgY = 0;
    std::vector<uint32_t> pattern;

    uint32_t at(int x, int y) const {
        if (solid) return value;
        int px = (x - orgX) % width;
        int py = (y - orgY) % height;
        if (px < 0) px += width;
        if (py < 0) py += height;
        return pattern[size_t(py) * size_t(width) + size_t(px)];
    }
};

BrushPaint brushPaint(const Brush& b, const DcState& s, const Target& t);
// The brush a FillRect-like call was given: a handle, or a system colour index + 1.
bool brushFromHandle(HBRUSH h, Brush& out);
// Fills a logical rectangle with a brush (PATCOPY) or a raster operation.
void fillWithBrush(DC& dc, Target& t, const RECT& logical, const BrushPaint& paint, uint8_t rop);

}  // namespace korva::gdi
