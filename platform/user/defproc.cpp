// DefWindowProc: the default handling of every window message, the non-client frame and
// caption, and the move loop of a caption or an icon.
#include <algorithm>
#include <cstring>

#include "platform/user/menus/sysmenu.h"
#include "platform/user/rects.h"
#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// Answers the messages that a window procedure leaves alone. DefWindowProc looks up the Window
// record and passes the message to a small handler here or to the menu code. Hit testing and frame
// painting share one geometry, nonClientInsets plus kCaption, so a change in one has to be matched
// in the other. The answer to WM_NCHITTEST comes back as the hit code of WM_NCLBUTTONDOWN, which
// starts a move, the system menu or sizing. Text and activation changes only set ncPaintNeeded;
// the drawing itself is done on WM_NCPAINT.
constexpr int kCaption = 18;
// The hit-test answer for the frame outside the caption, which does nothing here.
constexpr LRESULT kHitFrame = 4;

// Draws in window coordinates, where 0,0 is the outer corner of the frame and not of the client
// area. Icons and windows without left and top insets have nothing to draw.
void paintNonClient(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || w->iconic) return;
    RECT in = nonClientInsets(w->style, false);
    if (in.left == 0 && in.top == 0) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    RECT r = windowRectOnScreen(*w);
    int16_t wide = coord(width(r)), high = coord(height(r));
    RECT all = sizeRect(wide, high);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &all, black);
    // The top-level window decides the colours, so a captioned child looks active whenever the
    // window it sits in is.
    bool active = topLevelOf(hwnd) == GetActiveWindow();
    // A wide border is built from one-pixel rings: with in.left = 4, ring 0 is black, rings 1 and
    // 2 take the caption colour and ring 3 is black again.
    if (in.left > 1) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        for (int i = 1; i < in.left - 1; ++i) {
            RECT f = rectOf(i, i, wide - i, high - i);
            FrameRect(dc, &f, frame);
        }
        DeleteObject(frame);
        RECT f = rectOf(in.left - 1, in.left - 1, wide - in.left + 1, high - in.left + 1);
        FrameRect(dc, &f, black);
    }
    // WS_CAPTION is made of two style bits, so the full mask is compared; a plain test would also
    // accept a window that has just a border.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        int16_t f = in.left;
        RECT cap = rectOf(f, f, wide - f, f + kCaption);
        HBRUSH cb = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FillRect(dc, &cap, cb);
        DeleteObject(cb);
        // With f = 4 the caption fills rows 4 to 21 and this separating line is row 22.
        RECT line = rectOf(f, f + kCaption, wide - f, f + kCaption + 1);
        FillRect(dc, &line, black);
        if (w->style & WS_SYSMENU) {
            RECT box = rectOf(f, f, f + kCaption, f + kCaption);
            HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &box, grey);
            DeleteObject(grey);
            RECT edge = rectOf(f + kCaption, f, f + kCaption + 1, f + kCaption);
            FillRect(dc, &edge, black);
            RECT bar = rectOf(f + 3, f + 8, f + kCaption - 3, f + 11);
            HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
            FillRect(dc, &bar, white);
            FrameRect(dc, &bar, black);
            DeleteObject(white);
            // The title is centred in what remains to the right of the box and its edge line, not
            // in the whole caption.
            cap.left = coord(cap.left + kCaption + 1);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HFONT bold = HFONT(GetStockObject(SYSTEM_FONT));
        HGDIOBJ oldFont = SelectObject(dc, HGDIOBJ(bold));
        DrawText(dc, w->text.c_str(), -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    DeleteObject(black);
    ReleaseDC(hwnd, dc);
}

// Takes a screen point and tests from the outside in: window, icon, client area, caption, and the
// frame for what is left over.
LRESULT hitTest(HWND hwnd, POINT p) {
    Window* w = win(hwnd);
    if (!w) return HTNOWHERE;
    RECT r = windowRectOnScreen(*w);
    if (!PtInRect(&r, p)) return HTNOWHERE;
    // An icon counts as caption over its whole area, so a press anywhere on it starts the move
    // loop.
    if (w->iconic) return HTCAPTION;
    RECT c = clientRectOnScreen(*w);
    if (PtInRect(&c, p)) return HTCLIENT;
    RECT in = nonClientInsets(w->style, false);
    if ((w->style & WS_CAPTION) == WS_CAPTION && p.y >= r.top + in.left && p.y < r.top + in.left + kCaption) {
        // The box is as wide as the caption is high, the same square that paintNonClient fills.
        if ((w->style & WS_SYSMENU) && p.x < r.left + in.left + kCaption) return HTSYSMENU;
        return HTCAPTION;
    }
    return kHitFrame;
}

// Moves the window with the pointer until the button is let go; other messages keep
// being dispatched meanwhile (timers, posted messages).
void moveLoop(HWND hwnd, POINT start) {
    // The rectangle at the press stays fixed and each move is reckoned from it. Pressed at 100,50
    // with the window at 80,40, a pointer at 130,55 puts the window at 110,45.
    RECT r;
    GetWindowRect(hwnd, &r);
    // With the capture, mouse messages keep coming to this window when the pointer runs ahead of
    // it.
    SetCapture(hwnd);
    MSG m;
    while (IsWindow(hwnd) && GetMessage(&m, 0, 0, 0)) {
        if (m.hwnd == hwnd && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)) {
            POINT p = MAKEPOINT(m.lParam);
            // Client coordinates shift as the window moves, so the point is turned into screen
            // coordinates before it is compared with start.
            ClientToScreen(hwnd, &p);
            RECT now;
            GetWindowRect(hwnd, &now);
            int dx = p.x - start.x, dy = p.y - start.y;
            if (r.left + dx != now.left || r.top + dy != now.top)
                SetWindowPos(hwnd, 0, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (m.message == WM_LBUTTONUP) break;
            continue;
        }
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // GetMessage returns 0 for WM_QUIT and has already taken it from the queue; posting it again
    // lets the application's own loop end too.
    if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
    ReleaseCapture();
}

// WM_SETTEXT: the caption (or an icon's title beneath it) shows the new text.
LRESULT onSetText(Window& w, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    // A null text clears the title.
    w.text = text ? text : "";
    if ((w.style & WS_CAPTION) == WS_CAPTION) w.ncPaintNeeded = true;
    if (w.iconic) {
        // The title lies outside the icon's own rectangle, so the desktop has to repaint that
        // area.
        RECT t = iconTitleArea(w.rect);
        InvalidateRect(GetDesktopWindow(), &t, TRUE);
    }
    return TRUE;
}

LRESULT onGetText(const Window& w, WPARAM size, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || size == 0) return 0;
    // One byte is kept for the terminator: "Hello" with size 4 gives "Hel" and the result 3, which
    // doesn't count the terminator.
    size_t n = std::min<size_t>(w.text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, w.text.data(), n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// WM_ERASEBKGND: the class brush, when the class has one.
LRESULT eraseWithClassBrush(HWND hwnd, const Window& w, HDC dc) {
    HBRUSH b = w.cls ? w.cls->wc.hbrBackground : HBRUSH(0);
    // The result 0 says that nothing was erased.
    if (!b) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    // A class brush may be a system colour index plus one, as on Win16.
    if (b.value <= 32) {
        // The index is stored plus one so that colour 0 differs from no brush; a value of 6 means
        // colour 5. The brush made here is temporary, while a real class brush is left undeleted.
        HBRUSH sys = CreateSolidBrush(GetSysColor(b.value - 1));
        FillRect(dc, &r, sys);
        DeleteObject(sys);
    } else {
        FillRect(dc, &r, b);
    }
    return 1;
}

// WM_PAINT unanswered: the update area is validated.
LRESULT validateAll(HWND hwnd) {
    // Nothing is drawn, but the pair has to run: an area left invalid would bring WM_PAINT again
    // and again.
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT onNcActivate(Window& w) {
    // The caption colour depends on activation. TRUE lets the change go ahead.
    if ((w.style & WS_CAPTION) == WS_CAPTION) w.ncPaintNeeded = true;
    return TRUE;
}

// A press on the caption moves the window; on the system-menu box it opens the menu.
LRESULT onNcButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
    if (hit == HTCAPTION) moveLoop(hwnd, MAKEPOINT(lParam));
    else if (hit == HTSYSMENU) openSystemMenu(hwnd);
    // A sizing frame held: the lower-right corner follows the pointer.
    else if (hit == static_cast<WPARAM>(kHitFrame) && (GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | kHitFrame, lParam);
    return 0;
}

LRESULT onActivate(HWND hwnd, WPARAM active) {
    // An icon has no client area to type into, so it doesn't take the focus when activated.
    if (active && !IsIconic(hwnd)) SetFocus(hwnd);
    return 0;
}

// WM_CTLCOLOR unanswered: the window colours.
LRESULT windowColors(HDC dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The result carries the brush handle for the background; it is a system brush, which the
    // receiver must not delete.
    return static_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW).value);
}

}  // namespace
}  // namespace korva::user

using namespace korva::user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = win(hwnd);
    if (!w) return 0;
    switch (msg) {
        // Creation goes on only if this answer is nonzero.
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT: return onSetText(*w, lParam);
        case WM_GETTEXT: return onGetText(*w, wParam, lParam);
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        // The record may be gone after DestroyWindow, so w must not be used past this call.
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_ERASEBKGND: return eraseWithClassBrush(hwnd, *w, HDC(wParam));
        case WM_PAINT: return validateAll(hwnd);
        case WM_NCPAINT: paintNonClient(hwnd); return 0;
        case WM_NCACTIVATE: return onNcActivate(*w);
        case WM_NCHITTEST: return hitTest(hwnd, MAKEPOINT(lParam));
        case WM_NCLBUTTONDOWN: return onNcButtonDown(hwnd, wParam, lParam);
        case WM_SYSCOMMAND: return defSysCommand(hwnd, wParam, lParam);
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR: return defSysKey(hwnd, msg, wParam, lParam);
        case WM_KEYDOWN: return defKeyDown(hwnd, wParam);
        case WM_RBUTTONUP: return defRightButtonUp(hwnd, lParam);
        // If the parent also leaves the message to this function, it climbs one more level, up to
        // a window that handles it or one that is no child.
        case WM_MOUSEWHEEL:
            // A child that does not scroll hands the wheel on to its parent.
            if ((w->style & WS_CHILD) && GetParent(hwnd)) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
            return 0;
        case WM_ACTIVATE: return onActivate(hwnd, wParam);
        case WM_CTLCOLOR: return windowColors(HDC(wParam));
        case WM_QUERYENDSESSION: return TRUE;
    }
    return 0;
}
