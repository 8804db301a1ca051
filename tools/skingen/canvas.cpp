/*
 * Draws into a grid of palette indices and packs the result as 4-bit BMP or ICO bytes. The drawing
 * methods all end in set(), where clipping happens, so shapes may hang over the edges. The
 * encoders compute the sizes first, because the headers state them ahead of the data, then share
 * putDib() for the header, colour table and pixel rows. writeFile() stores the finished bytes.
 */
#include "tools/skingen/canvas.h"

#include <cstdio>
#include <cstring>

namespace skingen {

// The position of an entry is its Colour value and the number stored in the pixels, so this table,
// the enum and artKey must keep the same order.
const Rgb palette[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// The index of a character is its colour, and case matters: R is index 9, Red, while r is index 1,
// DarkRed.
const char artKey[17] = "KrdobptlgRGYBMCW";

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), fill) {}

void Canvas::set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = c;
}

void Canvas::fill(int x, int y, int w, int h, Colour c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

void Canvas::frame(int x, int y, int w, int h, Colour c) {
    hline(x, y, w, c);
    hline(x, y + h - 1, w, c);
    vline(x, y, h, c);
    vline(x + w - 1, y, h, c);
}

void Canvas::dither(int x, int y, int w, int h, Colour c) {
    // The pattern follows canvas coordinates rather than the corner of the rectangle, so
    // neighbouring dithered areas join without a seam.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if ((i + j) % 2 == 0) set(i, j, c);
}

void Canvas::art(int x, int y, const std::vector<std::string>& rows) {
    // strchr() also finds the terminator of artKey, so a zero character in a row has to be
    // excluded or it would paint the invalid colour 16.
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i)
            if (const char* k = std::strchr(artKey, rows[j][i]); k && rows[j][i] != '\0')
                set(x + int(i), y + int(j), Colour(k - artKey));
}

void Canvas::stamp(int x, int y, const std::vector<std::string>& rows, Colour c) {
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i)
            if (rows[j][i] != ' ' && rows[j][i] != '.') set(x + int(i), y + int(j), c);
}

void Canvas::disc(int cx2, int cy2, int r2, Colour c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // In half-pixel units the centre of pixel x is 2x + 1. With cx2 = 8 and r2 = 8,
            // columns 0 to 7 are reached: column 0 has dx = -7, but column 8 has dx = 9, outside
            // the radius.
            int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
            if (dx * dx + dy * dy <= r2 * r2) set(x, y, c);
        }
}

// The target is clipped but at() does not check its coordinates, so the source region must lie
// wholly inside the other canvas.
void Canvas::paste(const Canvas& from, int fx, int fy, int w, int h, int x, int y) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) set(x + i, y + j, from.at(fx + i, fy + j));
}

namespace {

// Both formats store numbers low byte first, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Rows are padded to a multiple of four bytes: 10 pixels of 4 bits are 40 bits, which take 8
// bytes.
size_t rowBytes(int width, int bits) { return (size_t(width) * size_t(bits) + 31) / 32 * 4; }

// BITMAPINFOHEADER, the palette and the 4-bit rows bottom-up. `rows` is the height the
// header states (an icon's counts its AND mask too).
void putDib(std::vector<uint8_t>& out, const Canvas& c, int rows, uint32_t imageSize) {
    put32(out, 40);
    put32(out, uint32_t(c.width()));
    put32(out, uint32_t(rows));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // uncompressed
    put32(out, imageSize);
    put32(out, 3780);  // 96 dpi
    put32(out, 3780);
    put32(out, 16);
    put32(out, 0);
    for (const Rgb& p : palette) {
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(0);
    }
    size_t stride = rowBytes(c.width(), 4);
    for (int y = c.height() - 1; y >= 0; --y) {
        // Starts at zero because pixels are ORed in two to a byte, the left one in the high half:
        // Green then Red gives 0xA9. Padding stays zero.
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < c.width(); ++x)
            row[size_t(x) / 2] |= uint8_t(x % 2 == 0 ? c.at(x, y) << 4 : c.at(x, y));
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

std::vector<uint8_t> encodeBmp(const Canvas& c) {
    uint32_t image = uint32_t(rowBytes(c.width(), 4) * size_t(c.height()));
    uint32_t offset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + image);
    put32(out, 0);
    put32(out, offset);
    putDib(out, c, c.height(), image);
    return out;
}

std::vector<uint8_t> encodeIco(const Canvas& c) {
    size_t xorBytes = rowBytes(c.width(), 4) * size_t(c.height());
    size_t andBytes = rowBytes(c.width(), 1) * size_t(c.height());
    // For a 32 x 32 picture this is 40 + 64 + 512 + 128 = 744 bytes.
    uint32_t dib = uint32_t(40 + 16 * 4 + xorBytes + andBytes);
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, 1);  // one image
    out.push_back(uint8_t(c.width()));
    out.push_back(uint8_t(c.height()));
    out.push_back(16);  // colours
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 4);  // bits a pixel
    put32(out, dib);
    put32(out, 6 + 16);
    putDib(out, c, 2 * c.height(), uint32_t(xorBytes + andBytes));
    out.insert(out.end(), andBytes, 0);  // opaque everywhere
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A short write must not skip the close, so fclose() comes first below; its own failure counts
    // too, since buffered bytes may be written only then.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace skingen
