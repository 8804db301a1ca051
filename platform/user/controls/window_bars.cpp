/*
 * Runs the scroll bars inside a window's client area: it lays them out, feeds mouse and timer
 * input to the bar being held, answers the SBM_ messages and paints. A press stores the bar in
 * bars.tracking and takes the capture; moves and timer ticks then go to that bar's tracker until
 * barsMouseUp or barsCancel ends the press. The trackers reach the window through a Sink, which
 * turns their calls into scroll messages, timers and redraws.
 */
#include "platform/user/controls/window_bars.h"

#include <algorithm>

#include "platform/user/controls/control_common.h"
#include "platform/user/controls/scroll_paint.h"

namespace korva::user::controls {

namespace {

// Both bars share this timer id, which works because bars.tracking lets only one be held at a
// time.
constexpr UINT kRepeatTimer = 0x5C02;
constexpr int kBar = kScrollBarThickness;

WindowBar& barOf(WindowBars& bars, int which) { return which == SB_VERT ? bars.vert : bars.horz; }

RECT barRect(const WindowBars& bars, int which, const RECT& client) {
    return which == SB_VERT ? vertBarRect(bars, client) : horzBarRect(bars, client);
}

// Built on the stack for each event and holding bars by reference, so the owner's state must
// outlive the call. The geometry is computed from the current client area each time, so a resize
// during a press is taken into account.
struct Sink : ScrollSink {
    HWND hwnd;
    WindowBars& bars;
    int which;
    Sink(HWND h, WindowBars& b, int w) : hwnd(h), bars(b), which(w) {}
    ScrollGeometry geometry() override {
        return scrollGeometry(barLength(barRect(bars, which, clientRectOf(hwnd)), which == SB_VERT));
    }
    ScrollRange range() override { return barOf(bars, which).range; }
    void scroll(int code, int pos) override {
        // The high word is 0 because the bar belongs to the window and has no handle of its own.
        // The message is sent, not posted, so the owner can store a new position before this
        // returns.
        SendMessage(hwnd, which == SB_VERT ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code), MAKELPARAM(pos, 0));
    }
    void startTimer(int ms) override { SetTimer(hwnd, kRepeatTimer, static_cast<UINT>(ms), nullptr); }
    void stopTimer() override { KillTimer(hwnd, kRepeatTimer); }
    void redraw() override { redrawBars(hwnd, bars); }
};

int along(HWND hwnd, const WindowBars& bars, int which, POINT p) {
    return alongBar(barRect(bars, which, clientRectOf(hwnd)), which == SB_VERT, p);
}

}  // namespace

RECT vertBarRect(const WindowBars& bars, const RECT& c) {
    // A hidden bar gets an empty rectangle. When both bars show, each stops kBar short of the
    // corner, so they do not overlap there.
    if (!bars.vert.shown) return RECT{0, 0, 0, 0};
    int bottom = bars.horz.shown ? c.bottom - kBar : c.bottom;
    return rectOf(c.right - kBar, c.top, c.right, bottom);
}

RECT horzBarRect(const WindowBars& bars, const RECT& c) {
    if (!bars.horz.shown) return RECT{0, 0, 0, 0};
    int right = bars.vert.shown ? c.right - kBar : c.right;
    return rectOf(c.left, c.bottom - kBar, right, c.bottom);
}

RECT contentRect(const WindowBars& bars, const RECT& c) {
    RECT r = c;
    // std::max keeps the rectangle from turning inside out when the client area is narrower than
    // the bar.
    if (bars.vert.shown) r.right = coord(std::max<int>(r.left, r.right - kBar));
    if (bars.horz.shown) r.bottom = coord(std::max<int>(r.top, r.bottom - kBar));
    return r;
}

bool barsMouseDown(HWND hwnd, WindowBars& bars, POINT p) {
    if (bars.tracking >= 0) return true;
    RECT c = clientRectOf(hwnd);
    for (int which : {SB_VERT, SB_HORZ}) {
        WindowBar& bar = barOf(bars, which);
        RECT r = barRect(bars, which, c);
        if (!bar.shown || !PtInRect(&r, p)) continue;
        Sink sink(hwnd, bars, which);
        // Tracking and capture are set before press, because press can send a scroll message and
        // the owner's handler may look at either. Both are undone when the tracker declines the
        // press.
        bars.tracking = which;
        SetCapture(hwnd);
        if (!bar.tracker.press(sink, along(hwnd, bars, which, p))) {
            bars.tracking = -1;
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        // True even when the tracker declined: the point was on the bar, so the owner must not
        // treat it as a click on its content.
        return true;
    }
    return false;
}

bool barsMouseMove(HWND hwnd, WindowBars& bars, POINT p) {
    if (bars.tracking < 0) return false;
    Sink sink(hwnd, bars, bars.tracking);
    barOf(bars, bars.tracking).tracker.move(sink, along(hwnd, bars, bars.tracking, p));
    return true;
}

bool barsMouseUp(HWND hwnd, WindowBars& bars) {
    if (bars.tracking < 0) return false;
    int which = bars.tracking;
    // Cleared before the capture is dropped and the tracker sends its last messages. A handler
    // that calls barsCancel meanwhile then returns at the first test instead of ending the same
    // press twice.
    bars.tracking = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    Sink sink(hwnd, bars, which);
    barOf(bars, which).tracker.release(sink);
    return true;
}

void barsCancel(HWND hwnd, WindowBars& bars) { barsMouseUp(hwnd, bars); }

bool barsTimer(HWND hwnd, WindowBars& bars, WPARAM id) {
    if (id != kRepeatTimer) return false;
    // A tick can still arrive with no bar held; it stops the timer and counts as taken.
    if (bars.tracking < 0) {
        KillTimer(hwnd, kRepeatTimer);
        return true;
    }
    Sink sink(hwnd, bars, bars.tracking);
    barOf(bars, bars.tracking).tracker.timer(sink);
    return true;
}

bool barsMessage(HWND hwnd, WindowBars& bars, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The low byte of wParam picks the bar; bit 0x100 is the redraw flag of SBM_SETRANGE.
    int which = static_cast<int>(wParam & 0xFF);
    if (msg < SBM_SETPOS || msg > SBM_GETRANGE) return false;
    if (which != SB_HORZ && which != SB_VERT) {
        result = 0;
        return true;
    }
    WindowBar& bar = barOf(bars, which);
    switch (msg) {
    case SBM_SETPOS: {
        // The cast to int16_t restores the sign of a 16-bit word: 0xFFFB becomes -5.
        int old = setPosition(bar.range, static_cast<int16_t>(LOWORD(lParam)));
        if (HIWORD(lParam) && old != bar.range.pos) redrawBars(hwnd, bars);
        result = old;
        return true;
    }
    case SBM_GETPOS: result = bar.range.pos; return true;
    case SBM_SETRANGE:
        setRange(bar.range, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        if (wParam & 0x100) redrawBars(hwnd, bars);
        result = 0;
        return true;
    case SBM_GETRANGE: result = MAKELRESULT(bar.range.min, bar.range.max); return true;
    }
    return false;
}

void paintBars(HDC dc, const WindowBars& bars, const RECT& client) {
    HBRUSH shaft = GetSysColorBrush(COLOR_SCROLLBAR);
    for (int which : {SB_VERT, SB_HORZ}) {
        const WindowBar& bar = which == SB_VERT ? bars.vert : bars.horz;
        if (!bar.shown) continue;
        // During a drag the thumb follows the mouse while range.pos keeps the owner's value until
        // the owner changes it.
        int shown = bar.tracker.dragging() ? bar.tracker.dragPos() : bar.range.pos;
        paintScrollBar(dc, barRect(bars, which, client), which == SB_VERT, bar.range, shown, bar.tracker.shownPushed(),
                       shaft);
    }
    // Neither bar covers the square where the two strips meet, so it is filled here.
    if (bars.vert.shown && bars.horz.shown) {
        RECT corner = rectOf(client.right - kBar, client.bottom - kBar, client.right, client.bottom);
        fillSys(dc, corner, COLOR_BTNFACE);
    }
}

void redrawBars(HWND hwnd, const WindowBars& bars) {
    // Paints directly instead of invalidating, so a window that is not visible has to be ruled out
    // first.
    if (!IsWindowVisible(hwnd) || (!bars.vert.shown && !bars.horz.shown)) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    paintBars(dc, bars, clientRectOf(hwnd));
    ReleaseDC(hwnd, dc);
}

}  // namespace korva::user::controls
