#include "tools/skingen/pictures.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/skingen/font.h"

namespace skingen {

namespace {

using Art = std::vector<std::string>;

int artWidth(const Art& a) { return a.empty() ? 0 : int(a[0].size()); }
int artHeight(const Art& a) { return int(a.size()); }

// Mirror image of a piece of art, for symbols that come in left and right forms.
Art mirrored(const Art& a) {
    Art out = a;
    for (std::string& row : out) row = std::string(row.rbegin(), row.rend());
    return out;
}

// ---------------------------------------------------------------------------------------
// Seven-segment figures. Bits: 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left,
// 5 upper left, 6 middle.

constexpr unsigned segmentsOf[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// One pixel of a segment of the large (clock) figure: three pixels thick with pointed ends,
// the figure's outline running through x 3 and 12, y 3, 12 and 21.
bool inLargeSegment(int seg, int x, int y) {
    constexpr int left = 3, right = 12, top = 3, middle = 12, bottom = 21;
    auto horizontal = [&](int row) {
        int d = y - row;
        if (d < -1 || d > 1) return false;
        int inset = d == 0 ? 1 : 2;
        return x >= left + inset && x <= right - inset;
    };
    auto vertical = [&](int col, int from, int to) {
        int d = x - col;
        if (d < -1 || d > 1) return false;
        int inset = d == 0 ? 1 : 2;
        return y >= from + inset && y <= to - inset;
    };
    switch (seg) {
        case 0: return horizontal(top);
        case 1: return vertical(right, top, middle);
        case 2: return vertical(right, middle, bottom);
        case 3: return horizontal(bottom);
        case 4: return vertical(left, middle, bottom);
        case 5: return vertical(left, top, middle);
        default: return horizontal(middle);
    }
}

// Unlit segments show as a faint grid of dark grey dots, one pixel in four, so that the
// lit figure stands out from the ghost of the others.
bool ghostDot(int x, int y) { return x % 2 == 1 && y % 2 == 0; }

// Lit segments bright green, unlit ones as a dotted dark grey ghost.
void drawLargeFigure(Canvas& c, int x0, unsigned lit) {
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            for (int seg = 0; seg < 7; ++seg) {
                if (!inLargeSegment(seg, x, y)) continue;
                if (lit & (1u << seg))
                    c.set(x0 + x, y, Green);
                else if (ghostDot(x, y))
                    c.set(x0 + x, y, DarkGrey);
            }
}

void drawColon(Canvas& c, int x0, bool lit) {
    for (int top : {6, 16})
        for (int y = top; y < top + 3; ++y)
            for (int x = 2; x < 5; ++x) {
                if (lit)
                    c.set(x0 + x, y, Green);
                else if (ghostDot(x, y))
                    c.set(x0 + x, y, DarkGrey);
            }
}

// The small figure of a track number: 5 x 11, one pixel thick, corners left open.
void drawSmallFigure(Canvas& c, int x0, int y0, int digit, Colour colour) {
    unsigned s = segmentsOf[digit];
    if (s & 0x01) c.hline(x0 + 1, y0, 3, colour);
    if (s & 0x02) c.vline(x0 + 4, y0 + 1, 4, colour);
    if (s & 0x04) c.vline(x0 + 4, y0 + 6, 4, colour);
    if (s & 0x08) c.hline(x0 + 1, y0 + 10, 3, colour);
    if (s & 0x10) c.vline(x0, y0 + 6, 4, colour);
    if (s & 0x20) c.vline(x0, y0 + 1, 4, colour);
    if (s & 0x40) c.hline(x0 + 1, y0 + 5, 3, colour);
}

// ---------------------------------------------------------------------------------------
// Keys. The key cells are 60 x 21; the button that shows one is 42 x 15 pixels at the
// template's font and sees the middle of the cell, so the key is drawn to that window.

constexpr int keyX = 9, keyY = 3, keyW = 42, keyH = 15;

// A raised key: black outline, white light along the top and left, a two-pixel grey
// shadow along the bottom and right. Pressed: a dark grey face pushed in, the shadow at
// the top left and the light at the bottom right.
void drawKey(Canvas& c, int x, int y, int w, int h, bool pressed) {
    if (!pressed) {
        c.fill(x, y, w, h, LightGrey);
        c.hline(x + 1, y + 1, w - 3, White);
        c.vline(x + 1, y + 1, h - 3, White);
        c.hline(x + 1, y + h - 2, w - 2, DarkGrey);
        c.vline(x + w - 2, y + 1, h - 2, DarkGrey);
        c.hline(x + 2, y + h - 3, w - 4, DarkGrey);
        c.vline(x + w - 3, y + 2, h - 4, DarkGrey);
    } else {
        c.fill(x, y, w, h, DarkGrey);
        c.hline(x + 1, y + 1, w - 2, Black);
        c.vline(x + 1, y + 1, h - 2, Black);
        c.hline(x + 2, y + h - 2, w - 3, LightGrey);
        c.vline(x + w - 2, y + 2, h - 3, LightGrey);
    }
    c.frame(x, y, w, h, Black);
}

// A key cell: the key with `symbol` (pixel art) in its middle, one pixel further right and
// down when pressed.
void drawKeyCell(Canvas& c, int col, int row, const Art& symbol) {
    bool pressed = col == 1;
    int x0 = 60 * col, y0 = 21 * row;
    c.fill(x0, y0, 60, 21, LightGrey);
    drawKey(c, x0 + keyX, y0 + keyY, keyW, keyH, pressed);
    // The face runs from the light line to the shadow; its middle is at x 29, y 10.
    int sx = x0 + 29 - artWidth(symbol) / 2 + (pressed ? 1 : 0);
    int sy = y0 + 10 - artHeight(symbol) / 2 + (pressed ? 1 : 0);
    c.art(sx, sy, symbol);
}

const Art playSymbol = {
    "K...",
    "KK..",
    "KKK.",
    "KKKK",
    "KKK.",
    "KK..",
    "K...",
};
const Art stopSymbol = {
    "KKKKKK", "KKKKKK", "KKKKKK", "KKKKKK", "KKKKKK", "KKKKKK",
};
const Art pauseSymbol = {
    "KK...KK", "KK...KK", "KK...KK", "KK...KK", "KK...KK", "KK...KK", "KK...KK",
};
const Art ejectSymbol = {
    "...K...",
    "..KKK..",
    ".KKKKK.",
    "KKKKKKK",
    ".......",
    "KKKKKKK",
    "KKKKKKK",
};
const Art previousSymbol = {
    "KK....K",
    "KK...KK",
    "KK..KKK",
    "KK.KKKK",
    "KK..KKK",
    "KK...KK",
    "KK....K",
};
const Art rewindSymbol = {
    "...K...K",
    "..KK..KK",
    ".KKK.KKK",
    "KKKKKKKK",
    ".KKK.KKK",
    "..KK..KK",
    "...K...K",
};

const Art resetSymbol = {
    "....B....",
    "...BBB...",
    "..BBBBB..",
    ".BBBBBBB.",
    "BBBBBBBBB",
    "bbbbbbbbb",
};
const Art menuSymbol = {
    "KKKKKKKKKKK",
    "KgggggggggK",
    "KgggggggggK",
    "KKKKKKKKKKK",
};
const Art minimizeSymbol = {
    "KKKKKKKKK",
    ".KKKKKKK.",
    "..KKKKK..",
    "...KKK...",
    "....K....",
};
const Art closeSymbol = {
    "KKKKKKKKKKK",
    "KYYYYYYYYYK",
    "KYYYYYYYYYK",
    "KKKKKKKKKKK",
};

// ---------------------------------------------------------------------------------------
// Lamps: a symbol on black in a frame with rounded corners; bright green with a dark green
// frame when on, dark grey when off.

void drawLampFrame(Canvas& c, int w, Colour colour) {
    c.hline(1, 0, w - 2, colour);
    c.hline(1, 11, w - 2, colour);
    c.vline(0, 1, 10, colour);
    c.vline(w - 1, 1, 10, colour);
}

const Art repeatArt = {
    "..........#.......",
    "..........##......",
    ".############.....",
    "#.........##.....#",
    "#.........#......#",
    "#......#.........#",
    "#.....##.........#",
    ".....############.",
    "......##..........",
    ".......#..........",
};
const Art randomArt = {
    "................#.",
    "#####......#######",
    ".....#....#.....#.",
    "......#..#........",
    ".......##.........",
    ".......##.........",
    "......#..#........",
    ".....#....#.....#.",
    "#####......#######",
    "................#.",
};
const Art scanArt = {
    "##..........#...",
    "##..........##..",
    "##.##.##.##.###.",
    "##.##.##.##.####",
    "##.##.##.##.###.",
    "##..........##..",
    "##..........#...",
};
const Art abArt = {
    "..#......#..",
    ".##......##.",
    "############",
    ".##......##.",
    "..#......#..",
};
const Art letterA = {
    ".##.",
    "#..#",
    "#..#",
    "####",
    "#..#",
    "#..#",
    "#..#",
};
const Art letterB = {
    "###.",
    "#..#",
    "#..#",
    "###.",
    "#..#",
    "#..#",
    "###.",
};

// ---------------------------------------------------------------------------------------
// Discs for the logo and the icons: every pixel within `radius` of the centre (cx, cy)
// takes the colour `shade` gives for its distance and its angle (degrees, counter-
// clockwise from the right, as on paper).

template <typename Shade>
void drawDisc(Canvas& c, double cx, double cy, double radius, Shade shade) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
            double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius) continue;
            double angle = std::atan2(dy, dx) * 180.0 / 3.14159265358979;
            if (angle < 0) angle += 360;
            Colour colour;
            if (shade(d, angle, x, y, colour)) c.set(x, y, colour);
        }
}

}  // namespace

Canvas drawTile() { return Canvas(8, 8, LightGrey); }

Canvas drawDigits() {
    Canvas c(192, 24, Black);
    for (int d = 0; d < 10; ++d) drawLargeFigure(c, 16 * d, segmentsOf[d]);
    drawLargeFigure(c, 160, 0);
    drawColon(c, 176, true);
    drawColon(c, 184, false);
    return c;
}

Canvas drawPlayback() {
    Canvas c(120, 168, LightGrey);
    const Art* symbols[8] = {&playSymbol,     &stopSymbol, &pauseSymbol,  &ejectSymbol,
                             &previousSymbol, nullptr,     &rewindSymbol, nullptr};
    const Art next = mirrored(previousSymbol), forward = mirrored(rewindSymbol);
    symbols[5] = &next;
    symbols[7] = &forward;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 2; ++col) drawKeyCell(c, col, row, *symbols[row]);
    return c;
}

Canvas drawControls() {
    Canvas c(120, 84, LightGrey);
    const Art* symbols[4] = {&resetSymbol, &menuSymbol, &minimizeSymbol, &closeSymbol};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) drawKeyCell(c, col, row, *symbols[row]);
    return c;
}

Canvas drawTracks() {
    Canvas c(72, 386, Black);
    const Colour figure[3] = {LightGrey, Green, Green};
    for (int n = 1; n <= 20; ++n)
        for (int s = 0; s < 3; ++s) {
            int x = 18 * s + 2, y = 18 * (n - 1) + 2;
            // The visible face of a cell is columns 1-13 (column 0 lies under the button's
            // inner line), rows 0-13.
            if (n < 10) {
                // A lone 1 is only its right-hand strokes: move it over to the middle.
                drawSmallFigure(c, n == 1 ? x + 3 : x + 5, y + 2, n, figure[s]);
            } else {
                drawSmallFigure(c, x + 2, y + 2, n / 10, figure[s]);
                drawSmallFigure(c, x + 8, y + 2, n % 10, figure[s]);
            }
        }
    // The blank cell at (2, 362) stays black. The frame of a button with no track is cut
    // from a dotted line along row 379 and one down column 0 from row 360.
    // Both start on a grey dot, so that a button's frame has grey dots in three corners
    // (the left edge, copied last, puts the column's row 377 into the bottom-left one);
    // they cross on the grey dot at (0, 379).
    for (int y = 360; y < 386; y += 2) c.set(0, y, DarkGrey);
    for (int x = 0; x < 72; x += 2) c.set(x, 379, DarkGrey);
    return c;
}

Canvas drawLamp(Lamp lamp, bool on) {
    const Colour symbol = on ? Green : DarkGrey;
    const Colour frame = on ? DarkGreen : DarkGrey;
    // Frame widths fit the buttons at the template's font: the 33-pixel mode lamps leave a
    // gap before the Program lamp beside them; A, AB and B line up under Program.
    switch (lamp) {
        case Lamp::Repeat:
        case Lamp::Random:
        case Lamp::Scan: {
            Canvas c(36, 12, Black);
            drawLampFrame(c, 30, frame);
            const Art& art = lamp == Lamp::Repeat ? repeatArt : lamp == Lamp::Random ? randomArt : scanArt;
            c.stamp(15 - artWidth(art) / 2, 6 - (artHeight(art) + 1) / 2, art, symbol);
            return c;
        }
        case Lamp::Program: {
            Canvas c(36, 12, Black);
            drawLampFrame(c, 36, frame);
            int w = textWidth(Font::Large, "PROG");
            drawText(c, (36 - w) / 2, 2, Font::Large, "PROG", symbol);
            return c;
        }
        case Lamp::AB: {
            Canvas c(14, 12, Black);
            drawLampFrame(c, 14, frame);
            c.stamp(1, 3, abArt, symbol);
            return c;
        }
        case Lamp::A:
        case Lamp::B:
        default: {
            Canvas c(10, 12, Black);
            drawLampFrame(c, 8, frame);
            c.stamp(2, 2, lamp == Lamp::A ? letterA : letterB, symbol);
            return c;
        }
    }
}

Canvas drawLock(bool on) {
    Canvas c(60, 14, LightGrey);
    drawKey(c, 0, 0, 60, 14, false);
    const std::string label = "L-R LOCK";
    int textW = textWidth(Font::Small, label);
    int groupW = 5 + 4 + textW;
    int x = 29 - groupW / 2;
    // The lamp: a round light, red with a highlight when on, a dull grey when off.
    const Art lampOn = {
        ".rrr.",
        "rWRRr",
        "rRRRr",
        "rRRRr",
        ".rrr.",
    };
    const Art lampOff = {
        ".KKK.",
        "KggGK",
        "KgggK",
        "KgggK",
        ".KKK.",
    };
    Art off = lampOff;
    off[1][3] = 'g';
    c.art(x, 4, on ? lampOn : off);
    drawText(c, x + 9, 4, Font::Small, label, Black);
    return c;
}

Canvas drawLogo() {
    Canvas c(80, 50, Black);
    // The button of 50 x 33 pixels shows x 15-64, y 8-40 inside its black outline: a disc
    // with two glints over the name.
    drawDisc(c, 40, 20.5, 10.6, [](double d, double angle, int x, int y, Colour& out) {
        bool glint = (angle > 105 && angle < 150) || (angle > 285 && angle < 330);
        if (d > 9.6) out = Green;
        else if (d > 4.4) out = glint ? ((x + y) % 2 == 0 ? Green : DarkGreen) : DarkGreen;
        else if (d > 3.3) out = Black;
        else if (d > 1.6) out = Green;
        else out = Black;
        return true;
    });
    int w = textWidth(Font::Large, "KORVA");
    drawText(c, 40 - w / 2, 32, Font::Large, "KORVA", Green);
    return c;
}

Canvas drawIcon(bool pauseFace, bool pressed) {
    Canvas c(32, 32, LightGrey);
    // The raised key.
    c.hline(0, 0, 31, White);
    c.vline(0, 0, 31, White);
    c.hline(0, 31, 32, Black);
    c.vline(31, 0, 32, Black);
    c.hline(1, 30, 30, DarkGrey);
    c.vline(30, 1, 30, DarkGrey);

    // The disc: silver with rainbow glints, a clear ring and the hole.
    drawDisc(c, 19, 13.5, 11.6, [](double d, double angle, int, int, Colour& out) {
        if (d > 10.6) out = Black;
        else if (d > 4.5) {
            if (angle > 100 && angle < 112) out = Cyan;
            else if (angle >= 112 && angle < 124) out = Magenta;
            else if (angle > 280 && angle < 292) out = Yellow;
            else if (angle >= 292 && angle < 304) out = Cyan;
            else if (angle > 200 && angle < 260 && d > 8.5) out = LightGrey;
            else out = White;
        } else if (d > 3.6) out = DarkGrey;
        else if (d > 2.0) out = LightGrey;
        else out = DarkGrey;
        return true;
    });
    // The play / pause button in the lower left quarter.
    const int bx = 2, by = 17, bw = 13, bh = 13;
    drawKey(c, bx, by, bw, bh, pressed);
    if (pressed) c.fill(bx + 2, by + 2, bw - 3, bh - 3, LightGrey);
    int shift = pressed ? 1 : 0;
    if (pauseFace) {
        c.fill(bx + 4 + shift, by + 3 + shift, 2, 7, Black);
        c.fill(bx + 7 + shift, by + 3 + shift, 2, 7, Black);
    } else {
        c.art(bx + 5 + shift, by + 3 + shift, playSymbol);
    }
    return c;
}

}  // namespace skingen
