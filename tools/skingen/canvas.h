// A 16-colour picture and the two file formats the skin is stored in: 4-bit BMP files and
// 32 x 32 ICO files, both over the standard 16-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

// The standard palette, in the order the files store it.
enum Colour : uint8_t {
    Black,
    DarkRed,
    DarkGreen,
    Olive,
    DarkBlue,
    Purple,
    Teal,
    LightGrey,
    DarkGrey,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White,
};

struct Rgb {
    uint8_t r, g, b;
};
extern const Rgb palette[16];

class Canvas {
public:
    Canvas(int width, int height, Colour fill = Black);

    int width() const { return width_; }
    int height() const { return height_; }
    Colour at(int x, int y) const { return Colour(pixels_[size_t(y) * size_t(width_) + size_t(x)]); }

    // Drawing clips at the edges.
    void set(int x, int y, Colour c);
    void fill(int x, int y, int w, int h, Colour c);
    void hline(int x, int y, int w, Colour c) { fill(x, y, w, 1, c); }
    void vline(int x, int y, int h, Colour c) { fill(x, y, 1, h, c); }
    void frame(int x, int y, int w, int h, Colour c);
    // Every other pixel of a rectangle, on the squares where x + y is even.
    void dither(int x, int y, int w, int h, Colour c);
    // Pixel art: one string a row; the characters of `key` map to colours by position in
    // the palette order (see artKey), any other character leaves the pixel as it is.
    void art(int x, int y, const std::vector<std::string>& rows);
    // The same shape in one colour: every character that is not ' ' or '.' is painted.
    void stamp(int x, int y, const std::vector<std::string>& rows, Colour c);
    // A filled circle of centre (cx, cy) and radius r, in half-pixel units so that even
    // diameters centre between pixels.
    void disc(int cx2, int cy2, int r2, Colour c);
    // Copies a region of another canvas.
    void paste(const Canvas& from, int fx, int fy, int w, int h, int x, int y);

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// Characters of pixel art: K black, r dark red, d dark green, o olive, b dark blue,
// p purple, t teal, l light grey, g dark grey, R red, G green, Y yellow, B blue,
// M magenta, C cyan, W white.
extern const char artKey[17];

std::vector<uint8_t> encodeBmp(const Canvas& c);
// A one-image icon file; the picture must be 32 x 32. Every pixel is opaque.
std::vector<uint8_t> encodeIco(const Canvas& c);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace skingen
