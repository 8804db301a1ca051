/*
 * Turns a part of a scroll bar or a line of a list box into a screen point. The scroll-bar
 * functions read geometry and range from the live window through barOf(), find a pixel along the
 * bar, and screenPoint() adds the middle of the other axis. The list box is asked by messages.
 * `out` is written only on success.
 */
#include "platform/user/controls/control_points.h"

#include <algorithm>

#include "platform/user/controls/control_common.h"
#include "platform/user/controls/scroll_paint.h"

namespace korva::user::controls {

namespace {

bool isChild(HWND h) { return IsWindow(h) && GetParent(h); }

struct Bar {
    RECT client;
    bool vertical;
    ScrollGeometry g;
    ScrollRange range;
};

Bar barOf(HWND h) {
    Bar b;
    GetClientRect(h, &b.client);
    b.vertical = (styleOf(h) & SBS_VERT) != 0;
    b.g = scrollGeometry(barLength(b.client, b.vertical));
    int lo = 0, hi = 0;
    GetScrollRange(h, SB_CTL, &lo, &hi);
    b.range = ScrollRange{lo, hi, GetScrollPos(h, SB_CTL)};
    return b;
}

POINT screenPoint(HWND h, const Bar& b, int along) {
    POINT p = b.vertical ? pointOf(b.client.right / 2, along)
                         : pointOf(along, b.client.bottom / 2);
    ClientToScreen(h, &p);
    return p;
}

}  // namespace

bool scrollBarPartPoint(HWND bar, ScrollPart part, POINT& out) {
    if (!isChild(bar)) return false;
    Bar b = barOf(bar);
    int t = thumbStart(b.g, b.range, b.range.pos);
    int along;
    switch (part) {
    case ScrollPart::lineLess: along = b.g.arrow / 2; break;
    case ScrollPart::lineMore: along = b.g.trackEnd() + b.g.arrow / 2; break;
    case ScrollPart::pageLess:
        // A negative start is taken as no thumb, and a thumb at the track's start leaves no shaft
        // before it. Track start 16 and thumb 40 give (16 + 40) / 2 = 28.
        if (t < 0 || t <= b.g.trackStart()) return false;
        along = (b.g.trackStart() + t) / 2;
        break;
    case ScrollPart::pageMore:
        if (t < 0 || t + b.g.thumb >= b.g.trackEnd()) return false;
        along = (t + b.g.thumb + b.g.trackEnd()) / 2;
        break;
    case ScrollPart::thumb:
        if (t < 0) return false;
        along = t + b.g.thumb / 2;
        break;
    default: return false;
    }
    out = screenPoint(bar, b, along);
    return true;
}

bool scrollBarThumbPoint(HWND bar, int pos, POINT& out) {
    if (!isChild(bar)) return false;
    Bar b = barOf(bar);
    int t = thumbStart(b.g, b.range, std::clamp(pos, b.range.min, b.range.max));
    if (t < 0) return false;
    out = screenPoint(bar, b, t + b.g.thumb / 2);
    return true;
}

bool listBoxLinePoint(HWND list, int index, POINT& out) {
    if (!IsWindow(list)) return false;
    int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return false;
    TEXTMETRIC tm = fontMetrics(list, HFONT(static_cast<uint16_t>(SendMessage(list, WM_GETFONT, 0, 0))));
    int height = std::max<int>(1, tm.tmHeight);
    RECT c;
    GetClientRect(list, &c);
    // Counts whole lines: 70 pixels at 16 a line give 4, so a line cut off at the bottom is
    // scrolled to.
    int visible = std::max(1, (c.bottom - c.top - (styleOf(list) & WS_HSCROLL ? kScrollBarThickness : 0)) / height);
    int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    if (index < top || index >= top + visible) {
        SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        // Read back, as the list box settles which line is really on top.
        top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    }
    POINT p = pointOf(std::min<int>(c.right - 1, 20), (index - top) * height + height / 2);
    ClientToScreen(list, &p);
    out = p;
    return true;
}

}  // namespace korva::user::controls
