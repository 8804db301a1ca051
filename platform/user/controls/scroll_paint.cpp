/*
 * Draws a scroll bar in system colours for either direction. paintScrollBar() takes its measures
 * from scrollGeometry(), works in distances along the bar and lets barRect() turn them into x and
 * y. It paints from back to front, with the shaft first, then its outline, the arrow keys and the
 * thumb, so each later part covers what lies beneath.
 */
#include "platform/user/controls/scroll_paint.h"

#include <algorithm>

#include "platform/user/controls/control_common.h"

namespace korva::user::controls {

namespace {

enum class Dir { less, more };

// A rectangle along/across the bar, turned into x/y for the bar's direction.
RECT barRect(const RECT& r, bool vertical, int along, int length) {
    if (vertical) return rectOf(r.left, r.top + along, r.right, r.top + along + length);
    return rectOf(r.left + along, r.top, r.left + along + length, r.bottom);
}

// A raised key with a black outline: the arrow buttons and the thumb.
void drawKey(HDC dc, const RECT& k, bool down) {
    int w = k.right - k.left, h = k.bottom - k.top;
    if (w <= 0 || h <= 0) return;
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &k, frame);
    // The brush is created for this one frame and must be deleted here, or each repaint would leak
    // one.
    DeleteObject(frame);
    RECT face = rectOf(k.left + 1, k.top + 1, k.right - 1, k.bottom - 1);
    fillSys(dc, face, COLOR_BTNFACE);
    int fw = w - 2, fh = h - 2;
    if (fw <= 0 || fh <= 0) return;
    // A pressed key has shadow along the top and left only, so it looks sunk in.
    if (down) {
        fillSys(dc, rectXYWH(face.left, face.top, fw, 1), COLOR_BTNSHADOW);
        fillSys(dc, rectXYWH(face.left, face.top, 1, fh), COLOR_BTNSHADOW);
        return;
    }
    // The highlight stops one pixel short, leaving the top right and bottom left corners to the
    // shadow edges.
    fillSys(dc, rectXYWH(face.left, face.top, fw - 1, 1), COLOR_BTNHIGHLIGHT);
    fillSys(dc, rectXYWH(face.left, face.top, 1, fh - 1), COLOR_BTNHIGHLIGHT);
    fillSys(dc, rectXYWH(face.left, face.bottom - 1, fw, 1), COLOR_BTNSHADOW);
    fillSys(dc, rectXYWH(face.right - 1, face.top, 1, fh), COLOR_BTNSHADOW);
}

// A black triangle pointing along the bar, centred in the key.
void drawArrow(HDC dc, const RECT& k, bool vertical, Dir dir, bool down) {
    int w = k.right - k.left - 2, h = k.bottom - k.top - 2;
    int across = vertical ? w : h, along = vertical ? h : w;
    // Base of the triangle across the bar, odd so that it has a tip pixel.
    int base = std::max(1, std::min(across / 2 + 1, along - 2));
    if (base % 2 == 0) --base;
    // One row for each odd length down to the tip: a 17-pixel key has 15 pixels inside, so the
    // base is 8, made odd as 7, and 4 rows of 7, 5, 3 and 1 follow.
    int depth = (base + 1) / 2;
    // A pressed arrow moves one pixel right and down along with its key.
    int cx = k.left + 1 + w / 2 + (down ? 1 : 0), cy = k.top + 1 + h / 2 + (down ? 1 : 0);
    COLORREF black = GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < depth; ++i) {
        int len = base - 2 * i;  // the column (or row) i steps from the base
        // The base lies on the far side from the tip and the rows are spread about the centre: for
        // depth 4 the steps run from -2 to 1 towards more, and from 2 to -1 towards less.
        int step = dir == Dir::more ? i - depth / 2 : depth / 2 - i;
        if (vertical)
            fillColor(dc, rectXYWH(cx - len / 2, cy + step, len, 1), black);
        else
            fillColor(dc, rectXYWH(cx + step, cy - len / 2, 1, len), black);
    }
}

}  // namespace

int barLength(const RECT& r, bool vertical) { return vertical ? r.bottom - r.top : r.right - r.left; }

int alongBar(const RECT& r, bool vertical, POINT p) { return vertical ? p.y - r.top : p.x - r.left; }

// The thumb is drawn for thumbPos, not for range.pos, so the two may differ. Only the arrow keys
// can look pressed.
void paintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollRange& range, int thumbPos,
                    ScrollPart pushed, HBRUSH shaft) {
    ScrollGeometry g = scrollGeometry(barLength(r, vertical));
    RECT track = barRect(r, vertical, g.trackStart(), g.trackEnd() - g.trackStart());
    FillRect(dc, &track, shaft);
    // The shaft's outline along both long sides.
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if (vertical) {
        fillColor(dc, rectOf(track.left, track.top, track.left + 1, track.bottom), frame);
        fillColor(dc, rectOf(track.right - 1, track.top, track.right, track.bottom), frame);
    } else {
        fillColor(dc, rectOf(track.left, track.top, track.right, track.top + 1), frame);
        fillColor(dc, rectOf(track.left, track.bottom - 1, track.right, track.bottom), frame);
    }
    RECT less = barRect(r, vertical, 0, g.arrow);
    RECT more = barRect(r, vertical, g.trackEnd(), g.arrow);
    drawKey(dc, less, pushed == ScrollPart::lineLess);
    drawArrow(dc, less, vertical, Dir::less, pushed == ScrollPart::lineLess);
    drawKey(dc, more, pushed == ScrollPart::lineMore);
    drawArrow(dc, more, vertical, Dir::more, pushed == ScrollPart::lineMore);
    int t = thumbStart(g, range, thumbPos);
    // A bar too short for a thumb, or with an empty range, gives -1 and shows a bare shaft.
    if (t >= 0) drawKey(dc, barRect(r, vertical, t, g.thumb), false);
}

}  // namespace korva::user::controls
