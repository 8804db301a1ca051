// Creation, lookup and deletion of GDI objects; stock objects and system colours.
#include "platform/gdi/objects.h"

#include <array>
#include <cstring>

#include "platform/gdi/fonts.h"

namespace korva::gdi {

namespace {

// Bitmaps, brushes, pens and fonts share one handle table, each stored as a GdiObject tagged with
// its kind, and objectOf is the lookup that also checks that tag. The first access builds Tables,
// which fills in the stock objects; these carry a flag that makes DeleteObject leave them alone,
// while the Create functions add objects without it. System colour brushes join the stock on
// demand. GetObject goes the other way, turning a stored object back into the matching Windows
// structure.
struct Stock {
    // Indexes that the Tables constructor does not fill stay 0, and stockObject returns that as a
    // null handle.
    std::array<uint16_t, 14> byIndex{};
    uint16_t defaultBitmap = 0;
    // Handles by system colour index, 0 until GetSysColorBrush is first asked for that colour.
    std::array<uint16_t, 21> sysBrush{};
};

uint16_t addStock(HandleTable<GdiObject>& table, GdiObject obj) {
    obj.stock = true;
    return table.add(std::move(obj));
}

GdiObject penObject(int style, COLORREF color) {
    GdiObject o;
    o.kind = ObjKind::pen;
    o.pen = Pen{style, 1, color};
    return o;
}

GdiObject brushObject(int style, COLORREF color) {
    GdiObject o;
    o.kind = ObjKind::brush;
    o.brush.style = style;
    o.brush.color = color;
    return o;
}

// Stores the request for GetObject to return and the rendered instance for drawing and measuring.
// fontFor uses only its own caches, so this can run while Tables is still being constructed.
GdiObject fontObject(const LOGFONT& lf) {
    GdiObject o;
    o.kind = ObjKind::font;
    o.logFont = lf;
    o.font = fontFor(lf);
    return o;
}

LOGFONT namedFont(const char* face, int height, int weight) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed above, so the name is
    // always terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

struct Tables {
    HandleTable<GdiObject> objects;
    Stock stock;

    // Works on the objects member directly. Calling objects() from here would re-enter tables()
    // while its static is still being initialised.
    Tables() {
        auto& s = stock.byIndex;
        s[WHITE_BRUSH] = addStock(objects, brushObject(BS_SOLID, RGB(255, 255, 255)));
        s[LTGRAY_BRUSH] = addStock(objects, brushObject(BS_SOLID, RGB(192, 192, 192)));
        s[GRAY_BRUSH] = addStock(objects, brushObject(BS_SOLID, RGB(128, 128, 128)));
        s[DKGRAY_BRUSH] = addStock(objects, brushObject(BS_SOLID, RGB(64, 64, 64)));
        s[BLACK_BRUSH] = addStock(objects, brushObject(BS_SOLID, RGB(0, 0, 0)));
        s[NULL_BRUSH] = addStock(objects, brushObject(BS_NULL, 0));
        s[WHITE_PEN] = addStock(objects, penObject(PS_SOLID, RGB(255, 255, 255)));
        s[BLACK_PEN] = addStock(objects, penObject(PS_SOLID, RGB(0, 0, 0)));
        s[NULL_PEN] = addStock(objects, penObject(PS_NULL, 0));
        // Negative, so 11 is a character height; the system font's 16 below is a full cell height.
        // Both are among the heights for which makeInstance pins the base units, to 6 x 13 and 8 x
        // 16.
        s[ANSI_VAR_FONT] = addStock(objects, fontObject(namedFont("MS Sans Serif", -11, FW_NORMAL)));
        s[SYSTEM_FONT] = addStock(objects, fontObject(namedFont("System", 16, FW_BOLD)));
        GdiObject bm;
        bm.kind = ObjKind::bitmap;
        bm.bitmap = std::make_shared<Bitmap>();
        makeBitmap(*bm.bitmap, 1, 1, 1);
        // Kept apart from byIndex, so it is reached through defaultBitmap() and not by a stock
        // index.
        stock.defaultBitmap = addStock(objects, std::move(bm));
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

// The Windows 3.1 default colour scheme.
constexpr COLORREF sysColors[21] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

}  // namespace

HandleTable<GdiObject>& objects() { return tables().objects; }

// A handle of another kind is treated like an unknown one, so callers have just the null case to
// deal with.
GdiObject* objectOf(uint16_t handle, ObjKind kind) {
    GdiObject* o = objects().get(handle);
    return o && o->kind == kind ? o : nullptr;
}

uint16_t stockObject(int index) {
    if (index < 0 || index >= int(tables().stock.byIndex.size())) return 0;
    return tables().stock.byIndex[size_t(index)];
}

uint16_t defaultBitmap() { return tables().stock.defaultBitmap; }

}  // namespace korva::gdi

using namespace korva::gdi;

HGDIOBJ GetStockObject(int index) { return HGDIOBJ(stockObject(index)); }

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = objects().get(obj.value);
    if (!o) return FALSE;
    // Stock objects are shared, so the request succeeds without removing anything.
    if (o->stock) return TRUE;
    // A bitmap still selected into a memory DC stays: the DC draws into it.
    if (o->kind == ObjKind::bitmap && o->selectedIn != 0) return FALSE;
    // Drops only the table entry. A font's glyphs live on, since the map in fontFor holds its own
    // reference to the instance.
    objects().remove(obj.value);
    return TRUE;
}

int GetObject(HGDIOBJ obj, int size, LPVOID out) {
    const GdiObject* o = objects().get(obj.value);
    if (!o) return 0;
    auto give = [&](const void* data, int bytes) {
        // Tested before the size, so a null buffer asks for the bytes needed whatever size says.
        // Otherwise the copy is cut to the buffer: size 4 copies the first four bytes and returns
        // 4.
        if (!out) return bytes;
        if (size <= 0) return 0;
        int n = size < bytes ? size : bytes;
        std::memcpy(out, data, size_t(n));
        return n;
    };
    switch (o->kind) {
    case ObjKind::bitmap: {
        const Bitmap& b = *o->bitmap;
        BITMAP bm{};
        bm.bmWidth = static_cast<int16_t>(b.width);
        bm.bmHeight = static_cast<int16_t>(b.height);
        // Rows are rounded up to whole 16-bit words: 17 pixels of 4 bits are 68 bits, and 83 / 16
        // * 2 = 10 bytes.
        bm.bmWidthBytes = static_cast<int16_t>((b.width * b.bitsPixel + 15) / 16 * 2);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<BYTE>(b.bitsPixel);
        return give(&bm, sizeof bm);
    }
    case ObjKind::font:
        return give(&o->logFont, sizeof o->logFont);
    case ObjKind::pen: {
        LOGPEN lp{UINT(o->pen.style), POINT{int16_t(o->pen.width), 0}, o->pen.color};
        return give(&lp, sizeof lp);
    }
    case ObjKind::brush: {
        LOGBRUSH lb{UINT(o->brush.style), o->brush.color, 0};
        return give(&lb, sizeof lb);
    }
    }
    return 0;
}

// Brushes take their pattern origin from the DC at each use, so there is nothing to
// reset; the call only checks the handle.
BOOL UnrealizeObject(HGDIOBJ obj) { return objects().get(obj.value) ? TRUE : FALSE; }

HPEN CreatePen(int style, int width, COLORREF color) {
    // Styles outside these four, such as PS_DASHDOT, are drawn solid.
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) style = PS_SOLID;
    GdiObject o;
    o.kind = ObjKind::pen;
    // Width is held between 1 and 64, so 0 gives 1 and 100 gives 64. The top byte of the colour is
    // dropped.
    o.pen = Pen{style, width < 1 ? 1 : width > 64 ? 64 : width, color & 0xFFFFFF};
    return HPEN(objects().add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = ObjKind::brush;
    o.brush.style = BS_SOLID;
    o.brush.color = color & 0xFFFFFF;
    return HBRUSH(objects().add(std::move(o)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    const GdiObject* b = objectOf(bitmap.value, ObjKind::bitmap);
    if (!b) return HBRUSH();
    GdiObject o;
    o.kind = ObjKind::brush;
    o.brush.style = BS_PATTERN;
    // The brush keeps its own copy, so the bitmap may be deleted at once.
    o.brush.pattern = std::make_shared<const Bitmap>(*b->bitmap);
    return HBRUSH(objects().add(std::move(o)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
    // An empty size yields a 1 x 1 monochrome bitmap. The caller's bits are ignored, as they were
    // not laid out for that shape.
    if (width == 0 || height == 0) {
        width = 1;
        height = 1;
        bitsPixel = 1;
        bits = nullptr;
    }
    if (planes != 1) return HBITMAP();
    // 32-bit input is stored as 24-bit. bitsPixel itself must stay 32, because the row size and
    // the unpacking below still follow the caller's layout.
    int bpp = bitsPixel == 32 ? 24 : int(bitsPixel);
    auto bm = std::make_shared<Bitmap>();
    if (!makeBitmap(*bm, width, height, bpp)) return HBITMAP();
    if (bits) {
        // Rows of the caller's bits are padded to an even number of bytes; 1- and 4-bit
        // pixels are packed high bits first; RGB pixels are stored blue, green, red.
        const auto* src = static_cast<const uint8_t*>(bits);
        // Three 24-bit pixels take 9 bytes, and 87 / 16 * 2 = 10 skips the padding byte.
        size_t rowBytes = (size_t(width) * bitsPixel + 15) / 16 * 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = src + rowBytes * size_t(y);
            // The destination has one uint32_t per pixel and no padding, so its row step is simply
            // the width.
            uint32_t* dst = &bm->pixels[size_t(y) * size_t(width)];
            for (int x = 0; x < width; ++x) {
                switch (bitsPixel) {
                case 1: dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
                // Even x takes the high half of the byte and odd x the low half: pixels 2 and 3
                // both come from byte 1.
                case 4: dst[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
                case 8: dst[x] = row[x]; break;
                // Bytes 0x10, 0x20, 0x30 become 0x302010, with red on top.
                case 24: dst[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
                // The fourth byte of each pixel is skipped.
                case 32: dst[x] = uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x]; break;
                }
            }
        }
    }
    GdiObject o;
    o.kind = ObjKind::bitmap;
    o.bitmap = std::move(bm);
    return HBITMAP(objects().add(std::move(o)));
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return HFONT();
    // Works on a copy so that the name can be terminated without writing to the caller's
    // structure.
    LOGFONT lf = *font;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // Each call adds a new handle, though equal requests share one FontInstance behind it.
    return HFONT(objects().add(fontObject(lf)));
}

COLORREF GetSysColor(int index) {
    if (index < 0 || index > COLOR_BTNHIGHLIGHT) return 0;
    return sysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > COLOR_BTNHIGHLIGHT) return HBRUSH();
    uint16_t& h = tables().stock.sysBrush[size_t(index)];
    // Made once per colour and flagged as stock, so the same handle is returned each time and
    // survives DeleteObject.
    if (h == 0) h = addStock(objects(), brushObject(BS_SOLID, sysColors[index]));
    return HBRUSH(h);
}
