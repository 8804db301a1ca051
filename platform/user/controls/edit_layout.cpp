/*
 * Splits a text into visual lines and converts between text offsets and x positions within them.
 * layoutLines cuts at CR LF pairs and, when a wrap width is set, cuts each piece again into soft
 * lines. The other functions take those lines back and must get the same text and parameters,
 * since they measure characters again rather than store positions.
 */
#include "platform/user/controls/edit_layout.h"

#include <algorithm>

namespace korva::user::controls {

namespace {

// A tab's width depends on where it starts, so `x` must be measured from the start of the visual
// line.
int advance(const EditLayoutParams& p, char c, int x) {
    if (c == '\t' && p.multiline) return nextTabStop(p, x) - x;
    return p.metrics->widths[static_cast<unsigned char>(c)];
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the hard line [start, end) into soft lines no wider than p.wrapWidth, breaking
// after the last blank that fits, or inside a word that is wider than the line alone.
void wrapHardLine(std::string_view t, int start, int end, const EditLayoutParams& p,
                  std::vector<VisualLine>& out) {
    int lineStart = start;
    while (true) {
        int x = 0;
        int lastBreak = -1;
        int breakAt = -1;
        for (int i = lineStart; i < end; ++i) {
            int w = advance(p, t[i], x);
            // Blanks may hang past the edge; anything else that would cross it breaks.
            if (!isBlank(t[i]) && x + w > p.wrapWidth && i > lineStart) {
                // With wrapWidth 50 and widths of 10, "abc defg" crosses the edge at 'e' and
                // breaks after the blank, giving [0, 4) and [4, 8).
                breakAt = lastBreak > lineStart ? lastBreak : i;
                break;
            }
            x += w;
            if (isBlank(t[i])) lastBreak = i + 1;
        }
        if (breakAt < 0) {
            out.push_back({lineStart, end});
            return;
        }
        out.push_back({lineStart, breakAt});
        lineStart = breakAt;
    }
}

}  // namespace

int nextTabStop(const EditLayoutParams& p, int x) {
    for (int stop : p.tabStops)
        if (stop > x) return stop;
    int base = p.tabStops.empty() ? 0 : p.tabStops.back();
    int step = std::max(1, p.tabInterval);
    // Past the last explicit stop, stops repeat from there: with a last stop of 50, an interval of
    // 32 and x = 90, the next is 114.
    return base + ((x - base) / step + 1) * step;
}

std::vector<VisualLine> layoutLines(std::string_view t, const EditLayoutParams& p) {
    std::vector<VisualLine> lines;
    int n = static_cast<int>(t.size());
    if (!p.multiline) {
        lines.push_back({0, n});
        return lines;
    }
    int start = 0;
    while (true) {
        size_t br = t.find("\r\n", start);
        int end = br == std::string_view::npos ? n : static_cast<int>(br);
        if (p.wrapWidth > 0)
            wrapHardLine(t, start, end, p, lines);
        else
            lines.push_back({start, end});
        if (br == std::string_view::npos) break;
        // A text ending in CR LF thus gets a last, empty line.
        start = end + 2;
    }
    return lines;
}

int lineOfPos(const std::vector<VisualLine>& lines, int pos) {
    int found = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        // Relies on ascending starts. An offset where two soft lines meet belongs to the later
        // one.
        if (lines[i].start <= pos)
            found = i;
        else
            break;
    }
    return found;
}

int xOfPos(std::string_view t, const VisualLine& line, int pos, const EditLayoutParams& p) {
    int x = 0;
    int stop = std::min(pos, line.end);
    for (int i = line.start; i < stop; ++i) x += advance(p, t[i], x);
    return x;
}

int posAtX(std::string_view t, const VisualLine& line, int x, const EditLayoutParams& p) {
    int cur = 0;
    for (int i = line.start; i < line.end; ++i) {
        int w = advance(p, t[i], cur);
        // The nearer edge wins: for a width of 7, x from 0 to 3 gives the position before the
        // character, 4 and up the one after.
        if (x < cur + (w + 1) / 2) return i;
        cur += w;
    }
    return line.end;
}

int lineWidth(std::string_view t, const VisualLine& line, const EditLayoutParams& p) {
    return xOfPos(t, line, line.end, p);
}

}  // namespace korva::user::controls
