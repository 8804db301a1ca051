/*
 * Converts between scroll positions and pixels along a bar. scrollGeometry() divides the length
 * into arrows, track and thumb; the other functions take that result together with a range.
 * thumbStart() and positionAt() are inverse to each other up to rounding, and hitTest() builds on
 * thumbStart(), so clicks match the thumb as drawn.
 */
#include "platform/user/controls/scroll_geometry.h"

#include <algorithm>

namespace korva::user::controls {

namespace {

// Rounded a * b / c for c > 0, on 64 bits so that a 32767-wide range cannot overflow.
int scaled(int a, int b, int c) {
    // Half the divisor is added away from zero, so the division rounds to nearest for either sign.
    long long n = static_cast<long long>(a) * b;
    return static_cast<int>((n >= 0 ? n + c / 2 : n - c / 2) / c);
}

}  // namespace

void setRange(ScrollRange& r, int min, int max) {
    r.min = min;
    // The maximum is raised first because std::clamp needs ordered bounds.
    r.max = std::max(min, max);
    r.pos = std::clamp(r.pos, r.min, r.max);
}

int setPosition(ScrollRange& r, int pos) {
    int old = r.pos;
    r.pos = std::clamp(pos, r.min, r.max);
    return old;
}

ScrollGeometry scrollGeometry(int length) {
    ScrollGeometry g;
    g.length = std::max(0, length);
    g.arrow = std::min(kScrollArrowLength, g.length / 2);
    int track = g.length - 2 * g.arrow;
    // The thumb needs a track longer than itself, or it could not move. Length 100 gives arrows of
    // 17, a track of 66 and a thumb of 17; length 30 gives arrows of 15 and no thumb.
    g.thumb = track > g.arrow ? g.arrow : 0;
    return g;
}

int thumbStart(const ScrollGeometry& g, const ScrollRange& r, int pos) {
    if (g.thumb == 0 || r.max <= r.min) return -1;
    int travel = g.trackEnd() - g.trackStart() - g.thumb;
    pos = std::clamp(pos, r.min, r.max);
    return g.trackStart() + scaled(pos - r.min, travel, r.max - r.min);
}

// For length 100 and range 0 to 100 the thumb travels 49 pixels, so start 42 is offset 25 and
// position 51. Without a thumb the current position is returned.
int positionAt(const ScrollGeometry& g, const ScrollRange& r, int start) {
    int travel = g.trackEnd() - g.trackStart() - g.thumb;
    if (g.thumb == 0 || r.max <= r.min || travel <= 0) return r.pos;
    int offset = std::clamp(start - g.trackStart(), 0, travel);
    return r.min + scaled(offset, r.max - r.min, travel);
}

ScrollPart hitTest(const ScrollGeometry& g, const ScrollRange& r, int pos, int at) {
    if (at < 0 || at >= g.length) return ScrollPart::none;
    if (at < g.trackStart()) return ScrollPart::lineLess;
    if (at >= g.trackEnd()) return ScrollPart::lineMore;
    int t = thumbStart(g, r, pos);
    // Without a thumb the track pages nowhere: Windows shows an empty shaft then.
    if (t < 0) return ScrollPart::none;
    if (at < t) return ScrollPart::pageLess;
    if (at < t + g.thumb) return ScrollPart::thumb;
    return ScrollPart::pageMore;
}

}  // namespace korva::user::controls
