// Fonts: LOGFONT requests resolved to font files and rendered monochrome with FreeType.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win16/gdi.h"

namespace korva::gdi {

struct Glyph {
    int advance = 0;
    int left = 0;  // bitmap offset from the pen position
    int top = 0;   // bitmap offset from the top of the character cell
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> bits;  // width * rows, 1 = ink
};

struct BaseUnits {
    int cx = 8;
    int cy = 16;
};

// One font at one size, with every cp1252 glyph rendered. Immutable once made.
struct FontInstance {
    std::string family;  // the family actually used (empty: no font file found)
    int ascent = 13;
    int descent = 3;
    int internalLeading = 3;
    int aveCharWidth = 8;
    int maxCharWidth = 8;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BaseUnits baseUnits;
    std::array<Glyph, 256> glyphs;

    int height() const { return ascent + descent; }
};

// The instance for a request; instances are shared between equal requests.
std::shared_ptr<const FontInstance> fontFor(const LOGFONT& lf);
// The instance behind a font handle; the system font for 0 or a handle of no font.
std::shared_ptr<const FontInstance> fontOf(HFONT font);

// Dialog base units of a font: the average width of a-z and A-Z (rounded) and the
// character cell height. "MS Sans Serif" 8 pt is pinned to 6 x 13 and the system font
// to 8 x 16, the metrics they have on a 96-dpi VGA screen, whichever file draws them.
BaseUnits fontBaseUnits(HFONT font);

// Width of `count` characters.
int textWidth(const FontInstance& f, const char* text, int count);

}  // namespace korva::gdi
