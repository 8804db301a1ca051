/*
 * Paints the four message-box icons from solid rectangles, without any bitmap. drawIcon chooses by
 * the icon bits, lays down a disc or a triangle and then puts the sign on top. Both shapes are
 * built row by row, a black span first and a narrower coloured one over it, so the black left
 * showing is the edge. Later rectangles cover earlier ones, which makes the order of the calls
 * matter.
 */
#include "platform/user/dialogs/msgbox_icons.h"
#include "platform/user/rects.h"

#include <algorithm>
#include <cmath>

using korva::user::rectOf;

namespace korva::msgbox {
namespace {

// The right and bottom edges are exclusive, as in FillRect. The brush lives for this one call.
void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    RECT rc = rectOf(l, t, r, b);
    HBRUSH br = CreateSolidBrush(c);
    FillRect(dc, &rc, br);
    DeleteObject(br);
}

// A disc of radius 15 centred in the 32 x 32 cell, with a one-pixel black rim.
void disc(HDC dc, int x, int y, COLORREF inside) {
    for (int row = 0; row < 31; ++row) {
        double dy = row - 15.0 + 0.5;
        double half = std::sqrt(std::max(0.0, 15.5 * 15.5 - dy * dy));
        // In row 0, dy is -14.5 and half about 5.48, so the black span runs from 10 up to 21. In
        // row 30 half is 0, both ends round to 16 and the row is skipped.
        int from = static_cast<int>(std::lround(15.5 - half)), to = static_cast<int>(std::lround(15.5 + half));
        if (to <= from) continue;
        fill(dc, x + from, y + row, x + to, y + row + 1, RGB(0, 0, 0));
        // In row 0 the difference is negative (204.49 - 210.25); the max keeps the square root
        // valid and the span empty.
        double inner = std::sqrt(std::max(0.0, 14.3 * 14.3 - dy * dy));
        int f2 = static_cast<int>(std::lround(15.5 - inner)), t2 = static_cast<int>(std::lround(15.5 + inner));
        if (t2 > f2 && row > 0 && row < 30) fill(dc, x + f2, y + row, x + t2, y + row + 1, inside);
    }
}

// An upward triangle with a black edge, as the exclamation's warning sign.
void triangle(HDC dc, int x, int y, COLORREF inside) {
    for (int row = 2; row < 30; ++row) {
        // Grows from 1 in row 2 to 27 * 15 / 27 + 1 = 16 in row 29, the full width of the cell.
        int half = (row - 2) * 15 / 27 + 1;
        fill(dc, x + 16 - half, y + row, x + 16 + half, y + row + 1, RGB(0, 0, 0));
        int in = half - 2;
        // Leaves two black pixels on either side and the last two rows black as the base. Row 6 is
        // the first with any colour.
        if (in > 0 && row > 4 && row < 28) fill(dc, x + 16 - in, y + row, x + 16 + in, y + row + 1, inside);
    }
}

}  // namespace

bool drawIcon(HDC dc, int x, int y, UINT iconType) {
    switch (iconType & MB_ICONMASK) {
        case MB_ICONEXCLAMATION:
            triangle(dc, x, y, RGB(255, 255, 0));
            fill(dc, x + 14, y + 10, x + 18, y + 21, RGB(0, 0, 0));
            fill(dc, x + 14, y + 23, x + 18, y + 26, RGB(0, 0, 0));
            return true;
        case MB_ICONHAND:
            disc(dc, x, y, RGB(255, 0, 0));
            // Two strokes three pixels wide, one stepping right and one left per row, cross to
            // form the X.
            for (int i = 0; i < 13; ++i) {
                fill(dc, x + 9 + i, y + 9 + i, x + 12 + i, y + 10 + i, RGB(255, 255, 255));
                fill(dc, x + 20 - i, y + 9 + i, x + 23 - i, y + 10 + i, RGB(255, 255, 255));
            }
            return true;
        case MB_ICONQUESTION:
            disc(dc, x, y, RGB(255, 255, 255));
            fill(dc, x + 11, y + 7, x + 21, y + 10, RGB(0, 0, 128));
            fill(dc, x + 18, y + 10, x + 21, y + 15, RGB(0, 0, 128));
            fill(dc, x + 14, y + 14, x + 19, y + 17, RGB(0, 0, 128));
            fill(dc, x + 14, y + 17, x + 17, y + 20, RGB(0, 0, 128));
            fill(dc, x + 14, y + 22, x + 17, y + 25, RGB(0, 0, 128));
            fill(dc, x + 11, y + 10, x + 14, y + 12, RGB(0, 0, 128));
            return true;
        case MB_ICONASTERISK:
            disc(dc, x, y, RGB(255, 255, 255));
            fill(dc, x + 14, y + 7, x + 18, y + 11, RGB(0, 0, 128));
            fill(dc, x + 14, y + 13, x + 18, y + 24, RGB(0, 0, 128));
            fill(dc, x + 12, y + 13, x + 14, y + 15, RGB(0, 0, 128));
            fill(dc, x + 12, y + 23, x + 20, y + 25, RGB(0, 0, 128));
            return true;
    }
    return false;
}

}  // namespace korva::msgbox
