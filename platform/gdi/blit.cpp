// BitBlt and StretchBlt: copies between DCs with raster operations, nearest-neighbour
// when the sizes differ.
#include <unordered_map>

#include "platform/gdi/raster.h"

namespace korva::gdi {

namespace {

// Turns source pixel values into destination pixel values. Monochrome sources take
// the destination's text (black bits) and background (white bits) colours; colour
// sources going to monochrome give white where they match the source's background
// colour and black elsewhere.
class Converter {
public:
    // The mode is settled once per blit, so that the work for each pixel stays small. Both targets
    // are kept by reference and must outlive the converter. Two monochrome surfaces exchange bits
    // as they are, without regard to text or background colour.
    Converter(const Target& src, const DcState& srcState, const Target& dst, const DcState& dstState)
        : src_(src), dst_(dst) {
        bool srcMono = src.bitsPixel == 1, dstMono = dst.bitsPixel == 1;
        if (srcMono && dstMono) {
            mode_ = Mode::same;
        } else if (srcMono) {
            mode_ = Mode::lut;
            lut_ = {dst.native(rgbFromColorref(dstState.textColor)), dst.native(rgbFromColorref(dstState.bkColor))};
        } else if (dstMono) {
            mode_ = Mode::toMono;
            srcBack_ = rgbFromColorref(srcState.bkColor);
            // For an indexed source the background test is made once per palette entry; an RGB
            // source has no table and is compared pixel by pixel.
            if (src.indexed())
                for (uint32_t c : *src.palette) lut_.push_back(c == srcBack_ ? 1 : 0);
        } else if (src.indexed()) {
            mode_ = Mode::lut;
            for (uint32_t c : *src.palette) lut_.push_back(dst.native(c));
        } else if (dst.indexed()) {
            mode_ = Mode::nearest;
        } else {
            mode_ = Mode::same;
        }
    }

    uint32_t operator()(uint32_t v) {
        switch (mode_) {
        case Mode::same: return v;
        // A pixel value beyond the table, such as 20 with a 16-entry palette, gives 0 instead of
        // reading past its end.
        case Mode::lut: return v < lut_.size() ? lut_[v] : 0;
        case Mode::toMono:
            if (src_.indexed()) return v < lut_.size() ? lut_[v] : 0;
            return (v & 0xFFFFFF) == srcBack_ ? 1 : 0;
        case Mode::nearest: {
            auto it = cache_.find(v);
            if (it != cache_.end()) return it->second;
            uint32_t n = dst_.native(v);
            cache_.emplace(v, n);
            return n;
        }
        }
        return v;
    }

private:
    enum class Mode { same, lut, toMono, nearest };
    const Target& src_;
    const Target& dst_;
    Mode mode_ = Mode::same;
    std::vector<uint32_t> lut_;
    uint32_t srcBack_ = 0;
    std::unordered_map<uint32_t, uint32_t> cache_;
};

// Where each destination column (or row) reads from; -1 outside the source.
std::vector<int> sampleMap(int dstLen, int srcStart, int srcLen, bool flip, int srcLimit) {
    std::vector<int> map(static_cast<size_t>(dstLen));
    for (int i = 0; i < dstLen; ++i) {
        // Scales before dividing, in 64 bits so that the product cannot overflow. Shrinking 6
        // source pixels to 3 reads offsets 0, 2 and 4; flipped, it reads 5, 3 and 1.
        int64_t k = int64_t(i) * srcLen / dstLen;
        if (flip) k = srcLen - 1 - k;
        int64_t s = srcStart + k;
        map[size_t(i)] = s < 0 || s >= srcLimit ? -1 : int(s);
    }
    return map;
}

BOOL blit(HDC hdest, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
    DC* dest = dcOf(hdest);
    if (!dest) return FALSE;
    uint8_t code = ropIndex(rop);
    // Without a source in the raster operation this is a pattern fill, and hsrc is never looked
    // at.
    if (!ropUsesSource(code)) return PatBlt(hdest, x, y, w, h, rop);
    DC* src = dcOf(hsrc);
    if (!src) return FALSE;
    bool flipX = false, flipY = false;
    // A negative size is turned into a positive one from the opposite edge: x = 100 with w = -20
    // becomes x = 80 with w = 20. Each turn toggles the flip, so a negative width on both sides
    // cancels out and nothing is mirrored.
    if (w < 0) x += w, w = -w, flipX = !flipX;
    if (h < 0) y += h, h = -h, flipY = !flipY;
    if (sw < 0) sx += sw, sw = -sw, flipX = !flipX;
    if (sh < 0) sy += sh, sh = -sh, flipY = !flipY;
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
    // Refuses areas above 268,435,456 pixels before the sample maps are allocated.
    if (int64_t(w) * h > int64_t(1) << 28) return FALSE;

    Target dt, st;
    // A destination that cannot be resolved counts as success with nothing drawn; a source that
    // cannot be resolved is a failure.
    if (!resolveTarget(*dest, dt)) return TRUE;
    if (!resolveTarget(*src, st)) return FALSE;

    RECT dev = clampedRect(x + dt.originX, y + dt.originY, x + dt.originX + w, y + dt.originY + h);
    std::vector<int> cols = sampleMap(w, sx + st.originX, sw, flipX, st.width);
    std::vector<int> rows = sampleMap(h, sy + st.originY, sh, flipY, st.height);

    // Copying within one surface reads from a snapshot, so overlapping areas work.
    std::vector<uint32_t> snapshot;
    const uint32_t* srcPixels = st.pixels;
    if (st.pixels == dt.pixels) {
        snapshot.assign(st.pixels, st.pixels + size_t(st.stride) * size_t(st.height));
        srcPixels = snapshot.data();
    }
    Converter convert(st, src->s, dt, dest->s);
    BrushPaint paint;
    if (ropUsesPattern(code)) paint = brushPaint(dest->s.brush, dest->s, dt);
    uint32_t mask = dt.mask();
    // The maps are indexed from the unclamped corner, so a cut-off area still reads the right
    // samples: with originX = -5, column 0 uses cols[5].
    int originX = x + dt.originX, originY = y + dt.originY;
    forEachPixel(dt, dev, [&](uint32_t& px, int X, int Y) {
        int srcX = cols[size_t(X - originX)], srcY = rows[size_t(Y - originY)];
        // A destination pixel whose sample lies outside the source keeps its old value.
        if (srcX < 0 || srcY < 0) return;
        uint32_t s = convert(srcPixels[size_t(srcY) * size_t(st.stride) + size_t(srcX)]);
        // 0xCC is the plain source copy, which needs neither the brush nor the old pixel.
        if (code == 0xCC)
            px = s;
        else
            px = applyRop3(code, paint.null ? 0 : paint.at(X, Y), s, px, mask);
    });
    finish(dt);
    return TRUE;
}

}  // namespace

}  // namespace korva::gdi

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // Passing the same size for both sides makes the sample maps one to one, and a negative size
    // never mirrors the picture.
    return korva::gdi::blit(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    return korva::gdi::blit(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}
