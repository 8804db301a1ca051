// Window positions: frames and client areas, showing, moving, sizing, minimising.
#include <algorithm>

#include "platform/display/screen.h"
#include "platform/user/window.h"
#include "platform/win16.h"

namespace korva::user {
namespace {

constexpr int kIconSize = 36;
constexpr int kIconSpacing = 75;

// The next free icon slot along the bottom of the desktop, from the left.
POINT iconSlot(HWND self) {
    int screenH = display::screen().height;
    for (int slot = 0;; ++slot) {
        int16_t x = static_cast<int16_t>(slot * kIconSpacing + (kIconSpacing - kIconSize) / 2);
        int16_t y = static_cast<int16_t>(screenH - kIconSize - 22);
        bool taken = false;
        for (HWND h : win(desktop())->children) {
            Window* o = win(h);
            if (h != self && o && o->iconic && o->rect.left == x && o->rect.top == y) taken = true;
        }
        if (!taken) return POINT{x, y};
    }
}

}  // namespace

RECT nonClientInsets(DWORD style, bool iconic) {
    if (iconic || (style & WS_CHILD && !(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))))
        return RECT{0, 0, 0, 0};
    int16_t frame = 0;
    // 0x80 is the modal dialog frame style of dialog templates; in a child's style the
    // low word is the control's own (ES_AUTOHSCROLL, SS_NOPREFIX).
    DWORD modalFrame = (style & WS_CHILD) ? 0 : 0x80L;
    if (style & (WS_THICKFRAME | WS_DLGFRAME | modalFrame))
        frame = 4;
    else if (style & WS_BORDER)
        frame = 1;
    int16_t caption = ((style & WS_CAPTION) == WS_CAPTION) ? 19 : 0;
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & (WS_THICKFRAME | modalFrame))) frame = 1;
    return RECT{frame, static_cast<int16_t>(frame + caption), frame, frame};
}

RECT windowRectOnScreen(const Window& w) {
    RECT r = w.rect;
    if (w.parent && !isDesktop(w.parent)) {
        if (Window* p = win(w.parent)) {
            RECT pc = clientRectOnScreen(*p);
            OffsetRect(&r, pc.left, pc.top);
        }
    }
    return r;
}

RECT clientRectOnScreen(const Window& w) {
    RECT r = windowRectOnScreen(w);
    RECT in = nonClientInsets(w.style, w.iconic);
    return RECT{static_cast<int16_t>(r.left + in.left), static_cast<int16_t>(r.top + in.top),
                static_cast<int16_t>(std::max<int>(r.left + in.left, r.right - in.right)),
                static_cast<int16_t>(std::max<int>(r.top + in.top, r.bottom - in.bottom))};
}

}  // namespace korva::user

using namespace korva::user;

BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    bool topLevel = !(w->style & WS_CHILD);
    bool wasIconic = w->iconic;
    bool wasActive = GetActiveWindow() == hwnd;
    RECT before = windowRectOnScreen(*w);
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            w->style &= ~WS_VISIBLE;
            invalidateScreenRect(before);
            send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            return TRUE;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (topLevel && !w->iconic) {
                w->normal = w->rect;
                POINT p = iconSlot(hwnd);
                w->iconic = true;
                w->style |= WS_MINIMIZE;
                w->rect = RECT{p.x, p.y, static_cast<int16_t>(p.x + kIconSize), static_cast<int16_t>(p.y + kIconSize)};
                if (wasVisible) invalidateScreenRect(before);
                if (GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(0);
                send(hwnd, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (topLevel && !(w->style & WS_MAXIMIZE)) {
                if (!w->iconic) w->normal = w->rect;
                w->iconic = false;
                w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                auto& s = korva::display::screen();
                w->rect = RECT{0, 0, static_cast<int16_t>(s.width), static_cast<int16_t>(s.height)};
                invalidateScreenRect(before);
                send(hwnd, WM_SIZE, 2 /* SIZE_MAXIMIZED */, MAKELPARAM(s.width, s.height));
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (topLevel && (w->iconic || (w->style & WS_MAXIMIZE))) {
                w->rect = w->normal;
                w->iconic = false;
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                invalidateScreenRect(before);
                send(hwnd, WM_SIZE, 0, MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
            }
            break;
        default:
            break;
    }
    w = win(hwnd);
    if (!w) return FALSE;
    if (!wasVisible) send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = win(hwnd);
    if (!w) return FALSE;
    w->style |= WS_VISIBLE;
    markAllForPaint(hwnd);
    if (topLevel && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE) {
        insertInZOrder(*win(desktop()), *w, HWND_TOP);
        if (!w->iconic) {
            SetActiveWindow(hwnd);
            // A window that stayed active while minimised hears no activation as it comes
            // back, so it gets the focus it lost with its icon here.
            if (wasIconic && wasActive && !GetFocus()) SetFocus(hwnd);
        }
    }
    // The system draws an icon as it shows, so that a face the program draws over it
    // right away (GetWindowDC) stays.
    w = win(hwnd);
    if (w && w->iconic && isVisibleOnScreen(hwnd)) paintIconic(*w);
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    RECT before = windowRectOnScreen(*w);
    bool visible = isVisibleOnScreen(hwnd);
    bool changed = false;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
        insertInZOrder(*win(w->parent), *w, insertAfter);
        changed = true;
    }
    RECT& r = w->rect;
    int16_t width = static_cast<int16_t>(r.right - r.left), height = static_cast<int16_t>(r.bottom - r.top);
    bool moved = false, sized = false;
    if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
        r.left = static_cast<int16_t>(x);
        r.top = static_cast<int16_t>(y);
        moved = true;
    }
    if (!(flags & SWP_NOSIZE) && (cx != width || cy != height)) {
        width = static_cast<int16_t>(std::max(0, cx));
        height = static_cast<int16_t>(std::max(0, cy));
        sized = true;
    }
    r.right = static_cast<int16_t>(r.left + width);
    r.bottom = static_cast<int16_t>(r.top + height);
    if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    w = win(hwnd);
    if (!w) return FALSE;
    if (visible && (changed || moved || sized)) {
        if (!(flags & SWP_NOREDRAW)) {
            invalidateScreenRect(before);
            markAllForPaint(hwnd);
            // An icon's title lies on the desktop under it and goes with it.
            if (w->iconic)
                for (const RECT& r : {before, windowRectOnScreen(*w)})
                    invalidateScreenRect(RECT{static_cast<int16_t>(r.left - 40), r.bottom,
                                              static_cast<int16_t>(r.right + 40), static_cast<int16_t>(r.bottom + 22)});
        }
    }
    if (moved && !w->iconic) {
        RECT c = clientRectOnScreen(*w);
        POINT p{c.left, c.top};
        if (Window* pw = win(w->parent); pw && !isDesktop(w->parent)) ScreenToClient(w->parent, &p);
        send(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
        // The window may have gone while it heard of its move.
        w = win(hwnd);
        if (!w) return TRUE;
    }
    if (sized && !w->iconic) {
        RECT c;
        GetClientRect(hwnd, &c);
        send(hwnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = win(hwnd);
    if (!w || !rect) {
        if (rect) *rect = RECT{0, 0, 0, 0};
        return;
    }
    *rect = windowRectOnScreen(*w);
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = win(hwnd);
    if (!w || !rect) {
        if (rect) *rect = RECT{0, 0, 0, 0};
        return;
    }
    RECT c = clientRectOnScreen(*w);
    *rect = RECT{0, 0, static_cast<int16_t>(c.right - c.left), static_cast<int16_t>(c.bottom - c.top)};
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x - c.left);
    point->y = static_cast<int16_t>(point->y - c.top);
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    point->x = static_cast<int16_t>(point->x + c.left);
    point->y = static_cast<int16_t>(point->y + c.top);
}

BOOL IsIconic(HWND hwnd) {
    Window* w = win(hwnd);
    return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = win(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
    Window* w = win(hwnd);
    if (!w || !p) return FALSE;
    p->length = sizeof(WINDOWPLACEMENT);
    p->flags = 0;
    p->showCmd = w->iconic ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->ptMinPosition = w->iconic ? POINT{w->rect.left, w->rect.top} : POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    p->rcNormalPosition = (w->iconic || (w->style & WS_MAXIMIZE)) ? w->normal : w->rect;
    return TRUE;
}

int GetSystemMetrics(int index) {
    auto& s = korva::display::screen();
    switch (index) {
        case SM_CXSCREEN: return s.width;
        case SM_CYSCREEN: return s.height;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXDOUBLECLK: return 4;
        case SM_CYDOUBLECLK: return 4;
    }
    return 0;
}
