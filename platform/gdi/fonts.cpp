// Font files, size selection and glyph rendering with FreeType, monochrome.
#include "platform/gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/objects.h"

namespace korva::gdi {

namespace {

// Turns a LOGFONT into a FontInstance holding 256 glyphs already rendered to one byte per pixel.
// fontFor reduces the request to a text key and looks in its map; on a miss, makeInstance picks a
// family, opens the first usable candidate file through FaceCache, chooses a size and renders the
// character codes. FreeType faces are shared between instances and carry one active size, so the
// size must be applied before metrics are read or glyphs loaded, and that work runs under
// cacheMutex. Finished instances are handed out as const, and textWidth then only adds up stored
// advances.
constexpr const char* wineDir = "/usr/share/wine/fonts/";
constexpr const char* dejavuDir = "/usr/share/fonts/truetype/dejavu/";

// Unicode code points of cp1252 0x80-0x9F (0 where the code page has no character).
constexpr uint16_t cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// 0x80 becomes 0x20AC, while 0xE9 passes through because cp1252 equals Latin-1 from 0xA0 up. An
// unassigned code such as 0x81 yields 0, which renderGlyph turns into glyph index 0, the font's
// missing-character glyph.
uint32_t unicodeOf(uint8_t c) {
    if (c >= 0x80 && c < 0xA0) return cp1252High[c - 0x80];
    return c;
}

// The FreeType library and the faces opened so far, by path (nullptr: cannot open).
class FaceCache {
public:
    // Faces go before the library: FT_Done_FreeType destroys any face still open, so the reverse
    // order would release them twice.
    ~FaceCache() {
        for (auto& entry : faces_)
            if (entry.second) FT_Done_Face(entry.second);
        if (lib_) FT_Done_FreeType(lib_);
    }

    // The returned face stays owned by the cache, so callers must not release it. Failures are
    // stored as nullptr too, so a missing file is tried only once. There is no lock here; the
    // caller must hold cacheMutex.
    FT_Face open(const std::string& path) {
        if (!ready_) {
            // Set before the attempt, so a failed FT_Init_FreeType is not repeated at the next
            // call.
            ready_ = true;
            if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
        }
        if (!lib_) return nullptr;
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(lib_, path.c_str(), 0, &face) != 0) face = nullptr;
        // A face with neither outlines nor bitmap strikes can be given no size, so it counts as
        // unopenable and the next candidate gets its turn.
        if (face && !FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        // FreeType selects a Unicode charmap by itself when there is one. Without a selected map
        // each lookup would return glyph 0, so the first map serves instead.
        if (face && face->charmap == nullptr && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
        faces_[path] = face;
        return face;
    }

private:
    bool ready_ = false;
    FT_Library lib_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

std::mutex cacheMutex;

FaceCache& faceCache() {
    static FaceCache cache;
    return cache;
}

std::string lower(const char* s) {
    std::string out;
    // The cast matters for bytes from 0x80 up: std::tolower is undefined for negative values other
    // than EOF.
    for (; *s; ++s) out.push_back(char(std::tolower(static_cast<unsigned char>(*s))));
    return out;
}

enum class Family { sansSerif, system, courier, smallFonts };

// Compares against lower-case names, so the argument must have gone through lower() first.
Family familyOf(const std::string& face) {
    if (face == "system") return Family::system;
    if (face == "courier" || face == "courier new" || face == "fixedsys" || face == "terminal")
        return Family::courier;
    if (face == "small fonts") return Family::smallFonts;
    return Family::sansSerif;  // "MS Sans Serif", "Helv" and every face we do not have
}

// Font files to try, best first.
std::vector<std::string> candidates(Family family, bool bold) {
    std::string dv = std::string(dejavuDir);
    std::string wine = std::string(wineDir);
    switch (family) {
    case Family::system: return {wine + "system.ttf", dv + "DejaVuSans-Bold.ttf", dv + "DejaVuSans.ttf"};
    case Family::courier:
        return {wine + "courier.ttf", dv + (bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf")};
    case Family::smallFonts:
        return {wine + "small_fonts.ttf", dv + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf")};
    case Family::sansSerif: break;
    }
    // The regular file closes the list so that a bold request without the bold file still finds a
    // face, which makeInstance then thickens with embolden.
    return {wine + "ms_sans_serif.ttf", dv + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"),
            dv + "DejaVuSans.ttf"};
}

struct SizeChoice {
    int strike = -1;  // bitmap strike index, or -1 for a scalable pixel size
    int pixels = 0;
};

int ascentNow(FT_Face f) { return int(f->size->metrics.ascender >> 6); }
// FreeType metrics are in 1/64 pixel and the descender is negative below the baseline. It is
// rounded up so that the cell covers the lowest row: -200 gives (200 + 63) >> 6 = 4.
int descentNow(FT_Face f) { return int((-f->size->metrics.descender + 63) >> 6); }

// Applies a size to the face (FreeType keeps one active size per face).
bool applySize(FT_Face f, const SizeChoice& c) {
    if (c.strike >= 0) return FT_Select_Size(f, c.strike) == 0;
    return FT_Set_Pixel_Sizes(f, 0, FT_UInt(c.pixels)) == 0;
}

// A negative height asks for the character height (cell less internal leading), a
// positive one for the cell height. A bitmap font gives the largest strike that is not
// larger, else its smallest; a scalable font the largest pixel size whose cell fits.
SizeChoice chooseSize(FT_Face f, int lfHeight, Family family) {
    if (lfHeight == 0) lfHeight = family == Family::system ? 16 : -11;
    SizeChoice best;
    if (!FT_IS_SCALABLE(f)) {
        int bestValue = -1, smallest = INT32_MAX;
        int smallestIndex = 0;
        for (int i = 0; i < f->num_fixed_sizes; ++i) {
            // Measuring a strike makes it the face's active size, so whatever was tried last stays
            // selected. The caller must run applySize with the result.
            if (FT_Select_Size(f, i) != 0) continue;
            int cell = ascentNow(f) + descentNow(f);
            // With strikes of ascent 11 and 13, a height of -12 takes the first, since 13 exceeds
            // 12. For a negative height the ascent stands for the character height.
            int value = lfHeight < 0 ? ascentNow(f) : cell;
            int want = lfHeight < 0 ? -lfHeight : lfHeight;
            if (value <= want && value > bestValue) {
                bestValue = value;
                best.strike = i;
            }
            if (value < smallest) {
                smallest = value;
                smallestIndex = i;
            }
        }
        if (best.strike < 0) best.strike = smallestIndex;
        return best;
    }
    // Adds two elevenths, rounded up, for the internal leading: -11 becomes 11 + 32 / 11 = 13, and
    // -22 becomes 22 + 54 / 11 = 26.
    int wantCell = lfHeight > 0 ? lfHeight : -lfHeight + (-lfHeight * 2 + 10) / 11;
    best.pixels = 4;
    for (int px = 4; px <= 255; ++px) {
        if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(px)) != 0) continue;
        // Stopping here relies on the cell growing with the pixel size. The face is left at the
        // size that was too tall, not at the one returned.
        if (ascentNow(f) + descentNow(f) > wantCell) break;
        best.pixels = px;
    }
    return best;
}

Glyph renderGlyph(FT_Face f, uint8_t code) {
    Glyph g;
    uint32_t u = unicodeOf(code);
    FT_UInt index = u ? FT_Get_Char_Index(f, u) : 0;
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = f->glyph;
    // Rounds 1/64 pixels to the nearest whole: 420 gives 452 >> 6 = 7. Set before the early
    // returns below, so a space has no bits but still moves the pen.
    g.advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return g;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.left = slot->bitmap_left;
    // bitmap_top counts up from the baseline, whereas top counts down from the cell's upper edge:
    // ascent 11 and bitmap_top 9 give 2.
    g.top = ascentNow(f) - slot->bitmap_top;
    g.bits.assign(size_t(g.width) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
        const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            // Monochrome rows pack eight pixels to a byte, leftmost in the high bit: x = 10 reads
            // byte 1 shifted right by 5.
            bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                           : row[x] >= 128;
            g.bits[size_t(y) * size_t(g.width) + size_t(x)] = ink ? 1 : 0;
        }
    }
    return g;
}

// Bold by overstriking one pixel to the right, one pixel wider.
void embolden(Glyph& g) {
    if (g.advance > 0) ++g.advance;
    if (g.width == 0) return;
    int w = g.width + 1;
    std::vector<uint8_t> bits(size_t(w) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.bits[size_t(y) * size_t(g.width) + size_t(x)]) {
                bits[size_t(y) * size_t(w) + size_t(x)] = 1;
                // The extra column keeps x + 1 inside the row: "#.#" becomes "####".
                bits[size_t(y) * size_t(w) + size_t(x) + 1] = 1;
            }
    g.width = w;
    g.bits.swap(bits);
}

BaseUnits measuredUnits(const FontInstance& f) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int width = textWidth(f, letters, 52);
    // Adding 26, half the letter count, rounds to nearest: a total of 340 gives 366 / 52 = 7.
    return BaseUnits{(width + 26) / 52, f.height()};
}

std::shared_ptr<FontInstance> makeInstance(const LOGFONT& lf) {
    auto inst = std::make_shared<FontInstance>();
    std::string face = lower(lf.lfFaceName);
    Family family = familyOf(face);
    bool wantBold = lf.lfWeight >= 600;
    inst->weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    inst->italic = lf.lfItalic != 0;
    inst->underline = lf.lfUnderline != 0;
    inst->strikeOut = lf.lfStrikeOut != 0;

    FT_Face f = nullptr;
    for (const std::string& path : candidates(family, wantBold))
        if ((f = faceCache().open(path))) break;

    if (f) {
        SizeChoice size = chooseSize(f, lf.lfHeight, family);
        if (applySize(f, size)) {
            inst->family = f->family_name ? f->family_name : "";
            inst->ascent = ascentNow(f);
            inst->descent = descentNow(f);
            // The em is the ascent for a strike and the pixel size for an outline. A cell of 13
            // over an em of 11 leaves 2 of internal leading.
            int em = size.strike >= 0 ? inst->ascent : size.pixels;
            inst->internalLeading = std::max(0, inst->height() - em);
            bool faceBold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            if (faceBold) inst->weight = std::max(inst->weight, FW_BOLD);
            for (int c = 0; c < 256; ++c) {
                inst->glyphs[size_t(c)] = renderGlyph(f, uint8_t(c));
                // Overstrikes only when the opened face is not bold already, otherwise strokes
                // would be thickened twice.
                if (wantBold && !faceBold) embolden(inst->glyphs[size_t(c)]);
            }
        }
    }
    // Also reached when a face refuses its size; ascent and descent then keep their defaults, 13
    // and 3.
    if (inst->family.empty()) {
        // No font file at all: blank characters with the system font's metrics, so
        // layout still works.
        for (int c = 32; c < 256; ++c) inst->glyphs[size_t(c)].advance = 8;
    }
    int maxWidth = 0;
    for (const Glyph& g : inst->glyphs) maxWidth = std::max(maxWidth, g.advance);
    inst->maxCharWidth = maxWidth;
    inst->baseUnits = measuredUnits(*inst);
    // Must precede the pinning below, so that the average width stays the measured one.
    inst->aveCharWidth = inst->baseUnits.cx;

    int h = lf.lfHeight;
    if (family == Family::sansSerif && face == "ms sans serif" && (h == 0 || h == -10 || h == -11 || h == 13))
        inst->baseUnits = BaseUnits{6, 13};
    if (family == Family::system && (h == 0 || h == 16 || h == -12 || h == -13))
        inst->baseUnits = BaseUnits{8, 16};
    return inst;
}

}  // namespace

std::shared_ptr<const FontInstance> fontFor(const LOGFONT& lf) {
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    // "Arial" at height -13, weight 700, italic gives "arial/-13/1100". Weight enters only as bold
    // or not, so 400 and 500 share an instance.
    std::string key = lower(face) + '/' + std::to_string(lf.lfHeight) + '/' +
                      std::to_string(lf.lfWeight >= 600) + std::to_string(lf.lfItalic != 0) +
                      std::to_string(lf.lfUnderline != 0) + std::to_string(lf.lfStrikeOut != 0);
    // Held through makeInstance as well, because another thread resizing a shared face midway
    // would mix two sizes in one instance.
    std::lock_guard<std::mutex> lock(cacheMutex);
    static std::map<std::string, std::shared_ptr<const FontInstance>> instances;
    auto it = instances.find(key);
    if (it != instances.end()) return it->second;
    LOGFONT copy = lf;
    std::memcpy(copy.lfFaceName, face, LF_FACESIZE);
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    auto inst = makeInstance(copy);
    instances.emplace(key, inst);
    return inst;
}

std::shared_ptr<const FontInstance> fontOf(HFONT font) {
    if (const GdiObject* o = objectOf(font.value, ObjKind::font)) return o->font;
    // Needs no null check: Tables registers this font when it is built, and DeleteObject leaves
    // stock objects in place.
    return objectOf(stockObject(SYSTEM_FONT), ObjKind::font)->font;
}

BaseUnits fontBaseUnits(HFONT font) { return fontOf(font)->baseUnits; }

int textWidth(const FontInstance& f, const char* text, int count) {
    int w = 0;
    // Without the cast, a char of 0x80 or more could be negative where char is signed and index
    // before the array.
    for (int i = 0; i < count; ++i) w += f.glyphs[static_cast<uint8_t>(text[i])].advance;
    return w;
}

}  // namespace korva::gdi
