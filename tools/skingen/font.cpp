/*
 * Holds the letter shapes as rows of text and paints strings with them through Canvas::stamp().
 * textWidth() and drawText() walk a string with the same advances, so a caller can measure a
 * label, centre it and trust the drawing to fit. A change to the spacing must be made in both.
 */
#include "tools/skingen/font.h"

#include <map>

namespace skingen {

namespace {

using Glyph = std::vector<std::string>;

// Rows of a glyph must be equally long, because the advance is taken from the first row. The space
// is narrower than the letters.
const std::map<char, Glyph>& smallGlyphs() {
    static const std::map<char, Glyph> glyphs = {
        {'C', {"###", "#..", "#..", "#..", "###"}},
        {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
        {'L', {"#..", "#..", "#..", "#..", "###"}},
        {'O', {"###", "#.#", "#.#", "#.#", "###"}},
        {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
        {'-', {"...", "...", "###", "...", "..."}},
        {' ', {"..", "..", "..", "..", ".."}},
    };
    return glyphs;
}

const std::map<char, Glyph>& largeGlyphs() {
    static const std::map<char, Glyph> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
        {' ', {"...", "...", "...", "...", "...", "...", "..."}},
    };
    return glyphs;
}

const std::map<char, Glyph>& glyphsOf(Font font) { return font == Font::Small ? smallGlyphs() : largeGlyphs(); }

}  // namespace

// The gap after the last letter is taken off again: "L-R LOCK" in the small font has 23 pixels of
// glyphs and 8 gaps, less one, which is 30.
int textWidth(Font font, const std::string& text) {
    int w = 0;
    for (char ch : text) {
        auto it = glyphsOf(font).find(ch);
        w += (it == glyphsOf(font).end() ? 3 : int(it->second[0].size())) + 1;
    }
    return w > 0 ? w - 1 : 0;
}

void drawText(Canvas& c, int x, int y, Font font, const std::string& text, Colour colour) {
    for (char ch : text) {
        auto it = glyphsOf(font).find(ch);
        // Skips three blank columns and a gap, the same 4 that textWidth() counts for an unknown
        // character.
        if (it == glyphsOf(font).end()) {
            x += 4;
            continue;
        }
        c.stamp(x, y, it->second, colour);
        x += int(it->second[0].size()) + 1;
    }
}

}  // namespace skingen
