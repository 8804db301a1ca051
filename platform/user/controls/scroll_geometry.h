// Scroll-bar geometry along one axis: two arrow buttons, the track between them and the
// thumb on it. The same code serves horizontal bars (x) and vertical bars (y).
#pragma once

namespace korva::user::controls {

enum class ScrollPart { none, lineLess, pageLess, thumb, pageMore, lineMore };

// A bar's range and position; min <= pos <= max always holds.
struct ScrollRange {
    int min = 0;
    int max = 0;
    int pos = 0;
};

// Sets a range the way SetScrollRange does: max below min counts as min, and the position
// is pulled into the new range.
void setRange(ScrollRange& r, int min, int max);
// Sets the position clamped to the range; returns the old position.
int setPosition(ScrollRange& r, int pos);

// Arrow buttons are this long (the system's scroll-bar width) unless the bar is shorter
// than two of them; the thumb is as long as an arrow.
constexpr int kScrollArrowLength = 17;
// The width of a window's own vertical bar and the height of its horizontal bar.
constexpr int kScrollBarThickness = 17;

struct ScrollGeometry {
    int length = 0;  // pixels along the bar
    int arrow = 0;   // length of each arrow button
    int thumb = 0;   // length of the thumb; 0 when the track is too short for one

    int trackStart() const { return arrow; }
    int trackEnd() const { return length - arrow; }
};

ScrollGeometry scrollGeometry(int length);

// Where the thumb starts (pixels from the bar's start) for `pos`, or -1 when the bar has
// no thumb (no room, or an empty range).
int thumbStart(const ScrollGeometry& g, const ScrollRange& r, int pos);
// The position whose thumb lies nearest to a thumb starting at pixel `start`.
int positionAt(const ScrollGeometry& g, const ScrollRange& r, int start);
// The part under pixel `at` with the thumb drawn for `pos`.
ScrollPart hitTest(const ScrollGeometry& g, const ScrollRange& r, int pos, int at);

}  // namespace korva::user::controls
