// TextOut, DrawText and text measurement.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/raster.h"

namespace korva::gdi {

namespace {

// One laid-out line: its characters and which of them carry a prefix underline.
struct Line {
    std::string text;
    // Runs parallel to `text` when applyPrefix builds the line; TextOut leaves it empty, so
    // readers must check its size.
    std::vector<bool> underline;
};

// The lower bound of 1 matters because the result is used as a divisor.
int tabWidth(const FontInstance& f) { return 8 * std::max(1, f.aveCharWidth); }

// Width of a line; tabs advance to the next tab stop when `tabs` is set.
int lineWidth(const FontInstance& f, const std::string& s, bool tabs) {
    int w = 0;
    for (char c : s) {
        // With stops 48 apart, a tab at 10 goes to 48 and one at exactly 48 goes on to 96, so a
        // tab always advances.
        if (tabs && c == '\t')
            w = (w / tabWidth(f) + 1) * tabWidth(f);
        else
            w += f.glyphs[static_cast<uint8_t>(c)].advance;
    }
    return w;
}

// Draws one run of text with its cell's top-left at device (x, y).
void drawRun(const DcState& s, Target& t, int x, int y, const Line& line, bool tabs) {
    const FontInstance& f = *s.font;
    uint32_t fore = t.native(rgbFromColorref(s.textColor));
    int width = lineWidth(f, line.text, tabs);
    // The background goes first, over the full cell, because it would cover glyphs already drawn.
    if (s.bkMode == OPAQUE) {
        uint32_t back = t.native(rgbFromColorref(s.bkColor));
        forEachPixel(t, clampedRect(x, y, x + width, y + f.height()), [back](uint32_t& px, int, int) { px = back; });
    }
    int pen = x;
    auto hline = [&](int from, int to, int row) {
        forEachPixel(t, clampedRect(from, row, to, row + 1), [fore](uint32_t& px, int, int) { px = fore; });
    };
    for (size_t i = 0; i < line.text.size(); ++i) {
        // char may be signed; without the cast, characters from 0x80 up would index before the
        // glyph table.
        uint8_t c = static_cast<uint8_t>(line.text[i]);
        if (tabs && c == '\t') {
            // Stops are counted from the start of the run, not from the device's left edge. This
            // has to match lineWidth, or the background and underline would end at a different
            // place than the text.
            int offset = pen - x;
            pen = x + (offset / tabWidth(f) + 1) * tabWidth(f);
            continue;
        }
        const Glyph& g = f.glyphs[c];
        if (g.width > 0) {
            RECT box = clampedRect(pen + g.left, y + g.top, pen + g.left + g.width, y + g.top + g.rows);
            // X and Y arrive as device coordinates, so subtracting the glyph's own corner finds
            // the right bit even when only part of the box is visited.
            int gx0 = pen + g.left, gy0 = y + g.top;
            forEachPixel(t, box, [&](uint32_t& px, int X, int Y) {
                if (g.bits[size_t(Y - gy0) * size_t(g.width) + size_t(X - gx0)]) px = fore;
            });
        }
        // The underline sits at ascent + 1: row 12 of a 13-pixel cell with ascent 11.
        if (i < line.underline.size() && line.underline[i]) hline(pen, pen + g.advance, y + f.ascent + 1);
        pen += g.advance;
    }
    if (f.underline) hline(x, x + width, y + f.ascent + 1);
    // With ascent 11 this is 11 - 13 / 3 = row 7 of the cell.
    if (f.strikeOut) hline(x, x + width, y + f.ascent - (f.ascent + 2) / 3);
}

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line applyPrefix(const std::string& s, bool prefix) {
    Line line;
    bool next = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (prefix && s[i] == '&') {
            // The pair is tested before the single '&', so "&&&x" gives a plain '&' and then an
            // underlined x. A lone '&' at the end sets `next` but has no character to mark, and
            // simply disappears.
            if (i + 1 < s.size() && s[i + 1] == '&') {
                line.text.push_back('&');
                line.underline.push_back(next);
                next = false;
                ++i;
            } else {
                next = true;
            }
            continue;
        }
        line.text.push_back(s[i]);
        line.underline.push_back(next);
        next = false;
    }
    return line;
}

// Breaks a paragraph into lines no wider than `limit` at spaces; a word wider than the
// limit stands on a line of its own.
std::vector<std::string> wrap(const FontInstance& f, const std::string& para, int limit, bool tabs,
                              bool prefix) {
    std::vector<std::string> out;
    // Measured without the '&' marks, but the lines are returned with them, because DrawText
    // applies the prefixes afterwards.
    auto width = [&](const std::string& s) { return lineWidth(f, applyPrefix(s, prefix).text, tabs); };
    std::string cur;
    size_t i = 0;
    while (i < para.size()) {
        size_t start = i;
        while (i < para.size() && para[i] != ' ') ++i;
        std::string word = para.substr(start, i - start);
        size_t spaces = i;
        while (i < para.size() && para[i] == ' ') ++i;
        std::string candidate = cur.empty() ? word : cur + word;
        // A word is added to `cur` only if both fit. The spaces after the new word are not in
        // `candidate` yet, so trailing spaces never force a break. The test for an empty `cur`
        // lets a first word stand however wide it is.
        if (!cur.empty() && width(candidate) > limit) {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            out.push_back(cur);
            cur = word;
        } else {
            cur = candidate;
        }
        cur.append(i - spaces, ' ');
    }
    while (!cur.empty() && cur.back() == ' ') cur.pop_back();
    // Also reached for an empty paragraph, which gives one empty line and so keeps blank lines in
    // the height.
    out.push_back(cur);
    return out;
}

}  // namespace

}  // namespace korva::gdi

using namespace korva::gdi;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    DC* dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (!text || count <= 0) return TRUE;
    Target t;
    // Having nothing to draw on counts as success, like empty text; only a bad DC fails.
    if (!resolveTarget(*dc, t)) return TRUE;
    Line line;
    line.text.assign(text, size_t(count));
    // drawRun takes device coordinates, so the target's origin is added here. Tabs are not
    // expanded and '&' is an ordinary character.
    drawRun(dc->s, t, x + t.originX, y + t.originY, line, false);
    finish(t);
    return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    DC* dc = dcOf(hdc);
    if (!dc || !rect) return 0;
    // Must come before the next line, which would otherwise call strlen on a null pointer for a
    // count of -1.
    if (!text) count = 0;
    if (count < 0) count = int(std::strlen(text));
    const FontInstance& f = *dc->s.font;
    bool tabs = format & DT_EXPANDTABS;
    bool prefix = !(format & DT_NOPREFIX);
    std::string all(text ? text : "", size_t(count));

    std::vector<std::string> raw;
    if (format & DT_SINGLELINE) {
        // Line breaks are dropped, not turned into spaces: "a\r\nb" becomes "ab".
        std::string one;
        for (char c : all)
            if (c != '\r' && c != '\n') one.push_back(c);
        raw.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            char c = all[i];
            if (c == '\r' || c == '\n') {
                // "\r\n" is one break, while a lone '\r' or '\n' is a break too. Text ending in a
                // break gets a further empty line from the push after the loop.
                if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
                raw.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        raw.push_back(cur);
        if (format & DT_WORDBREAK) {
            std::vector<std::string> wrapped;
            // Under DT_CALCRECT the caller's width is still the limit here, so it must be set on
            // input; it is replaced by the widest line only later.
            int limit = rect->right - rect->left;
            for (const std::string& para : raw)
                for (std::string& l : wrap(f, para, limit, tabs, prefix)) wrapped.push_back(std::move(l));
            raw.swap(wrapped);
        }
    }
    std::vector<Line> lines;
    int widest = 0;
    for (const std::string& r : raw) {
        lines.push_back(applyPrefix(r, prefix));
        widest = std::max(widest, lineWidth(f, lines.back().text, tabs));
    }
    int lineHeight = f.height();
    int total = lineHeight * int(lines.size());
    // Empty text still produced one empty line above, which must not count as height.
    if (count == 0) total = 0;

    // Answered before a target is resolved, since measuring draws nothing. Left and top stay,
    // while right and bottom are set from the text.
    if (format & DT_CALCRECT) {
        *rect = clampedRect(rect->left, rect->top, rect->left + (count ? widest : 0), rect->top + total);
        return total;
    }
    if (count == 0) return 0;

    Target t;
    if (!resolveTarget(*dc, t)) return total;
    // Narrows the clip to the rectangle, so text that is too wide or too tall is cut at its edges.
    if (!(format & DT_NOCLIP))
        t.clip.intersect(clampedRect(rect->left + t.originX, rect->top + t.originY, rect->right + t.originX,
                                     rect->bottom + t.originY));
    int y = rect->top;
    // Vertical alignment applies to single lines only, and DT_VCENTER wins over DT_BOTTOM. A
    // 13-pixel line in a box from 100 to 140 starts at 100 + 27 / 2 = 113.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    for (const Line& line : lines) {
        // Each line is aligned by its own width. One wider than the rectangle starts left of it
        // when centred or right aligned.
        int w = lineWidth(f, line.text, tabs);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        drawRun(dc->s, t, x + t.originX, y + t.originY, line, tabs);
        y += lineHeight;
    }
    finish(t);
    return total;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    // Stays zero if the call below fails, so a bad DC gives 0. Otherwise the width is in the low
    // word and the height in the high word.
    SIZE size{0, 0};
    GetTextExtentPoint(hdc, text, count, &size);
    return DWORD(MAKELONG(size.cx, size.cy));
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
    DC* dc = dcOf(hdc);
    if (!dc || !size) return FALSE;
    const FontInstance& f = *dc->s.font;
    // Null text or a count of zero or less has no width but still reports the font's height. The
    // width is capped at 32767, as a larger one would turn negative in 16 bits.
    int w = text && count > 0 ? textWidth(f, text, count) : 0;
    *size = SIZE{int16_t(std::min(w, 32767)), int16_t(f.height())};
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DC* dc = dcOf(hdc);
    if (!dc || !tm) return FALSE;
    const FontInstance& f = *dc->s.font;
    *tm = TEXTMETRIC{};
    // The structure was cleared just before, so members not set below, such as tmExternalLeading,
    // read as zero.
    tm->tmHeight = int16_t(f.height());
    tm->tmAscent = int16_t(f.ascent);
    tm->tmDescent = int16_t(f.descent);
    tm->tmInternalLeading = int16_t(f.internalLeading);
    tm->tmAveCharWidth = int16_t(f.aveCharWidth);
    tm->tmMaxCharWidth = int16_t(f.maxCharWidth);
    tm->tmWeight = int16_t(f.weight);
    tm->tmItalic = f.italic;
    tm->tmUnderlined = f.underline;
    tm->tmStruckOut = f.strikeOut;
    // From here on the values are the same for every font, apart from nothing being read from `f`.
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = 0x20;
    tm->tmPitchAndFamily = 0x21;
    tm->tmCharSet = ANSI_CHARSET;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}
