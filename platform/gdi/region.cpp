/*
 * Does half-open rectangle arithmetic and builds regions on it as lists of rectangles. Adding
 * first cuts the new rectangle down to what the list lacks, so the rectangles stay disjoint.
 * Subtracting and intersecting fill a fresh list and swap it in, which leaves the old one readable
 * during the loop.
 */
#include "platform/gdi/region.h"

#include <algorithm>

namespace korva::gdi {

bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT rectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (rectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}

RECT rectUnion(const RECT& a, const RECT& b) {
    // An empty operand is ignored wherever it lies, so bounds() can start from {0, 0, 0, 0}
    // without pulling the result toward the origin.
    if (rectEmpty(a)) return b;
    if (rectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

Region Region::of(const RECT& r) {
    Region g;
    if (!rectEmpty(r)) g.rects.push_back(r);
    return g;
}

RECT Region::bounds() const {
    RECT b{0, 0, 0, 0};
    for (const RECT& r : rects) b = rectUnion(b, r);
    return b;
}

bool Region::contains(int x, int y) const {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Appends the parts of `r` outside `cut` (up to four bands) to `out`.
static void subtractRect(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    RECT i = rectIntersect(r, cut);
    if (rectEmpty(i)) {
        out.push_back(r);
        return;
    }
    // The top and bottom bands take the full width of r, the side bands only the rows of i, so no
    // two pieces overlap. Cutting {2, 2, 4, 4} out of {0, 0, 10, 10} gives {0, 0, 10, 2}, {0, 4,
    // 10, 10}, {0, 2, 2, 4} and {4, 2, 10, 4}.
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
}

void Region::add(const RECT& r) {
    if (rectEmpty(r)) return;
    std::vector<RECT> pieces{r};
    // After each pass, pieces holds what none of the rectangles visited so far covers.
    for (const RECT& have : rects) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) subtractRect(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects.insert(rects.end(), pieces.begin(), pieces.end());
}

void Region::subtract(const RECT& cut) {
    if (rectEmpty(cut)) return;
    std::vector<RECT> next;
    for (const RECT& r : rects) subtractRect(r, cut, next);
    rects.swap(next);
}

void Region::intersect(const RECT& clip) {
    std::vector<RECT> next;
    for (const RECT& r : rects) {
        RECT i = rectIntersect(r, clip);
        if (!rectEmpty(i)) next.push_back(i);
    }
    rects.swap(next);
}

void Region::intersect(const Region& other) {
    std::vector<RECT> next;
    for (const RECT& a : rects)
        for (const RECT& b : other.rects) {
            RECT i = rectIntersect(a, b);
            if (!rectEmpty(i)) next.push_back(i);
        }
    rects.swap(next);
}

void Region::offset(int dx, int dy) {
    for (RECT& r : rects) {
        r.left = static_cast<int16_t>(r.left + dx);
        r.right = static_cast<int16_t>(r.right + dx);
        r.top = static_cast<int16_t>(r.top + dy);
        r.bottom = static_cast<int16_t>(r.bottom + dy);
    }
}

}  // namespace korva::gdi
