// How an edit control's text falls into lines on the screen: hard lines at CR LF, soft
// breaks where a multi-line edit without horizontal scrolling wraps words, tab stops,
// and the conversions between character positions and pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korva::user::controls {

struct EditMetrics {
    std::array<int16_t, 256> widths{};  // advance of each character
    int height = 16;                    // line height
};

struct EditLayoutParams {
    const EditMetrics* metrics = nullptr;
    std::vector<int> tabStops;  // pixels from the line start, ascending
    int tabInterval = 64;       // stops past the listed ones (every one when none are)
    int wrapWidth = 0;          // > 0: wrap words at this width
    bool multiline = false;
};

struct VisualLine {
    int start = 0;  // first character
    int end = 0;    // end of what is drawn: before the CR LF, or at a soft break
};

std::vector<VisualLine> layoutLines(std::string_view text, const EditLayoutParams& p);
// The line showing `pos`; a position at a soft break belongs to the line after it.
int lineOfPos(const std::vector<VisualLine>& lines, int pos);
// The next tab stop right of pixel x.
int nextTabStop(const EditLayoutParams& p, int x);
// Pixel offset of `pos` from the start of line `line`.
int xOfPos(std::string_view text, const VisualLine& line, int pos, const EditLayoutParams& p);
// The character boundary of the line nearest to pixel x.
int posAtX(std::string_view text, const VisualLine& line, int x, const EditLayoutParams& p);
// Width of the whole line in pixels.
int lineWidth(std::string_view text, const VisualLine& line, const EditLayoutParams& p);

}  // namespace korva::user::controls
