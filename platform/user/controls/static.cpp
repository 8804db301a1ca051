// STATIC: text left-aligned, centred or right-aligned, in the colours the parent gives with
// WM_CTLCOLOR. A static lets pointer input through to the window beneath it (its parent),
// so clicks on a label reach the dialog.
#include "platform/user/controls/control_common.h"
#include "platform/user/controls/procs.h"

namespace korva::user::controls {

namespace {

struct Static {
    HFONT font;
};

StateTable<Static>& statics() {
    static StateTable<Static> table;
    return table;
}

UINT drawFormat(DWORD style) {
    switch (style & 0x0F) {
    case SS_CENTER: return DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_RIGHT: return DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
    default: return DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    }
}

void paint(HWND hwnd, HDC dc, const Static& s) {
    RECT c;
    GetClientRect(hwnd, &c);
    HBRUSH brush = controlColors(hwnd, dc, CTLCOLOR_STATIC);
    FillRect(dc, &c, brush);
    std::string text = windowText(hwnd);
    if (text.empty()) return;
    HGDIOBJ oldFont = s.font ? SelectObject(dc, HGDIOBJ(s.font)) : HGDIOBJ();
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), -1, &c, drawFormat(styleOf(hwnd)));
    if (oldFont) SelectObject(dc, oldFont);
}

void onPaint(HWND hwnd, const Static& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) paint(hwnd, dc, s);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        statics().create(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    std::shared_ptr<Static> s = statics().get(hwnd);
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY:
        statics().remove(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
        s->font = HFONT(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return s->font.value;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: onPaint(hwnd, *s); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
