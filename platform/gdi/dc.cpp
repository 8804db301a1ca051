// Opening, closing and configuring device contexts; what a DC draws on.
#include "platform/gdi/dc.h"

#include <atomic>

#include "platform/display/screen.h"
#include "platform/display/top_levels.h"
#include "platform/gdi/window_dc.h"
#include "platform/win16/gdi.h"

namespace korva::gdi {

namespace {

// The widest rectangle 16-bit coordinates can hold, used as a clip that excludes nothing yet.
constexpr RECT everywhere{-32768, -32768, 32767, 32767};

// Both hooks stay null until setWindowSurfaces is called. Until then the desktop's handle is null
// and no window DC can be opened.
std::atomic<HWND (*)()> desktopHook{nullptr};
std::atomic<bool (*)(HWND, bool, WindowSurface&)> surfaceHook{nullptr};

HWND desktopWindow() {
    auto f = desktopHook.load();
    return f ? f() : HWND();
}

bool windowSurface(HWND hwnd, bool client, WindowSurface& out) {
    auto f = surfaceHook.load();
    return f && f(hwnd, client, out);
}

// Completes a DC's state and gives it a handle. Each tool is kept both as the handle that
// SelectObject gives back and as the object behind it. An unset pen means that none of the three
// tools has been chosen.
HDC addDC(DC dc) {
    if (!dc.s.penHandle) {
        dc.s.penHandle = stockObject(BLACK_PEN);
        dc.s.pen = objectOf(dc.s.penHandle, ObjKind::pen)->pen;
        dc.s.brushHandle = stockObject(WHITE_BRUSH);
        dc.s.brush = objectOf(dc.s.brushHandle, ObjKind::brush)->brush;
        dc.s.fontHandle = stockObject(SYSTEM_FONT);
        dc.s.font = objectOf(dc.s.fontHandle, ObjKind::font)->font;
    }
    return HDC(dcs().add(std::move(dc)));
}

HDC openScreenDC() {
    DC dc;
    dc.kind = DC::Kind::screen;
    return addDC(std::move(dc));
}

HDC openWindow(HWND hwnd, bool client, const Region* paintClip) {
    if (!hwnd) return openScreenDC();
    WindowSurface surface;
    // Asked here only so that opening fails for a window without a surface. The answer is dropped:
    // resolveTarget asks again each time, so the DC follows a window that has moved or been
    // covered since.
    if (!windowSurface(hwnd, client, surface)) return HDC();
    DC dc;
    dc.kind = DC::Kind::window;
    dc.hwnd = hwnd;
    dc.client = client;
    if (paintClip) dc.paintClip = *paintClip;
    return addDC(std::move(dc));
}

int complexity(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Stock bitmaps are never marked, so one of them can sit in several memory DCs at once. A handle
// that no longer names a bitmap is passed over.
void setBitmapOwner(uint16_t bitmap, uint16_t dc) {
    if (GdiObject* o = objectOf(bitmap, ObjKind::bitmap))
        if (!o->stock) o->selectedIn = dc;
}

}  // namespace

HandleTable<DC>& dcs() {
    static HandleTable<DC> table;
    return table;
}

DC* dcOf(HDC hdc) { return dcs().get(hdc.value); }

// The value to store for a colour: the colour itself at 24 bits, else the index of the nearest
// palette entry.
uint32_t Target::native(uint32_t c) const {
    if (bitsPixel >= 24) return c & 0xFFFFFF;
    return nearestIndex(*palette, c & 0xFFFFFF);
}

uint32_t Target::rgb(uint32_t value) const {
    if (bitsPixel >= 24) return value & 0xFFFFFF;
    // An index past the end of the palette reads as black.
    return value < palette->size() ? (*palette)[value] : 0;
}

// Works out afresh where a DC draws: pixels, depth, origin and a clip in the target's own
// coordinates. The pointers lead straight into the bitmap or the screen, so a target must not
// outlive a change to either. After a false return the target may be half filled and is not to be
// used.
bool resolveTarget(DC& dc, Target& t) {
    t = Target{};
    RECT bounds;
    if (dc.kind == DC::Kind::memory) {
        Bitmap* b = dc.s.bitmap.get();
        if (!b || b->pixels.empty()) return false;
        t.pixels = b->pixels.data();
        t.width = t.stride = b->width;
        t.height = b->height;
        t.bitsPixel = b->bitsPixel;
        t.palette = &b->palette;
        bounds = RECT{0, 0, int16_t(b->width), int16_t(b->height)};
        t.clip = Region::of(bounds);
    } else {
        display::Screen& screen = display::screen();
        // The buffer must cover the whole stated size, or rows computed from width and height
        // would run past its end.
        if (screen.pixels.size() < size_t(screen.width) * size_t(screen.height)) return false;
        t.pixels = screen.pixels.data();
        t.width = t.stride = screen.width;
        t.height = screen.height;
        t.bitsPixel = 24;
        t.isScreen = true;
        bounds = RECT{0, 0, int16_t(screen.width), int16_t(screen.height)};
        if (dc.kind == DC::Kind::window) {
            WindowSurface surface;
            if (!windowSurface(dc.hwnd, dc.client, surface)) return false;
            t.originX = surface.origin.x;
            t.originY = surface.origin.y;
            t.clip = std::move(surface.clip);
            // A window may hang over the screen's edge; without this its clip would let drawing
            // leave the pixel buffer.
            t.clip.intersect(bounds);
            if (dc.paintClip) t.clip.intersect(*dc.paintClip);
        } else {
            t.clip = Region::of(bounds);
            // Both modes restore the pixels when the same drawing is repeated, which is what lets
            // toggleInk pair two equal rectangles. Window and memory DCs never count as desktop
            // ink.
            t.desktopInk = dc.s.rop2 == R2_NOT || dc.s.rop2 == R2_XORPEN;
        }
    }
    if (dc.s.clip) {
        // Offset with clamping: the unlimited sides of a clip reach the 16-bit limits.
        Region user;
        for (const RECT& r : dc.s.clip->rects) {
            // The program's clip is relative to the DC's origin, the target's is not. With an
            // origin of 100, a right side of 32767 becomes 32867 and is held at 32767; cut to 16
            // bits it would turn into -32669 and empty the clip.
            RECT moved = clampedRect(r.left + t.originX, r.top + t.originY, r.right + t.originX, r.bottom + t.originY);
            if (!rectEmpty(moved)) user.rects.push_back(moved);
        }
        t.clip.intersect(user);
    }
    return true;
}

// To be called once after drawing, when the touched rectangle is complete. For ink that rectangle
// must come out the same both times an outline is drawn, or the second drawing adds a rectangle
// instead of removing the first.
void finish(Target& t) {
    if (t.isScreen && !rectEmpty(t.touched)) display::markDirty(t.touched);
    // A backend that does not show the desktop shows what was inverted on it (an outline).
    if (t.desktopInk && !rectEmpty(t.touched)) display::toggleInk(t.touched);
}

void setWindowSurfaces(const WindowSurfaces& hooks) {
    desktopHook = hooks.desktop;
    surfaceHook = hooks.surface;
}

HDC openWindowDC(HWND hwnd, bool client, const Region* paintClip) {
    return openWindow(hwnd, client, paintClip);
}

// Shared by the clip calls: the effective clip's kind after a change.
static int clipKind(DC& dc) {
    // Resolves the whole target, so the answer covers the window's visible part and the paint clip
    // as well as the program's own clip. 0 means that there is nothing to draw on.
    Target t;
    if (!resolveTarget(dc, t)) return 0;
    return complexity(t.clip);
}

static int setUserClip(DC& dc, const RECT& r, bool exclude) {
    // A DC has no clip of its own until the first call, and an exclusion needs something to be cut
    // from.
    if (!dc.s.clip) dc.s.clip = Region::of(everywhere);
    if (exclude)
        dc.s.clip->subtract(r);
    else
        dc.s.clip->intersect(r);
    return clipKind(dc);
}

// Holds each side at the 16-bit limits instead of letting it wrap round.
RECT clampedRect(int left, int top, int right, int bottom) {
    auto c = [](int v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    return RECT{c(left), c(top), c(right), c(bottom)};
}

}  // namespace korva::gdi

using namespace korva::gdi;

// The desktop's DC, client or whole window, is the whole screen, over every window, as
// GetDC(0) is; an inverting pen on it is desktop ink too.
HDC GetDC(HWND hwnd) { return hwnd == desktopWindow() ? openScreenDC() : openWindow(hwnd, true, nullptr); }

HDC GetWindowDC(HWND hwnd) { return hwnd == desktopWindow() ? openScreenDC() : openWindow(hwnd, false, nullptr); }

int ReleaseDC(HWND, HDC hdc) {
    DC* dc = dcOf(hdc);
    // Memory DCs end through DeleteDC, which also frees their bitmap for other DCs.
    if (!dc || dc->kind == DC::Kind::memory) return 0;
    dcs().remove(hdc.value);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle is accepted, a stale one is not. The given DC has no other influence on the
    // new one.
    if (hdc && !dcOf(hdc)) return HDC();
    DC dc;
    dc.kind = DC::Kind::memory;
    dc.s.bitmapHandle = defaultBitmap();
    dc.s.bitmap = objectOf(dc.s.bitmapHandle, ObjKind::bitmap)->bitmap;
    return addDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (dc->kind == DC::Kind::memory) {
        GdiObject* o = objectOf(dc->s.bitmapHandle, ObjKind::bitmap);
        // The mark is cleared only if it names this DC; the handle may be gone or the bitmap
        // unmarked.
        if (o && o->selectedIn == hdc.value) o->selectedIn = 0;
    }
    dcs().remove(hdc.value);
    return TRUE;
}

int SaveDC(HDC hdc) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    // Saves the tools, colours, modes and clip held in the state. The window and the paint clip
    // lie outside it and stay as they are.
    dc->saved.push_back(dc->s);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DC* dc = dcOf(hdc);
    if (!dc) return FALSE;
    int count = int(dc->saved.size());
    // Negative levels count back from the newest: with three saved, -1 is level 3 and -3 is level
    // 1, while -4 gives 0 and is refused below.
    int level = saved < 0 ? count + 1 + saved : saved;
    if (level < 1 || level > count) return FALSE;
    uint16_t oldBitmap = dc->s.bitmapHandle;
    dc->s = dc->saved[size_t(level - 1)];
    // The restored level goes too, with all above it: restoring level 2 of 3 leaves one.
    dc->saved.resize(size_t(level - 1));
    // The bitmap marks live in the objects, not in the saved state, so they must be moved by hand
    // when the selection changes.
    if (dc->kind == DC::Kind::memory && dc->s.bitmapHandle != oldBitmap) {
        setBitmapOwner(oldBitmap, 0);
        setBitmapOwner(dc->s.bitmapHandle, hdc.value);
    }
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DC* dc = dcOf(hdc);
    // Looked up without naming a kind, since the object's own kind decides which slot it replaces.
    GdiObject* o = objects().get(obj.value);
    if (!dc || !o) return HGDIOBJ();
    uint16_t old = 0;
    switch (o->kind) {
    case ObjKind::pen:
        old = dc->s.penHandle;
        dc->s.penHandle = obj.value;
        dc->s.pen = o->pen;
        break;
    case ObjKind::brush:
        old = dc->s.brushHandle;
        dc->s.brushHandle = obj.value;
        dc->s.brush = o->brush;
        break;
    case ObjKind::font:
        old = dc->s.fontHandle;
        dc->s.fontHandle = obj.value;
        dc->s.font = o->font;
        break;
    case ObjKind::bitmap:
        // A bitmap goes into one memory DC at a time.
        if (dc->kind != DC::Kind::memory) return HGDIOBJ();
        // Selecting a bitmap again into the DC that already holds it is allowed and returns the
        // same handle.
        if (o->selectedIn != 0 && o->selectedIn != hdc.value) return HGDIOBJ();
        old = dc->s.bitmapHandle;
        if (old != obj.value) setBitmapOwner(old, 0);
        dc->s.bitmapHandle = obj.value;
        dc->s.bitmap = o->bitmap;
        setBitmapOwner(obj.value, hdc.value);
        break;
    }
    return HGDIOBJ(old);
}

HPEN SelectObject(HDC hdc, HPEN pen) { return HPEN(SelectObject(hdc, HGDIOBJ(pen))); }
HBRUSH SelectObject(HDC hdc, HBRUSH brush) { return HBRUSH(SelectObject(hdc, HGDIOBJ(brush))); }
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap) { return HBITMAP(SelectObject(hdc, HGDIOBJ(bitmap))); }
HFONT SelectObject(HDC hdc, HFONT font) { return HFONT(SelectObject(hdc, HGDIOBJ(font))); }

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = dcOf(hdc);
    if (!dc) return HBITMAP();
    if (width == 0 || height == 0) return CreateBitmap(0, 0, 1, 1, nullptr);
    // Screen and window DCs both draw on the 24-bit screen.
    if (dc->kind != DC::Kind::memory) return CreateBitmap(width, height, 1, 24, nullptr);
    // Like the bitmap selected into the memory DC: a new memory DC holds a monochrome one.
    const Bitmap& like = *dc->s.bitmap;
    HBITMAP h = CreateBitmap(width, height, 1, UINT(like.bitsPixel), nullptr);
    // Shares the colours as well as the depth, so that an index means the same in both bitmaps.
    if (GdiObject* o = objectOf(h.value, ObjKind::bitmap)) o->bitmap->palette = like.palette;
    return h;
}

int SetMapMode(HDC hdc, int mode) {
    DC* dc = dcOf(hdc);
    if (!dc || mode < 1 || mode > 8) return 0;
    int old = dc->s.mapMode;
    // Only recorded here: resolveTarget does no scaling by it.
    dc->s.mapMode = mode;
    return old;
}

int GetMapMode(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? dc->s.mapMode : 0;
}

int SetROP2(HDC hdc, int mode) {
    DC* dc = dcOf(hdc);
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->s.rop2;
    dc->s.rop2 = mode;
    return old;
}

int GetROP2(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? dc->s.rop2 : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = dcOf(hdc);
    // Colours are cut to 24 bits when set, so this failure value cannot be mistaken for one of
    // them.
    if (!dc) return 0x80000000;
    COLORREF old = dc->s.textColor;
    dc->s.textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? dc->s.textColor : 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0x80000000;
    COLORREF old = dc->s.bkColor;
    dc->s.bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? dc->s.bkColor : 0;
}

int SetBkMode(HDC hdc, int mode) {
    DC* dc = dcOf(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->s.bkMode;
    dc->s.bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? dc->s.bkMode : 0;
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    POINT old = dc->s.brushOrg;
    dc->s.brushOrg = POINT{int16_t(x), int16_t(y)};
    // x goes in the low word and y in the high one: (3, 5) gives 0x00050003.
    return DWORD(MAKELONG(old.x, old.y));
}

DWORD GetBrushOrg(HDC hdc) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    return DWORD(MAKELONG(dc->s.brushOrg.x, dc->s.brushOrg.y));
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    return setUserClip(*dc, clampedRect(left, top, right, bottom), false);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    return setUserClip(*dc, clampedRect(left, top, right, bottom), true);
}

int GetClipBox(HDC hdc, LPRECT rect) {
    DC* dc = dcOf(hdc);
    Target t;
    if (!dc || !rect || !resolveTarget(*dc, t)) return 0;
    // The clip is in the target's coordinates and the caller wants the DC's: with an origin of
    // 100, a left side of 120 is reported as 20.
    RECT b = t.clip.bounds();
    *rect = clampedRect(b.left - t.originX, b.top - t.originY, b.right - t.originX, b.bottom - t.originY);
    // Taking the origin off an empty box would leave it at an odd place, so an empty clip is
    // reported as all zeros.
    if (t.clip.empty()) *rect = RECT{0, 0, 0, 0};
    return complexity(t.clip);
}
