// A region as a set of non-overlapping rectangles: visible parts of windows, update
// regions and clip areas. Small and simple; the screens here hold a few dozen windows.
#pragma once

#include <vector>

#include "platform/win16/types.h"

namespace korva::gdi {

struct Region {
    std::vector<RECT> rects;

    static Region of(const RECT& r);
    bool empty() const { return rects.empty(); }
    RECT bounds() const;
    bool contains(int x, int y) const;
    void add(const RECT& r);
    void subtract(const RECT& r);
    void intersect(const RECT& r);
    void intersect(const Region& other);
    void offset(int dx, int dy);
};

bool rectEmpty(const RECT& r);
RECT rectIntersect(const RECT& a, const RECT& b);
RECT rectUnion(const RECT& a, const RECT& b);

}  // namespace korva::gdi
