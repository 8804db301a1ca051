// SCROLLBAR: a scroll-bar control (horizontal, or vertical with SBS_VERT). It sends its
// parent WM_HSCROLL (WM_VSCROLL) with the code in wParam and MAKELONG(position, bar) in
// lParam; the program moves the thumb with SetScrollPos.
#include "platform/user/controls/control_common.h"
#include "platform/user/controls/procs.h"
#include "platform/user/controls/scroll_paint.h"
#include "platform/user/controls/scroll_tracker.h"

namespace korva::user::controls {

namespace {

// ---- constants

constexpr UINT kRepeatTimer = 0x5C01;

// ---- state

struct ScrollBar {
    ScrollRange range;
    ScrollTracker tracker;
    bool keyScrolling = false;  // a key sent a code; its release ends the scroll
};

StateTable<ScrollBar>& scrollBars() {
    static StateTable<ScrollBar> table;
    return table;
}

// ---- geometry

bool isVertical(HWND hwnd) { return (styleOf(hwnd) & SBS_VERT) != 0; }

RECT barArea(HWND hwnd) { return clientRectOf(hwnd); }

void paint(HWND hwnd, HDC dc, const ScrollBar& s);

// Paints at once instead of invalidating, so a pressed arrow or a dragged thumb shows before the
// next WM_PAINT.
void redraw(HWND hwnd, const ScrollBar& s) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    paint(hwnd, dc, s);
    ReleaseDC(hwnd, dc);
}

void sendScroll(HWND hwnd, int code, int pos) {
    UINT msg = isVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    // The position takes the low word and the bar's handle the high word, so only the low 16 bits
    // of the position reach the parent.
    SendMessage(notifyTarget(hwnd), msg, static_cast<WPARAM>(code), MAKELPARAM(pos, hwnd.value));
}

// The tracker's bar: this control, its parent and its repeat timer.
struct Sink : ScrollSink {
    HWND hwnd;
    Sink(HWND h) : hwnd(h) {}
    // Looked up by handle on each call, so the sink holds no pointer to state across a message.
    // The result can be empty: range() then answers a default range and redraw() does nothing.
    std::shared_ptr<ScrollBar> state() { return scrollBars().get(hwnd); }
    ScrollGeometry geometry() override { return scrollGeometry(barLength(barArea(hwnd), isVertical(hwnd))); }
    ScrollRange range() override {
        auto s = state();
        return s ? s->range : ScrollRange{};
    }
    void scroll(int code, int pos) override { sendScroll(hwnd, code, pos); }
    // With no callback given, ticks arrive as WM_TIMER carrying this id, which onTimer() checks.
    void startTimer(int ms) override { SetTimer(hwnd, kRepeatTimer, static_cast<UINT>(ms), nullptr); }
    void stopTimer() override { KillTimer(hwnd, kRepeatTimer); }
    void redraw() override {
        // The qualified name is needed because this member hides the free function of the same
        // name.
        if (auto s = state()) controls::redraw(hwnd, *s);
    }
};

// ---- handlers

void onMouseDown(HWND hwnd, ScrollBar& s, LPARAM lParam) {
    Sink sink(hwnd);
    if (s.tracker.active()) return;
    int at = alongBar(barArea(hwnd), isVertical(hwnd), MAKEPOINT(lParam));
    // Captured before press(), which already sends a scroll message. If the parent's handler
    // disables the bar, onMouseUp() runs inside press() and gives the capture back; capturing
    // afterwards would leave the mouse held with no press active.
    SetCapture(hwnd);
    // Only a press that hit no part gives the capture back here, and only if this window still has
    // it.
    if (!s.tracker.press(sink, at) && GetCapture() == hwnd) ReleaseCapture();
}

void onMouseMove(HWND hwnd, ScrollBar& s, LPARAM lParam) {
    if (!s.tracker.active()) return;
    Sink sink(hwnd);
    s.tracker.move(sink, alongBar(barArea(hwnd), isVertical(hwnd), MAKEPOINT(lParam)));
}

void onMouseUp(HWND hwnd, ScrollBar& s) {
    if (!s.tracker.active()) return;
    // Let go before release() sends the closing messages, so the parent handles them with the
    // mouse already free.
    if (GetCapture() == hwnd) ReleaseCapture();
    Sink sink(hwnd);
    s.tracker.release(sink);
}

void onTimer(HWND hwnd, ScrollBar& s, WPARAM id) {
    if (id != kRepeatTimer) return;
    Sink sink(hwnd);
    s.tracker.timer(sink);
}

void onKeyDown(HWND hwnd, ScrollBar& s, WPARAM vk) {
    bool vertical = isVertical(hwnd);
    int code = -1;
    switch (vk) {
    // An arrow key across the bar's direction leaves the code at -1 and sends nothing: VK_LEFT
    // scrolls a horizontal bar but not a vertical one. The page, home and end keys work on both.
    case VK_LEFT: code = vertical ? -1 : SB_LINELEFT; break;
    case VK_RIGHT: code = vertical ? -1 : SB_LINERIGHT; break;
    case VK_UP: code = vertical ? SB_LINEUP : -1; break;
    case VK_DOWN: code = vertical ? SB_LINEDOWN : -1; break;
    case VK_PRIOR: code = SB_PAGELEFT; break;
    case VK_NEXT: code = SB_PAGERIGHT; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    }
    if (code < 0) return;
    // A held key repeats WM_KEYDOWN and sends a code each time, while its release sends a single
    // SB_ENDSCROLL.
    s.keyScrolling = true;
    sendScroll(hwnd, code, 0);
}

void onKeyUp(HWND hwnd, ScrollBar& s) {
    if (!s.keyScrolling) return;
    s.keyScrolling = false;
    sendScroll(hwnd, SB_ENDSCROLL, 0);
}

LRESULT onSetPos(HWND hwnd, ScrollBar& s, WPARAM bar, LPARAM lParam) {
    if (bar != SB_CTL) return 0;
    // The cast restores the sign: a low word of 0xFFFF is position -1, not 65535.
    int old = setPosition(s.range, static_cast<int16_t>(LOWORD(lParam)));
    // setPosition() returned the earlier position, so setting the same one again draws nothing.
    if (HIWORD(lParam) && old != s.range.pos) redraw(hwnd, s);
    return old;
}

LRESULT onSetRange(HWND hwnd, ScrollBar& s, WPARAM wParam, LPARAM lParam) {
    // The bar code shares wParam with the redraw flag 0x100, so the flag is masked off before
    // comparing.
    if ((wParam & 0xFF) != SB_CTL) return 0;
    setRange(s.range, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
    if (wParam & 0x100) redraw(hwnd, s);
    return 0;
}

// ---- paint

void paint(HWND hwnd, HDC dc, const ScrollBar& s) {
    HBRUSH shaft = controlColors(hwnd, dc, CTLCOLOR_SCROLLBAR);
    // While dragging, the thumb follows the pointer although range.pos stays put until the program
    // sets it.
    int shown = s.tracker.dragging() ? s.tracker.dragPos() : s.range.pos;
    paintScrollBar(dc, barArea(hwnd), isVertical(hwnd), s.range, shown, s.tracker.shownPushed(), shaft);
}

LRESULT handle(HWND hwnd, ScrollBar& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    // A double-click counts as another press, so fast clicking on an arrow loses no step.
    case WM_LBUTTONDBLCLK: onMouseDown(hwnd, s, lParam); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, s, lParam); return 0;
    case WM_LBUTTONUP: onMouseUp(hwnd, s); return 0;
    case WM_TIMER: onTimer(hwnd, s, wParam); return 0;
    case WM_KEYDOWN: onKeyDown(hwnd, s, wParam); return 0;
    case WM_KEYUP: onKeyUp(hwnd, s); return 0;
    // Asks the dialog manager to pass arrow keys here instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // Whatever takes the input away ends a scroll in progress, with its end messages.
        if (msg == WM_ENABLE && wParam) {
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        // Reuses the button-up path, so a drag cut short still reports SB_THUMBPOSITION with its
        // last position, then SB_ENDSCROLL.
        if (s.tracker.active()) onMouseUp(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case SBM_SETPOS: return onSetPos(hwnd, s, wParam, lParam);
    case SBM_GETPOS: return wParam == SB_CTL ? s.range.pos : 0;
    case SBM_SETRANGE: return onSetRange(hwnd, s, wParam, lParam);
    // Both ends are packed as 16-bit words, so a caller must sign-extend each half to get negative
    // ends back.
    case SBM_GETRANGE: return wParam == SB_CTL ? MAKELRESULT(s.range.min, s.range.max) : 0;
    // Claims the erase as done, leaving the whole bar to paint().
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintClient(hwnd, [&](HDC dc) { paint(hwnd, dc, s); }); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controlProc(scrollBars(), handle, hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
