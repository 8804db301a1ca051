// What a held mouse button does on a scroll bar: the part pressed at button-down and the
// part under the pointer, auto-repeat of arrows and page areas while the two match, and
// thumb dragging. Used by the scroll-bar control and by the bars of list boxes and edits.
#pragma once

#include "platform/user/controls/scroll_geometry.h"

namespace korva::user::controls {

// The tracker's view of its bar: the owner answers and carries out what it asks.
struct ScrollSink {
    virtual ~ScrollSink() = default;
    virtual ScrollGeometry geometry() = 0;
    virtual ScrollRange range() = 0;
    // Sends WM_HSCROLL / WM_VSCROLL with this code and position. May change the range.
    virtual void scroll(int code, int pos) = 0;
    virtual void startTimer(int ms) = 0;
    virtual void stopTimer() = 0;
    // The bar's look changed (pressed part, dragged thumb).
    virtual void redraw() = 0;
};

class ScrollTracker {
public:
    // Pointer positions are pixels along the bar. press() returns false when nothing
    // under the pointer answers (the caller then does not capture the mouse).
    bool press(ScrollSink& sink, int at);
    void move(ScrollSink& sink, int at);
    void release(ScrollSink& sink);
    void timer(ScrollSink& sink);

    bool active() const { return pressed_ != ScrollPart::none; }
    ScrollPart pressed() const { return pressed_; }
    // The part shown pushed in: the pressed arrow while the pointer is over it.
    ScrollPart shownPushed() const { return pressed_ == hovered_ ? pressed_ : ScrollPart::none; }
    bool dragging() const { return pressed_ == ScrollPart::thumb; }
    int dragPos() const { return dragPos_; }

private:
    ScrollPart pressed_ = ScrollPart::none;
    ScrollPart hovered_ = ScrollPart::none;
    int pointer_ = 0;
    int grab_ = 0;     // pointer offset inside the thumb at the press
    int dragPos_ = 0;  // position of the dragged thumb
    bool repeating_ = false;
};

// The scroll code of an arrow or page part (-1 for others).
int scrollCodeOf(ScrollPart part);

}  // namespace korva::user::controls
