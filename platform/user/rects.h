// RECT and POINT arithmetic for the layer: sizes, moves and tests, and rectangles and
// points made from ints. The fields are 16 bits wide, as the programs expect; a value out
// of their range wraps.
#pragma once

#include <cstdint>

#include "platform/win16/types.h"

namespace korva::user {

constexpr int16_t coord(int v) { return static_cast<int16_t>(v); }
constexpr POINT pointOf(int x, int y) { return POINT{coord(x), coord(y)}; }
constexpr RECT rectOf(int left, int top, int right, int bottom) {
    return RECT{coord(left), coord(top), coord(right), coord(bottom)};
}
constexpr RECT rectXYWH(int x, int y, int w, int h) { return rectOf(x, y, x + w, y + h); }
constexpr RECT sizeRect(int w, int h) { return rectOf(0, 0, w, h); }

constexpr int width(const RECT& r) { return r.right - r.left; }
constexpr int height(const RECT& r) { return r.bottom - r.top; }
constexpr RECT offset(const RECT& r, int dx, int dy) {
    return rectOf(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}
constexpr RECT inflate(const RECT& r, int dx, int dy) {
    return rectOf(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
}
constexpr bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
constexpr POINT topLeft(const RECT& r) { return POINT{r.left, r.top}; }

}  // namespace korva::user
