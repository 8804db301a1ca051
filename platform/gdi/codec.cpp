// BMP and ICO decoding. Every offset and size is checked against the buffer.
#include "platform/gdi/codec.h"

#include <cstdlib>

namespace korva::gdi {

namespace {

// Turns BMP, ICO and CUR bytes held in memory into bitmaps and icon masks. Both decoders share one
// path: a reader picks out little-endian fields, a header step settles size, depth, palette place
// and row order, and a pixel step expands the packed rows into one value per pixel, top row first.
// The BMP path expects its header at byte 14, while the icon path first chooses a directory entry
// and afterwards adds the AND mask. The single-field getters do no checking, so a has() call that
// covers the bytes must come before them.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Subtracts instead of adding, so a huge count cannot wrap round: with size 100, offset 90 and
    // count 20 the test is 20 <= 10. The first half must stay first, or the subtraction itself
    // could go below zero.
    bool has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint8_t u8(size_t o) const { return data_[o]; }
    uint16_t u16(size_t o) const { return uint16_t(data_[o] | data_[o + 1] << 8); }
    // Both halves are widened to 32 bits before the shift, which keeps a high half of 0x8000 or
    // more out of the sign bit of an int.
    uint32_t u32(size_t o) const { return uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16; }
    int32_t s32(size_t o) const { return int32_t(u32(o)); }
    const uint8_t* at(size_t o) const { return data_ + o; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

// The offsets here count from the start of the buffer, not from the header.
struct DibHeader {
    int width = 0;
    int height = 0;  // rows of the image itself
    bool topDown = false;
    int bitCount = 0;
    size_t paletteOffset = 0;
    int paletteEntries = 0;
    int paletteEntrySize = 4;
    size_t headerEnd = 0;  // where the palette ends
};

// Reads a BITMAPINFOHEADER (or a larger version, or the old 12-byte core header) at
// `o`. `icon` halves the height, which counts the XOR image and the AND mask.
bool readDibHeader(const Reader& r, size_t o, bool icon, DibHeader& h) {
    // Twelve bytes cover the smallest header; the longer form is checked again before its later
    // fields are read.
    if (!r.has(o, 12)) return false;
    uint32_t headerSize = r.u32(o);
    // 64 bits let the lowest 32-bit height be negated and the two sides be multiplied without
    // overflow.
    int64_t width, height;
    uint32_t compression = 0, colorsUsed = 0;
    if (headerSize == 12) {
        width = r.u16(o + 4);
        height = int16_t(r.u16(o + 6));
        if (r.u16(o + 8) != 1) return false;
        h.bitCount = r.u16(o + 10);
        // Core header palettes have three bytes per colour, without the fourth reserved byte.
        h.paletteEntrySize = 3;
    } else {
        if (headerSize < 40 || headerSize > 1024 || !r.has(o, headerSize)) return false;
        width = r.s32(o + 4);
        height = r.s32(o + 8);
        if (r.u16(o + 12) != 1) return false;
        h.bitCount = r.u16(o + 14);
        compression = r.u32(o + 16);
        colorsUsed = r.u32(o + 32);
    }
    // Only uncompressed images (BI_RGB; BI_BITFIELDS is not supported).
    if (compression != 0) return false;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24 && h.bitCount != 32)
        return false;
    // A negative height means that the top row is stored first, so the sign is noted before it is
    // dropped.
    h.topDown = height < 0;
    if (height < 0) height = -height;
    // Halving comes before the range test: a stored height of 64 is judged as 32, and a stored
    // height of 1 becomes 0 and is refused.
    if (icon) height /= 2;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    if (width * height > maxBitmapPixels) return false;
    h.width = int(width);
    h.height = int(height);
    // An 8-bit image with 20 colours used has 20 entries; with 0, or more than 256, it is taken to
    // have all 256. At 24 and 32 bits no palette is read.
    int maxEntries = h.bitCount <= 8 ? 1 << h.bitCount : 0;
    h.paletteEntries = maxEntries == 0 ? 0 : colorsUsed == 0 || colorsUsed > uint32_t(maxEntries)
                                                 ? maxEntries
                                                 : int(colorsUsed);
    h.paletteOffset = o + headerSize;
    h.headerEnd = h.paletteOffset + size_t(h.paletteEntries) * size_t(h.paletteEntrySize);
    // This check is what lets readPixels read the palette without one of its own.
    return r.has(h.paletteOffset, size_t(h.paletteEntries) * size_t(h.paletteEntrySize));
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4
// units, so 16 bytes.
size_t rowBytes(int width, int bitCount) { return (size_t(width) * size_t(bitCount) + 31) / 32 * 4; }

// Decodes the pixel rows at `bits` into `out` (indexes or RGB).
bool readPixels(const Reader& r, const DibHeader& h, size_t bits, Bitmap& out) {
    size_t stride = rowBytes(h.width, h.bitCount);
    // One check covers the rows read below, since each pixel's bytes lie within its stride.
    if (!r.has(bits, stride * size_t(h.height))) return false;
    std::vector<uint32_t> palette;
    for (int i = 0; i < h.paletteEntries; ++i) {
        size_t p = h.paletteOffset + size_t(i) * size_t(h.paletteEntrySize);
        // The file stores blue, green, red; the result is 0x00RRGGBB.
        palette.push_back(uint32_t(r.u8(p + 2)) << 16 | uint32_t(r.u8(p + 1)) << 8 | r.u8(p));
    }
    int bpp = h.bitCount;
    // 32-bit images are kept as 24-bit ones. The alpha byte is dropped here, so decodeIco goes
    // back to the file bytes for it.
    if (!makeBitmap(out, h.width, h.height, bpp >= 24 ? 24 : bpp)) return false;
    // A two-colour image becomes monochrome: each index is black or white by the
    // brightness of its colour.
    std::vector<uint32_t> remap;
    if (bpp == 1) {
        for (int i = 0; i < 2; ++i) {
            uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : (i ? 0xFFFFFF : 0);
            // The weights add up to 100, so the limit is a grey of 128. Pure green gives 255 * 59
            // = 15045 and becomes 1, pure red gives 7650 and becomes 0.
            int lum = int((c >> 16) & 0xFF) * 30 + int((c >> 8) & 0xFF) * 59 + int(c & 0xFF) * 11;
            remap.push_back(lum >= 128 * 100 ? 1 : 0);
        }
    } else if (bpp <= 8) {
        out.palette = palette;
        out.palette.resize(size_t(1) << bpp, 0);  // indexes past the file's palette are black
    }
    for (int y = 0; y < h.height; ++y) {
        // Bottom-up images are flipped: with 32 rows, output row 0 comes from stored row 31.
        const uint8_t* row = r.at(bits + stride * size_t(h.topDown ? y : h.height - 1 - y));
        uint32_t* dst = &out.pixels[size_t(y) * size_t(h.width)];
        for (int x = 0; x < h.width; ++x) {
            switch (bpp) {
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            case 1: dst[x] = remap[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: dst[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
            case 8: dst[x] = row[x]; break;
            case 24: dst[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
            case 32: dst[x] = uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x]; break;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<Bitmap> decodeBmp(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    Reader r(data, size);
    if (!r.has(0, 14) || r.u8(0) != 'B' || r.u8(1) != 'M') return std::nullopt;
    DibHeader h;
    if (!readDibHeader(r, 14, false, h)) return std::nullopt;
    // Trust the file's pixel offset when it points past the palette; some writers
    // leave it 0.
    size_t bits = r.u32(10);
    if (bits < h.headerEnd || bits >= size) bits = h.headerEnd;
    Bitmap out;
    if (!readPixels(r, h, bits, out)) return std::nullopt;
    return out;
}

std::optional<IconImage> decodeIco(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    Reader r(data, size);
    if (!r.has(0, 6) || r.u16(0) != 0) return std::nullopt;
    uint16_t type = r.u16(2), count = r.u16(4);
    if ((type != 1 && type != 2) || count == 0 || !r.has(6, size_t(count) * 16)) return std::nullopt;

    // Prefer 32 x 32, then the nearest size; among those the most colours up to 256.
    int best = -1;
    int64_t bestScore = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        size_t e = 6 + size_t(i) * 16;
        // A size byte of 0 stands for 256, which does not fit in a byte.
        int w = r.u8(e) ? r.u8(e) : 256, hgt = r.u8(e + 1) ? r.u8(e + 1) : 256;
        size_t offset = r.u32(e + 12), length = r.u32(e + 8);
        if (!r.has(offset, length) || length < 40) continue;
        DibHeader h;
        if (!readDibHeader(r, offset, true, h)) continue;  // PNG entries are skipped
        int depth = h.bitCount;
        // Size outweighs depth: 32 x 32 scores 0 at 8 bits, 4 at 4 bits and 24 at 24 bits, while
        // 48 x 48 at 8 bits scores 32000. On a tie the earlier entry stays.
        int64_t score = int64_t(std::abs(w - 32) + std::abs(hgt - 32)) * 1000 + (depth <= 8 ? 8 - depth : depth);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best < 0) return std::nullopt;
    size_t e = 6 + size_t(best) * 16;
    size_t offset = r.u32(e + 12);
    DibHeader h;
    if (!readDibHeader(r, offset, true, h)) return std::nullopt;
    IconImage icon;
    icon.width = h.width;
    icon.height = h.height;
    // In a cursor's directory entry these two fields hold the hotspot.
    if (type == 2) icon.hotspot = POINT{int16_t(r.u16(e + 4)), int16_t(r.u16(e + 6))};
    size_t xorBits = h.headerEnd;
    if (!readPixels(r, h, xorBits, icon.color)) return std::nullopt;
    // A 1-bit XOR image must keep its colours as they are, not become text colours.
    if (icon.color.mono()) {
        // Depth, palette and values change together, because each value is now an index into the
        // new palette: 1 becomes 15 and 0 stays 0.
        icon.color.bitsPixel = 4;
        icon.color.palette = defaultPalette(4);
        for (uint32_t& v : icon.color.pixels) v = v ? 15 : 0;
    }
    // The mask follows the colour rows directly. For 32 x 32 at 4 bits that is 32 rows of 16
    // bytes, so 512 bytes on.
    size_t andBits = xorBits + rowBytes(h.width, h.bitCount) * size_t(h.height);
    size_t andStride = rowBytes(h.width, 1);
    icon.mask.assign(size_t(h.width) * size_t(h.height), 0);
    // Only a 32-bit image may lack the mask; it then stays all zero and the alpha step below fills
    // it.
    if (r.has(andBits, andStride * size_t(h.height))) {
        for (int y = 0; y < h.height; ++y) {
            const uint8_t* row = r.at(andBits + andStride * size_t(h.topDown ? y : h.height - 1 - y));
            for (int x = 0; x < h.width; ++x)
                icon.mask[size_t(y) * size_t(h.width) + size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    } else if (h.bitCount != 32) {
        return std::nullopt;
    }
    // A 32-bit image with an empty mask carries its shape in the alpha channel.
    if (h.bitCount == 32) {
        bool anyMask = false;
        for (uint8_t m : icon.mask) anyMask |= m != 0;
        if (!anyMask) {
            size_t stride = rowBytes(h.width, 32);
            for (int y = 0; y < h.height; ++y) {
                const uint8_t* row = r.at(xorBits + stride * size_t(h.topDown ? y : h.height - 1 - y));
                for (int x = 0; x < h.width; ++x) {
                    // Alpha is cut at half, with no blending. A clear pixel also gets colour 0, so
                    // the XOR step leaves the kept screen pixel as it was.
                    bool clear = row[4 * x + 3] < 128;
                    icon.mask[size_t(y) * size_t(h.width) + size_t(x)] = clear;
                    if (clear) icon.color.pixels[size_t(y) * size_t(h.width) + size_t(x)] = 0;
                }
            }
        }
    }
    return icon;
}

}  // namespace korva::gdi
