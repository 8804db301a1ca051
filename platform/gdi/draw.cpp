// Lines, fills, rectangles and single pixels.
#include <cstdlib>

#include "platform/gdi/raster.h"

namespace korva::gdi {

// Draws lines, filled and framed rectangles and single pixels on whatever a DC resolves to. Each
// drawing call builds a Drawing, which resolves the target and calls finish when it goes out of
// scope, so changes are reported on every way out; GetPixel only reads and resolves by itself. A
// brush is first turned into a BrushPaint holding the target's own pixel values, which is then
// combined with the pixels already there. Lines are stepped in whole numbers, one pen point at a
// time. Logical coordinates get the target's origin added before they reach the pixels.
BrushPaint brushPaint(const Brush& b, const DcState& s, const Target& t) {
    BrushPaint p;
    if (b.style == BS_NULL) {
        p.null = true;
        return p;
    }
    // A pattern brush without a bitmap, or with an empty one, is painted in its plain colour.
    if (b.style != BS_PATTERN || !b.pattern || b.pattern->pixels.empty()) {
        p.value = t.native(rgbFromColorref(b.color));
        return p;
    }
    // A monochrome pattern takes the DC's colours: black bits the text colour, white
    // bits the background colour.
    const Bitmap& pat = *b.pattern;
    p.solid = false;
    p.width = pat.width;
    p.height = pat.height;
    p.orgX = s.brushOrg.x;
    p.orgY = s.brushOrg.y;
    uint32_t fore = t.native(rgbFromColorref(s.textColor));
    uint32_t back = t.native(rgbFromColorref(s.bkColor));
    // Each palette colour is converted once here, not once per pixel, because native() searches
    // the target's palette for the nearest match.
    std::vector<uint32_t> lut;
    if (pat.indexed() && !pat.mono())
        for (uint32_t c : pat.palette) lut.push_back(t.native(c));
    p.pattern.resize(pat.pixels.size());
    for (size_t i = 0; i < pat.pixels.size(); ++i) {
        uint32_t v = pat.pixels[i];
        if (pat.mono())
            p.pattern[i] = v ? back : fore;
        else if (pat.indexed())
            p.pattern[i] = v < lut.size() ? lut[v] : 0;
        else
            p.pattern[i] = t.native(v);
    }
    return p;
}

bool brushFromHandle(HBRUSH h, Brush& out) {
    // A real handle is tried first, so a small number that is also a live brush means that brush
    // and not a system colour.
    if (const GdiObject* o = objectOf(h.value, ObjKind::brush)) {
        out = o->brush;
        return true;
    }
    // A class background may be given as a system colour index plus one.
    if (h.value >= 1 && h.value <= COLOR_BTNHIGHLIGHT + 1) {
        // Undoes the plus one: a value of 6 means system colour 5. The offset keeps colour 0 apart
        // from the null handle.
        out = Brush{BS_SOLID, GetSysColor(h.value - 1), nullptr};
        return true;
    }
    return false;
}

void fillWithBrush(DC&, Target& t, const RECT& logical, const BrushPaint& paint, uint8_t rop) {
    // A null brush stops only the operations that use the pattern; inverting the target, for one,
    // still goes ahead.
    if (paint.null && ropUsesPattern(rop)) return;
    RECT dev = clampedRect(logical.left + t.originX, logical.top + t.originY, logical.right + t.originX,
                           logical.bottom + t.originY);
    uint32_t mask = t.mask();
    // 0xF0 copies the pattern, so the old pixel does not matter and the general per-pixel
    // operation can be skipped.
    if (rop == 0xF0 && paint.solid) {
        uint32_t v = paint.value;
        forEachPixel(t, dev, [v](uint32_t& px, int, int) { px = v; });
    } else if (rop == 0xF0) {
        forEachPixel(t, dev, [&](uint32_t& px, int x, int y) { px = paint.at(x, y); });
    } else {
        forEachPixel(t, dev, [&](uint32_t& px, int x, int y) {
            // The third argument, the source, is 0 because a fill has no source bitmap. The mask
            // keeps the result within the target's depth.
            px = applyRop3(rop, paint.null ? 0 : paint.at(x, y), 0, px, mask);
        });
    }
}

namespace {

// Keeps two failures apart: a null dc is a bad handle, while a dc with ok false has nothing to
// draw on at the moment. LineTo, Rectangle and PatBlt still report success in the second case.
struct Drawing {
    DC* dc = nullptr;
    Target t;
    bool ok = false;
    explicit Drawing(HDC hdc) : dc(dcOf(hdc)) { ok = dc && resolveTarget(*dc, t); }
    ~Drawing() {
        if (ok) finish(t);
    }
};

// Plots a pen point: a square of the pen's width centred on it.
void plotPen(Target& t, int x, int y, int width, int rop2, uint32_t value) {
    uint32_t mask = t.mask();
    auto apply = [&](uint32_t& px) { px = applyRop2(rop2, value, px, mask); };
    // A pen of width 0 draws one pixel, as a pen of width 1 does.
    if (width <= 1) {
        atPixel(t, x, y, apply);
        return;
    }
    // Width 3 covers x - 1 to x + 1. An even width leans left and up: width 4 covers x - 2 to x +
    // 1.
    int lo = -(width / 2);
    RECT r = clampedRect(x + lo, y + lo, x + lo + width, y + lo + width);
    forEachPixel(t, r, [&](uint32_t& px, int, int) { apply(px); });
}

// A line in device coordinates without its end point, as Windows draws it.
void drawLine(const DcState& s, Target& t, int x0, int y0, int x1, int y1) {
    const Pen& pen = s.pen;
    if (pen.style == PS_NULL) return;
    uint32_t value = t.native(rgbFromColorref(pen.color));
    uint32_t back = t.native(rgbFromColorref(s.bkColor));
    // Dashes and dots as on/off runs along the line; the gaps take the background
    // colour in OPAQUE mode.
    int on = 1, period = 1;
    // Dots are 3 pixels on and 3 off, dashes 18 on and 6 off. For wider pens both numbers stay 1,
    // so every step counts as on and the line is solid.
    if (pen.width <= 1 && pen.style == PS_DOT) on = 3, period = 6;
    if (pen.width <= 1 && pen.style == PS_DASH) on = 18, period = 24;
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's method, with dy held negative so that one error term serves both axes. From (0,
    // 0) to (4, 2), err starts at 2 and the points plotted are (0, 0), (1, 1), (2, 1) and (3, 2).
    int err = dx + dy;
    int x = x0, y = y0;
    // The test comes before the plot, so the end point is left out and a line of no length draws
    // nothing.
    for (int step = 0; x != x1 || y != y1; ++step) {
        if (step % period < on)
            plotPen(t, x, y, pen.width, s.rop2, value);
        else if (s.bkMode == OPAQUE)
            plotPen(t, x, y, 1, s.rop2, back);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

}  // namespace korva::gdi

using namespace korva::gdi;

DWORD MoveTo(HDC hdc, int x, int y) {
    DC* dc = dcOf(hdc);
    if (!dc) return 0;
    // Only the returned value is packed into two 16-bit halves; the stored position keeps its full
    // int range.
    DWORD old = DWORD(MAKELONG(dc->s.curX, dc->s.curY));
    dc->s.curX = x;
    dc->s.curY = y;
    return old;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (old) *old = POINT{int16_t(dc->s.curX), int16_t(dc->s.curY)};
    dc->s.curX = x;
    dc->s.curY = y;
    return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
    DC* dc = dcOf(hdc);
    return dc ? DWORD(MAKELONG(dc->s.curX, dc->s.curY)) : 0;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Drawing d(hdc);
    if (!d.dc) return FALSE;
    int x0 = d.dc->s.curX, y0 = d.dc->s.curY;
    // The position moves even when nothing can be drawn, so a later LineTo still starts from the
    // right place.
    d.dc->s.curX = x;
    d.dc->s.curY = y;
    // As the end pixel is left out, joined LineTo calls do not plot the joint twice, which would
    // cancel it under an inverting mode.
    if (d.ok) drawLine(d.dc->s, d.t, x0 + d.t.originX, y0 + d.t.originY, x + d.t.originX, y + d.t.originY);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Brush b;
    if (!rect || !brushFromHandle(brush, b)) return 0;
    Drawing d(hdc);
    if (!d.ok) return 0;
    fillWithBrush(*d.dc, d.t, *rect, brushPaint(b, d.dc->s, d.t), 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Brush b;
    if (!rect || !brushFromHandle(brush, b)) return 0;
    Drawing d(hdc);
    if (!d.ok) return 0;
    const RECT& r = *rect;
    // An empty rectangle counts as done. Going on would paint stray edges, since each side is
    // worked out from a single corner value.
    if (rectEmpty(r)) return 1;
    BrushPaint paint = brushPaint(b, d.dc->s, d.t);
    fillWithBrush(*d.dc, d.t, clampedRect(r.left, r.top, r.right, r.top + 1), paint, 0xF0);
    fillWithBrush(*d.dc, d.t, clampedRect(r.left, r.bottom - 1, r.right, r.bottom), paint, 0xF0);
    // The sides start one row down and stop one row short, because the top and bottom strips
    // already cover the corners.
    fillWithBrush(*d.dc, d.t, clampedRect(r.left, r.top + 1, r.left + 1, r.bottom - 1), paint, 0xF0);
    fillWithBrush(*d.dc, d.t, clampedRect(r.right - 1, r.top + 1, r.right, r.bottom - 1), paint, 0xF0);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return;
    Drawing d(hdc);
    if (!d.ok) return;
    // 0x55 inverts the target and uses no pattern, so the default paint is only a filler. A second
    // call brings the old pixels back.
    fillWithBrush(*d.dc, d.t, *rect, BrushPaint{}, 0x55);
}

// A dotted frame drawn by inverting every other pixel, so a second call removes it.
void DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect || rectEmpty(*rect)) return;
    Drawing d(hdc);
    if (!d.ok) return;
    Target& t = d.t;
    RECT dev = clampedRect(rect->left + t.originX, rect->top + t.originY, rect->right + t.originX,
                           rect->bottom + t.originY);
    uint32_t mask = t.mask();
    auto dot = [&](uint32_t& px, int x, int y) {
        // The mask keeps the inverted value in range: index 3 on a 4-bit target becomes 12.
        if (((x + y) & 1) == 0) px = ~px & mask;
    };
    forEachPixel(t, clampedRect(dev.left, dev.top, dev.right, dev.top + 1), dot);
    // A pixel inverted twice would vanish from the frame. So the bottom edge is skipped when it is
    // the same row as the top, the right edge likewise, and the sides leave out the corner rows.
    if (dev.bottom - 1 > dev.top)
        forEachPixel(t, clampedRect(dev.left, dev.bottom - 1, dev.right, dev.bottom), dot);
    forEachPixel(t, clampedRect(dev.left, dev.top + 1, dev.left + 1, dev.bottom - 1), dot);
    if (dev.right - 1 > dev.left)
        forEachPixel(t, clampedRect(dev.right - 1, dev.top + 1, dev.right, dev.bottom - 1), dot);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Drawing d(hdc);
    if (!d.ok) return d.dc ? TRUE : FALSE;
    const DcState& s = d.dc->s;
    BrushPaint paint = brushPaint(s.brush, s, d.t);
    bool pen = s.pen.style != PS_NULL;
    if (!paint.null) {
        // With a pen the fill stays inside the outline: 0 to 10 fills pixels 1 to 8. Without one
        // it starts at 0 but ends at the same place.
        RECT inside = pen ? clampedRect(left + 1, top + 1, right - 1, bottom - 1)
                          : clampedRect(left, top, right - 1, bottom - 1);
        RECT dev = clampedRect(inside.left + d.t.originX, inside.top + d.t.originY,
                               inside.right + d.t.originX, inside.bottom + d.t.originY);
        uint32_t mask = d.t.mask();
        // The fill obeys the DC's drawing mode, unlike FillRect, which overwrites.
        forEachPixel(d.t, dev, [&](uint32_t& px, int x, int y) { px = applyRop2(s.rop2, paint.at(x, y), px, mask); });
    }
    if (pen && right > left && bottom > top) {
        int ox = d.t.originX, oy = d.t.originY;
        // Right and bottom are exclusive, so 1 comes off to reach the last pixel inside.
        int l = left + ox, t = top + oy, r = right - 1 + ox, b = bottom - 1 + oy;
        // The four lines run round in a ring, each leaving out its end point, which is the next
        // one's start. So a thin pen draws each corner once.
        drawLine(s, d.t, l, t, r, t);
        drawLine(s, d.t, r, t, r, b);
        drawLine(s, d.t, r, b, l, b);
        drawLine(s, d.t, l, b, l, t);
        // For a 1 x 1 rectangle all four lines have no length and draw nothing, so its pixel is
        // plotted here.
        if (l == r || t == b) plotPen(d.t, r, b, s.pen.width, s.rop2, d.t.native(rgbFromColorref(s.pen.color)));
    }
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    Drawing d(hdc);
    if (!d.ok) return d.dc ? TRUE : FALSE;
    // A negative size extends the other way: x = 10 with width -4 becomes x = 6 with width 4. The
    // position must be moved before the sign is turned.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    RECT r = clampedRect(x, y, x + width, y + height);
    uint8_t code = ropIndex(rop);
    BrushPaint paint;
    // All-black and all-white do not depend on the brush, so a null brush cannot stop them. They
    // become a solid copy of the target's nearest black or white, since on a palette target index
    // 0 need not be black.
    if (code == 0x00 || code == 0xFF) {
        paint.value = d.t.native(code ? 0xFFFFFF : 0);
        code = 0xF0;
    } else {
        paint = brushPaint(d.dc->s.brush, d.dc->s, d.t);
    }
    fillWithBrush(*d.dc, d.t, r, paint, code);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Drawing d(hdc);
    if (!d.ok) return 0xFFFFFFFF;
    int dx = x + d.t.originX, dy = y + d.t.originY;
    if (!d.t.clip.contains(dx, dy)) return 0xFFFFFFFF;
    uint32_t v = d.t.native(rgbFromColorref(color));
    atPixel(d.t, dx, dy, [v](uint32_t& px) { px = v; });
    // Returns the colour really stored, which on a palette target is the nearest one and may
    // differ from the one asked for.
    return colorrefFromRgb(d.t.rgb(v));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = dcOf(hdc);
    // No Drawing is needed, because reading leaves nothing to report to the display.
    Target t;
    if (!dc || !resolveTarget(*dc, t)) return 0xFFFFFFFF;
    int dx = x + t.originX, dy = y + t.originY;
    // A point outside the clip gives 0xFFFFFFFF even if it lies within the bitmap or screen.
    if (!t.clip.contains(dx, dy)) return 0xFFFFFFFF;
    return colorrefFromRgb(t.rgb(t.at(dx, dy)));
}
