// Visible regions, update regions and the painting calls.
#include <algorithm>

#include "platform/display/screen.h"
#include "platform/gdi/window_dc.h"
#include "platform/user/rects.h"
#include "platform/user/surface.h"
#include "platform/user/window.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// Takes the size from the display on each call. rectOf narrows the values to the 16-bit fields of
// RECT.
RECT screenRect() {
    auto& s = display::screen();
    return rectOf(0, 0, s.width, s.height);
}

// The screen pixels a window may draw on: its own area within every ancestor's client
// area, less the top-level windows stacked above it. No compositing: a parent draws
// under its children unless it clips them.
gdi::Region visibleRegion(HWND h, bool client) {
    gdi::Region none;
    // A hidden window gets an empty region, so callers need no visibility test of their own before
    // they clip or invalidate with the result.
    if (!isVisibleOnScreen(h)) return none;
    if (isDesktop(h)) {
        gdi::Region r = gdi::Region::of(screenRect());
        // As a client area the desktop is just what shows between the visible top-level windows.
        // As a whole window it is the full screen.
        if (client)
            for (HWND t : win(h)->children)
                if (Window* w = win(t); w && (w->style & WS_VISIBLE)) r.subtract(windowRectOnScreen(*w));
        return r;
    }
    Window* w = win(h);
    gdi::Region r = gdi::Region::of(client ? clientRectOnScreen(*w) : windowRectOnScreen(*w));
    r.intersect(screenRect());
    // Clip to ancestors, and by clipping siblings where a style asks for it.
    HWND cur = h;
    // Climbs from the window towards its top-level ancestor: c is the window at the current level
    // and cur its handle. Each parent's client area cuts the region further, so a grandchild
    // cannot reach outside any ancestor.
    for (Window* c = w; c && !isDesktop(c->parent);) {
        Window* p = win(c->parent);
        if (!p) break;
        r.intersect(clientRectOnScreen(*p));
        if (c->style & WS_CLIPSIBLINGS) {
            for (HWND s : p->children) {
                // Children are kept topmost first, so the siblings before cur lie above it.
                // Stopping here leaves those below uncut, as cur covers them.
                if (s == cur) break;
                if (Window* sw = win(s); sw && (sw->style & WS_VISIBLE)) r.subtract(windowRectOnScreen(*sw));
            }
        }
        // A parent with WS_CLIPCHILDREN cuts all the other visible siblings out, those below cur
        // as well as those above.
        if (p->style & WS_CLIPCHILDREN) {
            for (HWND s : p->children)
                if (s != cur)
                    if (Window* sw = win(s); sw && (sw->style & WS_VISIBLE)) r.subtract(windowRectOnScreen(*sw));
        }
        cur = c->parent;
        c = p;
    }
    // Top-level windows hide each other whatever their styles say, so every visible one ahead of
    // our own in the desktop's list is cut out.
    HWND top = topLevelOf(h);
    for (HWND t : win(desktop())->children) {
        if (t == top) break;
        if (Window* tw = win(t); tw && (tw->style & WS_VISIBLE)) r.subtract(windowRectOnScreen(*tw));
    }
    // Only the client region leaves out the window's own children. The whole-window region keeps
    // them.
    if (client && (w->style & WS_CLIPCHILDREN))
        for (HWND k : w->children)
            if (Window* kw = win(k); kw && (kw->style & WS_VISIBLE)) r.subtract(windowRectOnScreen(*kw));
    return r;
}

// Marks what a screen rectangle uncovers in this window and, recursively, in its children. The
// rectangle stays in screen coordinates all the way down, and each level turns its own part into
// client coordinates.
void invalidateTree(HWND h, const RECT& screenRect) {
    Window* w = win(h);
    if (!w || !isVisibleOnScreen(h)) return;
    gdi::Region whole = visibleRegion(h, false);
    whole.intersect(screenRect);
    // Children are clipped to this window's client area, so when none of the window shows in the
    // rectangle, none of them can either.
    if (whole.empty()) return;
    gdi::Region client = visibleRegion(h, true);
    client.intersect(screenRect);
    RECT c = clientRectOnScreen(*w);
    if (!client.empty()) {
        // Update regions are stored in client coordinates. With the client origin at screen (100,
        // 50), a piece starting at (110, 60) is stored as starting at (10, 10).
        client.offset(-c.left, -c.top);
        for (const RECT& r : client.rects) w->update.add(r);
        w->eraseNeeded = true;
    }
    // A visible piece that reaches past the client rectangle on any side touches the frame, and
    // that calls for WM_NCPAINT.
    RECT cr = c;
    for (const RECT& r : whole.rects)
        if (r.left < cr.left || r.top < cr.top || r.right > cr.right || r.bottom > cr.bottom) w->ncPaintNeeded = true;
    if (w->iconic) return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) invalidateTree(k, screenRect);
}

bool needsPaint(const Window& w) { return !w.update.empty() || w.ncPaintNeeded; }

// Searches depth first, a parent before its children. A window that fails the filter still has its
// children searched, since the filter may name one of them; a hidden window ends the search of its
// whole branch.
bool findIn(HWND h, HWND filter, HWND& out) {
    Window* w = win(h);
    if (!w || !(w->style & WS_VISIBLE)) return false;
    bool matches = !filter || h == filter || IsChild(filter, h);
    if (matches && needsPaint(*w)) {
        out = h;
        return true;
    }
    if (w->iconic) return false;
    for (HWND k : w->children)
        if (findIn(k, filter, out)) return true;
    return false;
}

}  // namespace

// Gives a device context its origin on the screen and the region it may draw in, both in screen
// coordinates. An unknown handle returns false and leaves out untouched.
bool windowSurface(HWND hwnd, bool client, Surface& out) {
    Window* w = win(hwnd);
    if (!w) return false;
    if (isDesktop(hwnd)) {
        out.origin = POINT{0, 0};
        // The desktop's window DC is the whole screen: outlines drawn on it cross windows.
        out.clip = client ? visibleRegion(hwnd, true) : gdi::Region::of(screenRect());
        return true;
    }
    RECT r = client ? clientRectOnScreen(*w) : windowRectOnScreen(*w);
    out.origin = POINT{r.left, r.top};
    // A class with CS_PARENTDC draws within its parent's area, not only its own.
    bool parentDC = client && w->cls && (w->cls->wc.style & CS_PARENTDC) && (w->style & WS_CHILD) &&
                    !isDesktop(w->parent) && isVisibleOnScreen(hwnd);
    out.clip = parentDC ? visibleRegion(w->parent, true) : visibleRegion(hwnd, client);
    return true;
}

void invalidateScreenRect(const RECT& screenRect) {
    HWND d = desktop();
    Window* dw = win(d);
    if (!dw) return;
    // This region already lacks the visible top-level windows, so the desktop is charged only with
    // the gaps. It needs no offset, because the desktop's origin is (0, 0).
    gdi::Region dr = visibleRegion(d, true);
    dr.intersect(screenRect);
    for (const RECT& r : dr.rects) dw->update.add(r);
    if (!dr.empty()) dw->eraseNeeded = true;
    // Icon titles live on the desktop; repaint them whenever the desktop does.
    std::vector<HWND> tops = dw->children;
    for (HWND t : tops) invalidateTree(t, screenRect);
}

// The desktop comes before every window. Nothing is marked as painted here: the caller must clear
// the state of the window it gets, or the next search finds the same one.
bool findWindowToPaint(HWND filter, HWND& out) {
    Window* d = win(desktop());
    if (!d) return false;
    if ((!filter || filter == desktop()) && needsPaint(*d)) {
        out = desktop();
        return true;
    }
    // Bottom to top, so that what is on top paints last.
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
        if (findIn(*it, filter, out)) return true;
    return false;
}

void paintIconic(Window& w) {
    HWND h = w.self;
    // All three marks go before any drawing, so that even without a DC the icon is not found again
    // by the next search.
    w.update = gdi::Region();
    w.ncPaintNeeded = false;
    w.eraseNeeded = false;
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    RECT r = rectOf(0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (w.cls && w.cls->wc.hIcon) DrawIcon(dc, 2, 2, w.cls->wc.hIcon);
    ReleaseDC(h, dc);
}

}  // namespace korva::user

using namespace korva::user;

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // No window means the whole screen; 32767 is the largest value a 16-bit coordinate holds,
        // and the visible regions cut it down to size.
        invalidateScreenRect(RECT{0, 0, 32767, 32767});
        return;
    }
    Window* w = win(hwnd);
    if (!w) return;
    RECT c = clientRectOnScreen(*w);
    RECT r = rect ? *rect : sizeRect(width(c), height(c));
    // From here r is in screen coordinates, to match visibleRegion and the children's rectangles.
    OffsetRect(&r, c.left, c.top);
    // The frame mark alone is enough to have an icon found and drawn by paintIconic.
    if (w->iconic) {
        w->ncPaintNeeded = true;
        return;
    }
    // Only the window and its children repaint, in the part of them that shows.
    korva::gdi::Region vis = visibleRegion(hwnd, true);
    vis.intersect(r);
    vis.offset(-c.left, -c.top);
    for (const RECT& x : vis.rects) w->update.add(x);
    // The erase mark is only ever added here: a later call without erase does not cancel an
    // earlier one that asked for it.
    if (erase && !vis.empty()) w->eraseNeeded = true;
    if (!(w->style & WS_CLIPCHILDREN))
        for (HWND k : w->children) {
            Window* kw = win(k);
            if (!kw || !(kw->style & WS_VISIBLE)) continue;
            RECT kr = windowRectOnScreen(*kw);
            RECT i;
            if (!IntersectRect(&i, &kr, &r)) continue;
            RECT kc = clientRectOnScreen(*kw);
            // The overlap moves into the child's client coordinates for the recursive call. With
            // the child's client origin at (30, 20), an overlap of (40, 25)-(60, 45) becomes (10,
            // 5)-(30, 25). Parts over the child's frame are clipped away in that call.
            OffsetRect(&i, -kc.left, -kc.top);
            InvalidateRect(k, &i, erase);
        }
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = win(hwnd);
    if (!w) return;
    // Without a rectangle the pending erase is dropped too, while a pending frame paint stays.
    // With one, only that area leaves the update region.
    if (!rect) {
        w->update = korva::gdi::Region();
        w->eraseNeeded = false;
        return;
    }
    w->update.subtract(*rect);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    RECT b = w->update.bounds();
    if (rect) *rect = b;
    return !w->update.empty();
}

void UpdateWindow(HWND hwnd) {
    // Paint the window and its children now, parents first.
    for (int guard = 0; guard < 1000; ++guard) {
        HWND h;
        if (!findWindowToPaint(hwnd, h)) return;
        Window* w = win(h);
        if (w->iconic) {
            paintIconic(*w);
            continue;
        }
        if (w->ncPaintNeeded) {
            w->ncPaintNeeded = false;
            send(h, 0x0085 /* WM_NCPAINT */, 0, 0);
            continue;
        }
        send(h, WM_PAINT, 0, 0);
        // The window is looked up again because its WM_PAINT handler may have destroyed it.
        // Whatever it left unpainted is validated, or the next round would pick it again.
        if ((w = win(h)) && !w->update.empty()) ValidateRect(h, nullptr);
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = win(hwnd);
    if (!w || !ps) return 0;
    *ps = PAINTSTRUCT{};
    RECT c = isDesktop(hwnd) ? RECT{0, 0, 0, 0} : clientRectOnScreen(*w);
    // The update region is taken and cleared before WM_ERASEBKGND goes out, so anything
    // invalidated while painting counts as new work. rcPaint must be read before the offset, as it
    // is in client coordinates and the DC's clip in screen coordinates.
    korva::gdi::Region area = w->update;
    bool erase = w->eraseNeeded;
    w->update = korva::gdi::Region();
    w->eraseNeeded = false;
    ps->rcPaint = area.bounds();
    area.offset(c.left, c.top);
    HDC dc = korva::gdi::openWindowDC(hwnd, true, &area);
    ps->hdc = dc;
    // A zero answer means the background was not erased, and fErase then tells the program to do
    // it.
    if (erase && dc) ps->fErase = send(hwnd, WM_ERASEBKGND, dc.value, 0) ? FALSE : TRUE;
    return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
}
