/*
 * Links the controls to their parent and gives them shared message answers and drawing helpers.
 * Colours and notifications both go through notifyTarget(), so they reach the same window. No
 * state is kept between calls: a helper that takes a DC, font or brush gives it back before it
 * returns.
 */
#include "platform/user/controls/control_common.h"
#include "platform/user/rects.h"

#include <algorithm>
#include <vector>

namespace korva::user::controls {

HWND notifyTarget(HWND control) {
    HWND parent = GetParent(control);
    return parent ? parent : control;
}

HBRUSH controlColors(HWND control, HDC dc, int ctlType) {
    LRESULT r = SendMessage(notifyTarget(control), WM_CTLCOLOR, static_cast<WPARAM>(dc.value),
                            MAKELPARAM(control.value, ctlType));
    // The brush handle is the low 16 bits of the answer; with 0 the text and background colours
    // are set here too.
    HBRUSH brush(static_cast<uint16_t>(r));
    if (brush) return brush;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

void notifyParent(HWND control, WORD code) {
    SendMessage(notifyTarget(control), WM_COMMAND, controlId(control), MAKELPARAM(control.value, code));
}

bool textControlMessage(HWND hwnd, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_SETFONT:
        font = HFONT(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    case WM_GETFONT: result = font.value; return true;
    // The text is stored before the repaint is asked for, so the paint finds the new one.
    case WM_SETTEXT:
        result = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        result = 0;
        return true;
    case WM_ERASEBKGND: result = 1; return true;
    }
    return false;
}

RECT clientRectOf(HWND hwnd) {
    RECT c;
    GetClientRect(hwnd, &c);
    return c;
}

WORD controlId(HWND control) { return static_cast<WORD>(GetWindowWord(control, GWW_ID)); }

DWORD styleOf(HWND control) { return static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)); }

void fillColor(HDC dc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void fillSys(HDC dc, const RECT& r, int sysColor) { fillColor(dc, r, GetSysColor(sysColor)); }

TEXTMETRIC fontMetrics(HWND hwnd, HFONT font) {
    TEXTMETRIC tm{};
    // These stand when there is no DC, and replace a zero or negative result below, so callers can
    // divide by them.
    tm.tmHeight = 16;
    tm.tmAveCharWidth = 8;
    HDC dc = GetDC(hwnd);
    if (!dc) return tm;
    HGDIOBJ old = font ? SelectObject(dc, HGDIOBJ(font)) : HGDIOBJ();
    GetTextMetrics(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    if (tm.tmHeight <= 0) tm.tmHeight = 16;
    if (tm.tmAveCharWidth <= 0) tm.tmAveCharWidth = 8;
    return tm;
}

std::string windowText(HWND hwnd) {
    // The cap keeps n + 1 within 0xFFFF. DefWindowProc is asked directly, past the control's own
    // procedure.
    int n = std::min(0xFFFE, static_cast<int>(DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0)));
    std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
    DefWindowProc(hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(buf.data()));
    return std::string(buf.data());
}

}  // namespace korva::user::controls
