// BUTTON: push buttons, default push buttons and owner-drawn buttons.
//
// A press is the pair of the press (mouse button or Space held on the button) and the
// pointer being over it: the button shows pushed, answers BST_PUSHED and, released inside,
// sends BN_CLICKED. The mouse is captured, not held in a loop, so the program's timers
// keep firing while a button is held.
#include "platform/user/controls/control_common.h"
#include "platform/user/controls/procs.h"

namespace korva::user::controls {

namespace {

// ---- constants

enum class Kind { push, defPush, ownerDraw };

// ---- state

struct Button {
    HFONT font;
    bool mouseDown = false;  // the left button was pressed on this button and is held
    bool spaceDown = false;  // Space was pressed while it had the focus
    bool over = false;       // the pointer is over the button
    bool forced = false;     // BM_SETSTATE asked for the pushed look
    bool focused = false;
};

StateTable<Button>& buttons() {
    static StateTable<Button> table;
    return table;
}

Kind kindOf(HWND hwnd) {
    switch (styleOf(hwnd) & 0x0F) {
    case BS_DEFPUSHBUTTON: return Kind::defPush;
    case BS_OWNERDRAW: return Kind::ownerDraw;
    default: return Kind::push;
    }
}

bool pushed(const Button& b) { return b.forced || b.spaceDown || (b.mouseDown && b.over); }

// ---- geometry and hit test

bool inside(HWND hwnd, LPARAM lParam) {
    RECT c;
    GetClientRect(hwnd, &c);
    POINT p = MAKEPOINT(lParam);
    return PtInRect(&c, p);
}

// ---- paint (declared here, defined below)

void paint(HWND hwnd, HDC dc, const Button& b, UINT action);

// Repaints at once, as the state changed: owner-drawn buttons get a WM_DRAWITEM with
// ODA_SELECT (or ODA_FOCUS) on a DC of their own.
void redraw(HWND hwnd, const Button& b, UINT action) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    paint(hwnd, dc, b, action);
    ReleaseDC(hwnd, dc);
}

// Shows a change of the pushed look, if there is one.
template <class Change>
void changePushed(HWND hwnd, Button& b, Change&& change) {
    bool before = pushed(b);
    change();
    if (pushed(b) != before) redraw(hwnd, b, ODA_SELECT);
}

// ---- handlers

void onMouseDown(HWND hwnd, Button& b) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    SetCapture(hwnd);
    changePushed(hwnd, b, [&] { b.mouseDown = true, b.over = true; });
}

void onMouseMove(HWND hwnd, Button& b, LPARAM lParam) {
    if (!b.mouseDown) return;
    changePushed(hwnd, b, [&] { b.over = inside(hwnd, lParam); });
}

void onMouseUp(HWND hwnd, Button& b, LPARAM lParam) {
    if (!b.mouseDown) return;
    bool click = inside(hwnd, lParam);
    changePushed(hwnd, b, [&] { b.mouseDown = false, b.over = false; });
    if (GetCapture() == hwnd) ReleaseCapture();
    if (click) notifyParent(hwnd, BN_CLICKED);
}

void onKeyDown(HWND hwnd, Button& b, WPARAM vk, LPARAM lParam) {
    // Auto-repeat of a held Space does not press again.
    if (vk != VK_SPACE || (lParam & (1L << 30))) return;
    changePushed(hwnd, b, [&] { b.spaceDown = true; });
}

void onKeyUp(HWND hwnd, Button& b, WPARAM vk) {
    if (vk != VK_SPACE || !b.spaceDown) return;
    changePushed(hwnd, b, [&] { b.spaceDown = false; });
    notifyParent(hwnd, BN_CLICKED);
}

void onFocus(HWND hwnd, Button& b, bool focused) {
    b.focused = focused;
    // Losing the focus lets go of a press without a click.
    if (!focused) {
        changePushed(hwnd, b, [&] {
            b.spaceDown = false;
            if (b.mouseDown && GetCapture() == hwnd) ReleaseCapture();
            b.mouseDown = false;
        });
    }
    redraw(hwnd, b, ODA_FOCUS);
}

LRESULT onGetState(const Button& b) {
    return (pushed(b) ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
}

void onSetStyle(HWND hwnd, Button& b, WPARAM kind, LPARAM lParam) {
    DWORD style = (styleOf(hwnd) & ~0x0FUL) | (kind & 0x0F);
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    if (LOWORD(lParam)) redraw(hwnd, b, ODA_DRAWENTIRE);
}

LRESULT onGetDlgCode(HWND hwnd) {
    switch (kindOf(hwnd)) {
    case Kind::defPush: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case Kind::push: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    default: return DLGC_BUTTON;
    }
}

// ---- paint

void drawOwner(HWND hwnd, HDC dc, const Button& b, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = controlId(hwnd);
    dis.itemID = 0;
    dis.itemAction = action;
    dis.itemState = (pushed(b) ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    SendMessage(notifyTarget(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The push button of the 3.1 look: a black outline with its corners left out (two pixels
// thick on the default button), a grey face, white light on the top and left and a
// two-pixel shadow on the bottom and right; pushed, a one-pixel shadow on the top and left
// and the text one pixel down and right.
void drawPush(HWND hwnd, HDC dc, const Button& b, bool isDefault) {
    RECT c;
    GetClientRect(hwnd, &c);
    int w = c.right, h = c.bottom;
    HBRUSH back = controlColors(hwnd, dc, CTLCOLOR_BTN);
    FillRect(dc, &c, back);
    if (w < 4 || h < 4) return;

    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    fillColor(dc, rectXYWH(1, 0, w - 2, 1), frame);
    fillColor(dc, rectXYWH(1, h - 1, w - 2, 1), frame);
    fillColor(dc, rectXYWH(0, 1, 1, h - 2), frame);
    fillColor(dc, rectXYWH(w - 1, 1, 1, h - 2), frame);
    int f = 1;
    if (isDefault) {
        HBRUSH fb = CreateSolidBrush(frame);
        RECT ring = rectOf(1, 1, w - 1, h - 1);
        FrameRect(dc, &ring, fb);
        DeleteObject(fb);
        f = 2;
    }
    RECT face = rectOf(f, f, w - f, h - f);
    fillSys(dc, face, COLOR_BTNFACE);
    int fw = w - 2 * f, fh = h - 2 * f;
    bool down = pushed(b);
    if (down) {
        fillSys(dc, rectXYWH(f, f, fw, 1), COLOR_BTNSHADOW);
        fillSys(dc, rectXYWH(f, f, 1, fh), COLOR_BTNSHADOW);
    } else {
        fillSys(dc, rectXYWH(f, f, fw - 1, 1), COLOR_BTNHIGHLIGHT);
        fillSys(dc, rectXYWH(f, f, 1, fh - 1), COLOR_BTNHIGHLIGHT);
        fillSys(dc, rectXYWH(f, f + fh - 1, fw, 1), COLOR_BTNSHADOW);
        fillSys(dc, rectXYWH(f + 1, f + fh - 2, fw - 1, 1), COLOR_BTNSHADOW);
        fillSys(dc, rectXYWH(f + fw - 1, f, 1, fh), COLOR_BTNSHADOW);
        fillSys(dc, rectXYWH(f + fw - 2, f + 1, 1, fh - 1), COLOR_BTNSHADOW);
    }

    std::string text = windowText(hwnd);
    HGDIOBJ oldFont = b.font ? SelectObject(dc, HGDIOBJ(b.font)) : HGDIOBJ();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT tr = face;
    if (down) OffsetRect(&tr, 1, 1);
    DrawText(dc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b.focused && !text.empty()) {
        RECT ext = tr;
        DrawText(dc, text.c_str(), -1, &ext, DT_CALCRECT | DT_SINGLELINE);
        int tw = ext.right - ext.left, th = ext.bottom - ext.top;
        int x = tr.left + (tr.right - tr.left - tw) / 2, y = tr.top + (tr.bottom - tr.top - th) / 2;
        RECT focus = rectOf(x - 2, y - 1, x + tw + 2, y + th + 1);
        IntersectRect(&focus, &focus, &face);
        DrawFocusRect(dc, &focus);
    }
    if (oldFont) SelectObject(dc, oldFont);
}

void paint(HWND hwnd, HDC dc, const Button& b, UINT action) {
    switch (kindOf(hwnd)) {
    case Kind::ownerDraw: drawOwner(hwnd, dc, b, action); break;
    case Kind::defPush: drawPush(hwnd, dc, b, true); break;
    case Kind::push: drawPush(hwnd, dc, b, false); break;
    }
}

LRESULT handle(HWND hwnd, Button& b, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The paint covers the whole button; an owner-drawn one paints what it wants.
    if (LRESULT r = 0; textControlMessage(hwnd, b.font, msg, wParam, lParam, r)) return r;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: onMouseDown(hwnd, b); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, b, lParam); return 0;
    case WM_LBUTTONUP: onMouseUp(hwnd, b, lParam); return 0;
    case WM_KEYDOWN: onKeyDown(hwnd, b, wParam, lParam); return 0;
    case WM_KEYUP: onKeyUp(hwnd, b, wParam); return 0;
    case WM_SETFOCUS: onFocus(hwnd, b, true); return 0;
    case WM_KILLFOCUS: onFocus(hwnd, b, false); return 0;
    case WM_GETDLGCODE: return onGetDlgCode(hwnd);
    case BM_GETSTATE: return onGetState(b);
    case BM_SETSTATE: changePushed(hwnd, b, [&] { b.forced = wParam != 0; }); return 0;
    case BM_SETSTYLE: onSetStyle(hwnd, b, wParam, lParam); return 0;
    case WM_PAINT: paintClient(hwnd, [&](HDC dc) { paint(hwnd, dc, b, ODA_DRAWENTIRE); }); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return controlProc(buttons(), handle, hwnd, msg, wParam, lParam);
}

}  // namespace korva::user::controls
