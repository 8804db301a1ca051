// Window positions: frames and client areas, showing, moving, sizing, minimising.
#include <algorithm>

#include "platform/display/screen.h"
#include "platform/display/top_levels.h"
#include "platform/user/native_windows.h"
#include "platform/user/rects.h"
#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

constexpr int kIconSize = 36;
constexpr int kIconSpacing = 75;

// The next free icon slot along the bottom of the work area, from the left.
POINT iconSlot(HWND self) {
    RECT work = display::workArea();
    // Slots are tried from the left and go on past the right edge when the row is full.
    for (int slot = 0;; ++slot) {
        // Centres the icon in its slot and leaves 22 under it for the title. In a work area of 640
        // by 480 at the origin, slot 0 is at (19, 422) and slot 1 at (94, 422).
        POINT at = pointOf(work.left + slot * kIconSpacing + (kIconSpacing - kIconSize) / 2,
                           work.bottom - kIconSize - 22);
        bool taken = false;
        for (HWND h : win(desktop())->children) {
            Window* o = win(h);
            // Only an icon exactly on the slot's corner takes it, so one moved elsewhere frees its
            // place. The window being placed does not block itself.
            if (h != self && o && o->iconic && o->rect.left == at.x && o->rect.top == at.y) taken = true;
        }
        if (!taken) return at;
    }
}

}  // namespace

// The result holds four thicknesses (left, top, right, bottom), not a rectangle.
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
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; testing for
    // either would give every bordered window a caption.
    int16_t caption = ((style & WS_CAPTION) == WS_CAPTION) ? 19 : 0;
    // The WS_DLGFRAME bit within WS_CAPTION has already set the frame to 4 above, so a plain
    // captioned window is put back to 1. Its insets are 1, 20, 1, 1; with WS_THICKFRAME they are
    // 4, 23, 4, 4.
    if ((style & WS_CAPTION) == WS_CAPTION && !(style & (WS_THICKFRAME | modalFrame))) frame = 1;
    return rectOf(frame, frame + caption, frame, frame);
}

// For a 36-wide icon this is 116 by 22, which covers the 74 by 18 box in which desktopProc draws
// the title.
RECT iconTitleArea(const RECT& icon) { return rectOf(icon.left - 40, icon.bottom, icon.right + 40, icon.bottom + 22); }

// Works with clientRectOnScreen, each calling the other one level up until a child of the desktop,
// whose `rect` is already in screen coordinates. A child at (10, 10) in a captioned WS_THICKFRAME
// window at (100, 100) lands at (114, 133).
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
    // The far edges are held at the near ones, so a window smaller than its frame has an empty
    // client area, not an inverted one.
    return rectOf(r.left + in.left, r.top + in.top, std::max<int>(r.left + in.left, r.right - in.right),
                  std::max<int>(r.top + in.top, r.bottom - in.bottom));
}

}  // namespace korva::user

using namespace korva::user;

// Returns whether the window was visible before, not success. The old state is read up front,
// because the cases below change it and the messages they send can change it further.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    bool topLevel = !(w->style & WS_CHILD);
    bool wasIconic = w->iconic;
    bool wasActive = GetActiveWindow() == hwnd;
    // Taken before the rectangle changes, so that the area the window leaves can be repainted.
    RECT before = windowRectOnScreen(*w);
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            w->style &= ~WS_VISIBLE;
            invalidateScreenRect(before);
            send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            // Hiding ends here; the steps after the switch would set WS_VISIBLE again.
            return TRUE;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (topLevel && !w->iconic) {
                w->normal = w->rect;
                POINT p = iconSlot(hwnd);
                w->iconic = true;
                w->style |= WS_MINIMIZE;
                w->rect = rectOf(p.x, p.y, p.x + kIconSize, p.y + kIconSize);
                if (wasVisible) invalidateScreenRect(before);
                // An icon keeps no focus, whether the window itself or something inside it had it.
                if (GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(0);
                send(hwnd, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
            }
            break;
        case SW_SHOWMAXIMIZED:
            if (topLevel && !(w->style & WS_MAXIMIZE)) {
                // While iconic, `rect` is only the icon's place and `normal` already holds the
                // restored rectangle, so it must not be overwritten.
                if (!w->iconic) w->normal = w->rect;
                w->iconic = false;
                w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                auto& s = korva::display::screen();
                w->rect = rectOf(0, 0, s.width, s.height);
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
        // SW_SHOW, SW_SHOWNA and SW_SHOWNOACTIVATE change no size and go straight to the steps
        // that follow.
        default:
            break;
    }
    // A WM_SIZE handler may destroy the window, so the pointer is fetched again before use; the
    // same goes for WM_SHOWWINDOW below.
    w = win(hwnd);
    if (!w) return FALSE;
    // Sent only when the window was hidden, and before WS_VISIBLE is set, so the handler still
    // finds it hidden.
    if (!wasVisible) send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = win(hwnd);
    if (!w) return FALSE;
    w->style |= WS_VISIBLE;
    markAllForPaint(hwnd);
    // Children and the commands that do not activate leave the z-order and the active window
    // alone.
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

BOOL BringWindowToTop(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    // The zeros are placeholders: the flags keep position and size.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (w->parent == desktop()) {
        // An icon is raised without becoming active.
        if (!IsIconic(hwnd)) SetActiveWindow(hwnd);
        korva::user::requestDesktopRaise();
    }
    return TRUE;
}

// Works in a fixed order: z-order, rectangle, hiding or showing, repainting, then WM_MOVE and
// WM_SIZE, so handlers of those two find the new state in place.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = win(hwnd);
    if (!w || isDesktop(hwnd)) return FALSE;
    RECT before = windowRectOnScreen(*w);
    bool visible = isVisibleOnScreen(hwnd);
    bool changed = false;
    if (!(flags & SWP_NOZORDER)) {
        // The flag is set before the insertion because insertInZOrder reads it to choose the
        // place.
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
        insertInZOrder(*win(w->parent), *w, insertAfter);
        changed = true;
    }
    RECT& r = w->rect;
    POINT at = topLeft(r);
    int16_t wide = coord(width(r)), high = coord(height(r));
    bool moved = false, sized = false;
    // A move to the present position does not count, so it sends no WM_MOVE.
    if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
        at = pointOf(x, y);
        moved = true;
    }
    if (!(flags & SWP_NOSIZE) && (cx != wide || cy != high)) {
        // A negative size counts as 0: cx = -5 gives a width of 0.
        wide = coord(std::max(0, cx));
        high = coord(std::max(0, cy));
        sized = true;
    }
    r = rectXYWH(at.x, at.y, wide, high);
    if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    w = win(hwnd);
    if (!w) return FALSE;
    // `visible` is the state before SWP_SHOWWINDOW took effect; a window shown just now was marked
    // for painting by ShowWindow.
    if (visible && (changed || moved || sized)) {
        if (!(flags & SWP_NOREDRAW)) {
            invalidateScreenRect(before);
            markAllForPaint(hwnd);
            // An icon's title lies on the desktop under it and goes with it.
            if (w->iconic)
                for (const RECT& r : {before, windowRectOnScreen(*w)})
                    invalidateScreenRect(iconTitleArea(r));
        }
    }
    // WM_MOVE carries the client area's origin, not the window's: a captioned WS_THICKFRAME window
    // moved to (100, 100) hears (104, 123). For a child it is relative to the parent's client
    // area.
    if (moved && !w->iconic) {
        RECT c = clientRectOnScreen(*w);
        POINT p{c.left, c.top};
        if (Window* pw = win(w->parent); pw && !isDesktop(w->parent)) ScreenToClient(w->parent, &p);
        send(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
        // The window may have gone while it heard of its move.
        w = win(hwnd);
        if (!w) return TRUE;
    }
    // WM_SIZE carries the client size: 200 by 100 with a caption and WS_THICKFRAME gives 192 by
    // 73.
    if (sized && !w->iconic) {
        RECT c;
        GetClientRect(hwnd, &c);
        send(hwnd, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // SWP_NOZORDER makes the 0 passed as `insertAfter` irrelevant.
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
    // Only the size is kept, so the left and top are 0 and the right and bottom are the width and
    // height.
    RECT c = clientRectOnScreen(*w);
    *rect = sizeRect(width(c), height(c));
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    // The point is left as it was when the window does not exist; ClientToScreen does the same.
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    *point = pointOf(point->x - c.left, point->y - c.top);
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = win(hwnd);
    if (!w || !point) return;
    RECT c = clientRectOnScreen(*w);
    *point = pointOf(point->x + c.left, point->y + c.top);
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
    // Iconic is tested first, so a window that is both iconic and maximised reports as minimised.
    p->showCmd = w->iconic ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p->ptMinPosition = w->iconic ? POINT{w->rect.left, w->rect.top} : POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    // `normal` counts only while the window is iconic or maximised; otherwise `rect` is the
    // restored rectangle.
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
    // Any index not listed reads as 0.
    return 0;
}
