// Rectangle helpers and MulDiv.
#include <algorithm>
#include <cstdlib>

#include "platform/user/rects.h"
#include "platform/win16/user.h"

using korva::user::contains;
using korva::user::inflate;
using korva::user::offset;
using korva::user::rectOf;

// Values pass through rectOf and wrap to 16 bits, so 40000 is stored as -25536.
void SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return;
    *r = rectOf(left, top, right, bottom);
}

void SetRectEmpty(LPRECT r) { SetRect(r, 0, 0, 0, 0); }

// Null counts as empty, and so does a rectangle whose edges are swapped.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
    return r && contains(*r, p);
}

void OffsetRect(LPRECT r, int dx, int dy) {
    if (r) *r = offset(*r, dx, dy);
}

void InflateRect(LPRECT r, int dx, int dy) {
    if (r) *r = inflate(*r, dx, dy);
}

BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // Built aside first, so dest may be one of the inputs. Rectangles that only touch, such as 0
    // to 10 and 10 to 20, give no overlap, and dest is then set to zeros.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // An empty rectangle is left out, so that its position does not stretch the result.
    if (IsRectEmpty(a)) *dest = *b;
    else if (IsRectEmpty(b)) *dest = *a;
    else
        SetRect(dest, std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom));
    return !IsRectEmpty(dest);
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(LPRECT dest, const RECT* source) {
    if (!dest || !source) return FALSE;
    *dest = *source;
    return TRUE;
}

// number * numerator / denominator with the product in 64 bits, rounded half away from 0.
int MulDiv(int number, int numerator, int denominator) {
    // A zero denominator returns -1, which a real result can also be.
    if (denominator == 0) return -1;
    long long p = static_cast<long long>(number) * numerator;
    long long q = denominator;
    bool negative = (p < 0) != (q < 0);
    // Adding half the denominator before dividing does the rounding: 7 * 1 / 2 gives (7 + 1) / 2 =
    // 4, and -7 gives -4, as the sign is put back afterwards.
    long long r = (std::llabs(p) + std::llabs(q) / 2) / std::llabs(q);
    return static_cast<int>(negative ? -r : r);
}
