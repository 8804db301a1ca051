/*
 * Turns button-down, pointer moves, timer ticks and button-up into scroll codes sent through a
 * ScrollSink. A press sends the first code, ticks repeat it while the pointer stays on the pressed
 * part, moves drag the thumb, and the release closes with SB_ENDSCROLL. Geometry and range are
 * asked of the sink afresh at each step, since scroll() may change them. For the same reason
 * active() is tested again after scroll(): its handler can end the press.
 */
#include "platform/user/controls/scroll_tracker.h"

#include "platform/win16/controls.h"

namespace korva::user::controls {

int scrollCodeOf(ScrollPart part) {
    switch (part) {
    case ScrollPart::lineLess: return SB_LINELEFT;
    case ScrollPart::lineMore: return SB_LINERIGHT;
    case ScrollPart::pageLess: return SB_PAGELEFT;
    case ScrollPart::pageMore: return SB_PAGERIGHT;
    default: return -1;
    }
}

namespace {

ScrollPart partUnder(ScrollSink& sink, int at) {
    ScrollRange r = sink.range();
    return hitTest(sink.geometry(), r, r.pos, at);
}

}  // namespace

bool ScrollTracker::press(ScrollSink& sink, int at) {
    if (active()) return true;
    ScrollGeometry g = sink.geometry();
    ScrollRange r = sink.range();
    ScrollPart part = hitTest(g, r, r.pos, at);
    if (part == ScrollPart::none) return false;
    pressed_ = hovered_ = part;
    pointer_ = at;
    repeating_ = false;
    if (part == ScrollPart::thumb) {
        // Keeps the thumb from jumping to the pointer: pressed at 45 with the thumb starting at
        // 40, grab_ is 5, so a move to 60 asks for the position of a thumb starting at 55.
        grab_ = at - thumbStart(g, r, r.pos);
        dragPos_ = r.pos;
        sink.redraw();
        return true;
    }
    sink.redraw();
    sink.scroll(scrollCodeOf(part), 0);
    // The handler may have moved the thumb under the pointer (a page click near it).
    if (active()) {
        hovered_ = partUnder(sink, pointer_);
        sink.startTimer(SCROLL_FIRST_DELAY);
        sink.redraw();
    }
    return true;
}

void ScrollTracker::move(ScrollSink& sink, int at) {
    if (!active()) return;
    pointer_ = at;
    if (dragging()) {
        ScrollGeometry g = sink.geometry();
        int pos = positionAt(g, sink.range(), at - grab_);
        if (pos != dragPos_) {
            dragPos_ = pos;
            sink.redraw();
            sink.scroll(SB_THUMBTRACK, dragPos_);
        }
        return;
    }
    ScrollPart now = partUnder(sink, at);
    if (now != hovered_) {
        bool wasPushed = shownPushed() != ScrollPart::none;
        hovered_ = now;
        if (wasPushed != (shownPushed() != ScrollPart::none)) sink.redraw();
    }
}

void ScrollTracker::timer(ScrollSink& sink) {
    if (!active() || dragging()) {
        sink.stopTimer();
        return;
    }
    if (!repeating_) {
        repeating_ = true;
        // The first tick ends the initial delay, so the timer is restarted at the repeat rate.
        sink.stopTimer();
        sink.startTimer(SCROLL_REPEAT_DELAY);
    }
    // A page area repeats only until the thumb reaches the pointer.
    hovered_ = partUnder(sink, pointer_);
    if (hovered_ == pressed_) {
        sink.scroll(scrollCodeOf(pressed_), 0);
        if (active()) hovered_ = partUnder(sink, pointer_);
    }
}

void ScrollTracker::release(ScrollSink& sink) {
    if (!active()) return;
    ScrollPart was = pressed_;
    int pos = dragPos_;
    // Cleared before any message goes out, so a release() made from inside a handler returns at
    // once and the end codes are sent once.
    pressed_ = hovered_ = ScrollPart::none;
    sink.stopTimer();
    if (was == ScrollPart::thumb) sink.scroll(SB_THUMBPOSITION, pos);
    sink.scroll(SB_ENDSCROLL, 0);
    sink.redraw();
}

}  // namespace korva::user::controls
