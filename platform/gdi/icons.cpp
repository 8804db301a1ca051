// Icons, cursors and bitmaps from the program's resources, and the system's own icons.
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/gdi/codec.h"
#include "platform/gdi/raster.h"
#include "platform/kernel/resources.h"

namespace korva::gdi {

namespace {

// Keeps icons and cursors in one handle table, each as a colour image plus a mask where 1 lets the
// background through. System images are drawn by code at first request, resource images are
// decoded once per distinct content, and both are marked as shared; iconFromIco instead makes a
// private one that DestroyIcon really removes. DrawIcon combines a stored image with a device
// context, and iconPixels flattens it to ARGB. Bitmaps take another path, through decodeBmp into
// the general GDI object table.
struct IconObject {
    IconImage image;
    bool system = false;  // shared, never destroyed
};

HandleTable<IconObject>& icons() {
    static HandleTable<IconObject> table;
    return table;
}

// By Windows convention a name whose pointer value fits in 16 bits is a number, not an address.
// This has to be tested before intResource, which simply cuts the pointer down.
bool isIntResource(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }
uint16_t intResource(LPCSTR name) { return uint16_t(reinterpret_cast<uintptr_t>(name)); }

// 5 x 7 figures for the system icons, drawn at twice their size.
constexpr std::array<const char*, 7> question = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
constexpr std::array<const char*, 7> exclamation = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
constexpr std::array<const char*, 7> info = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};
constexpr std::array<const char*, 7> cross = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."};

// These are palette indexes, not RGB values, since blankIcon makes a 4-bit image.
enum : uint32_t { black = 0, darkBlue = 4, red = 9, yellow = 11, blue = 12, white = 15 };

IconImage blankIcon() {
    IconImage img;
    makeBitmap(img.color, 32, 32, 4);
    // Starts fully transparent: only pixels later drawn through put become opaque.
    img.mask.assign(32 * 32, 1);
    return img;
}

void put(IconImage& img, int x, int y, uint32_t color) {
    // Drops anything outside the 32 x 32 image, so the shapes need no clipping of their own.
    if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
    img.mask[size_t(y * 32 + x)] = 0;
    img.color.pixels[size_t(y * 32 + x)] = color;
}

void disc(IconImage& img, uint32_t fill) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Doubled coordinates put the centre at 15.5 without fractions, so radii 30 and 27
            // mean 15 and 13.5 pixels. On row 15, x = 1 gives 29 * 29 + 1 = 842, in the black rim;
            // x = 3 gives 626, in the fill; x = 0 gives 962, outside.
            int dx = 2 * x - 31, dy = 2 * y - 31;
            int d = dx * dx + dy * dy;
            if (d <= 30 * 30) put(img, x, y, d >= 27 * 27 ? black : fill);
        }
}

// Each '#' becomes a 2 x 2 block, with the low bit of k stepping right and the high bit stepping
// down. Five columns from 11 cover x 11 to 20, centred in 32.
void figure(IconImage& img, const std::array<const char*, 7>& rows, uint32_t color, int top) {
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[size_t(y)][x] == '#')
                for (int k = 0; k < 4; ++k) put(img, 11 + 2 * x + (k & 1), top + 2 * y + (k >> 1), color);
}

IconImage systemIcon(uint16_t id) {
    IconImage img = blankIcon();
    switch (id) {
    case 32513:  // IDI_HAND
        disc(img, red);
        // The cross uses only five of its seven rows, so it starts at 11 and covers y 11 to 20;
        // the full figures start at 9 and cover 9 to 22. Both are centred on 15.5.
        figure(img, cross, white, 11);
        break;
    case 32514:  // IDI_QUESTION
        disc(img, white);
        figure(img, question, blue, 9);
        break;
    case 32515:  // IDI_EXCLAMATION
        disc(img, yellow);
        figure(img, exclamation, black, 9);
        break;
    case 32516:  // IDI_ASTERISK
        disc(img, white);
        figure(img, info, blue, 9);
        break;
    default:  // IDI_APPLICATION: a small window
        for (int y = 4; y < 28; ++y)
            for (int x = 2; x < 30; ++x) {
                bool edge = x == 2 || x == 29 || y == 4 || y == 27;
                // Leaves a one-pixel black frame, a dark blue title band on rows 5 to 8 and white
                // below.
                put(img, x, y, edge ? black : y < 9 ? darkBlue : white);
            }
        break;
    }
    return img;
}

// Every system cursor is the arrow; the display shows the host's own pointer.
IconImage arrowCursor() {
    IconImage img = blankIcon();
    // Row y is y + 1 pixels wide, up to 12. Row 3 is black, white, white, black: the left edge and
    // the diagonal form the outline, and row 16 closes it.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x <= y && x < 12; ++x) put(img, x, y, (x == 0 || x == y || y == 16) ? black : white);
    return img;
}

// Images are made at first use and kept for good; a cached 0 means not made yet. For a cursor the
// id is ignored, so LoadCursor has to reject unknown ids beforehand.
HICON systemHandle(uint16_t id, bool cursor) {
    static std::array<uint16_t, 5> iconCache{};
    static uint16_t arrow = 0;
    if (cursor) {
        if (!arrow) arrow = icons().add(IconObject{arrowCursor(), true});
        return HICON(arrow);
    }
    // Also bounds the cache index below: 32512 to 32516 map to slots 0 to 4.
    if (id < 32512 || id > 32516) return HICON();
    uint16_t& h = iconCache[size_t(id - 32512)];
    if (!h) h = icons().add(IconObject{systemIcon(id), true});
    return HICON(h);
}

}  // namespace

HBITMAP bitmapFromBmp(const uint8_t* data, size_t size) {
    std::optional<Bitmap> bmp = decodeBmp(data, size);
    if (!bmp) return HBITMAP();
    GdiObject o;
    o.kind = ObjKind::bitmap;
    o.bitmap = std::make_shared<Bitmap>(std::move(*bmp));
    return HBITMAP(objects().add(std::move(o)));
}

HICON iconFromIco(const uint8_t* data, size_t size) {
    std::optional<IconImage> img = decodeIco(data, size);
    if (!img) return HICON();
    return HICON(icons().add(IconObject{std::move(*img), false}));
}

}  // namespace korva::gdi

using namespace korva::gdi;

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    if (!instance || !name) return HBITMAP();
    std::span<const uint8_t> bytes = korva::res::findBitmap(name);
    return bitmapFromBmp(bytes.data(), bytes.size());
}

namespace {

// An icon or cursor of the program's resources is made once and shared by every load of
// it, as the resource itself is: a program started again and again in one process (or
// one that loads its icon at each turn) does not make a new copy each time.
HICON sharedResourceIcon(std::span<const uint8_t> bytes, char kind) {
    static std::map<std::string, uint16_t> loaded;
    if (bytes.empty()) return HICON();
    // The key is the kind letter followed by the whole resource content, so two names with
    // identical data share a handle, while an icon and a cursor with the same bytes stay apart.
    std::string key = kind + std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto known = loaded.find(key);
    // The handle is checked against the table as well, so an entry that has gone is decoded
    // afresh.
    if (known != loaded.end() && icons().get(known->second)) return HICON(known->second);
    std::optional<IconImage> img = decodeIco(bytes.data(), bytes.size());
    if (!img) return HICON();
    // Marked as system so that DestroyIcon by one user does not take the handle from the others.
    uint16_t h = icons().add(IconObject{std::move(*img), true});
    loaded[key] = h;
    return HICON(h);
}

}  // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!name) return HICON();
    // Without an instance only numeric system ids are accepted; a text name gives a null handle.
    if (!instance) return isIntResource(name) ? systemHandle(intResource(name), false) : HICON();
    return sharedResourceIcon(korva::res::findIcon(name), 'I');
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!name) return HCURSOR();
    if (!instance) {
        if (!isIntResource(name)) return HCURSOR();
        uint16_t id = intResource(name);
        bool known = (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32645);
        return known ? systemHandle(id, true) : HCURSOR();
    }
    return sharedResourceIcon(korva::res::findCursor(name), 'C');
}

BOOL DestroyIcon(HICON icon) {
    IconObject* o = icons().get(icon.value);
    if (!o) return FALSE;
    // Shared images stay in the table, yet the call reports success.
    if (!o->system) icons().remove(icon.value);
    return TRUE;
}

// The AND mask clears what the icon covers, then the colour image is XORed in.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    DC* dc = dcOf(hdc);
    IconObject* o = icons().get(icon.value);
    if (!dc || !o) return FALSE;
    Target t;
    if (!resolveTarget(*dc, t)) return TRUE;
    const IconImage& img = o->image;
    std::vector<uint32_t> lut;
    // Palette colours are converted to the target's format once here rather than for each pixel.
    if (img.color.indexed())
        for (uint32_t c : img.color.palette) lut.push_back(t.native(c));
    uint32_t mask = t.mask();
    int ox = x + t.originX, oy = y + t.originY;
    forEachPixel(t, clampedRect(ox, oy, ox + img.width, oy + img.height), [&](uint32_t& px, int X, int Y) {
        // The callback gets target coordinates, so the icon index is worked out from the position;
        // counting calls would go wrong when part of the icon is clipped away.
        size_t i = size_t(Y - oy) * size_t(img.width) + size_t(X - ox);
        uint32_t v = img.color.pixels[i];
        uint32_t c = img.color.indexed() ? (v < lut.size() ? lut[v] : 0) : t.native(v);
        // Where the mask is 0 the result is the colour itself. Where it is 1, colour 0 leaves the
        // pixel alone and another colour flips its bits: 0xF with colour 0xF gives 0.
        px = ((img.mask[i] ? px : 0) ^ c) & mask;
    });
    finish(t);
    return TRUE;
}

namespace korva::gdi {

bool iconPixels(HICON icon, std::vector<uint32_t>& argb) {
    IconObject* o = icons().get(icon.value);
    if (!o) return false;
    const IconImage& img = o->image;
    size_t n = size_t(img.width) * size_t(img.height);
    // Both arrays must cover the whole image before the loop indexes them. On failure argb is left
    // as it was.
    if (img.width <= 0 || img.height <= 0 || img.color.pixels.size() < n || img.mask.size() < n) return false;
    argb.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = img.color.pixels[i];
        uint32_t c = img.color.indexed() ? (v < img.color.palette.size() ? img.color.palette[v] : 0) : v;
        // Where the mask keeps the background and the colour adds nothing, the icon is clear.
        if (img.mask[i] && (c & 0xFFFFFF) == 0) continue;
        // There is no background to XOR with here, so a pixel that would invert the screen comes
        // out opaque in its own colour: mask 1 with white gives 0xFFFFFFFF.
        argb[i] = 0xFF000000u | (c & 0xFFFFFF);
    }
    return true;
}

}  // namespace korva::gdi
