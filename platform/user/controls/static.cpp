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

LRESULT handle(HWND hwnd, Static& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r = 0; textControlMessage(hwnd, s.font, msg, wParam, lParam, r)) return r;
    switch (msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_PAINT: paintClient(hwnd, [&](HDC dc) { paint(hwnd, dc, s); }); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controlProc(statics(), handle, hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
