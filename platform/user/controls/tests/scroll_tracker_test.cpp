#include "platform/user/controls/scroll_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win16/controls.h"

namespace korva::user::controls {
namespace {

// Plays both the bar and the program behind it: line and page codes move the position
// the way the player's position slider does, and the timer is a flag plus its period.
struct FakeBar : ScrollSink {
    ScrollGeometry g = scrollGeometry(105);
    ScrollRange r{0, 100, 50};
    std::vector<std::string> log;
    int timerMs = 0;
    bool appMovesThumb = true;

    ScrollGeometry geometry() override { return g; }
    ScrollRange range() override { return r; }
    void scroll(int code, int pos) override {
        static const char* names[] = {"LINELEFT", "LINERIGHT", "PAGELEFT", "PAGERIGHT", "THUMBPOSITION",
                                      "THUMBTRACK", "TOP", "BOTTOM", "ENDSCROLL"};
        std::string entry = names[code];
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) entry += " " + std::to_string(pos);
        log.push_back(entry);
        if (!appMovesThumb) return;
        int step[] = {-1, 1, -8, 8};
        if (code <= SB_PAGERIGHT) setPosition(r, r.pos + step[code]);
        if (code == SB_THUMBPOSITION) setPosition(r, pos);
    }
    void startTimer(int ms) override { timerMs = ms; }
    void stopTimer() override { timerMs = 0; }
    void redraw() override {}
};

TEST(ScrollTracker, ArrowClickGivesLineThenEndAtRelease) {
    FakeBar bar;
    ScrollTracker t;
    ASSERT_TRUE(t.press(bar, 100));
    EXPECT_EQ(t.shownPushed(), ScrollPart::lineMore);
    EXPECT_EQ(bar.timerMs, SCROLL_FIRST_DELAY);
    t.release(bar);
    EXPECT_EQ(bar.log, (std::vector<std::string>{"LINERIGHT", "ENDSCROLL"}));
    EXPECT_EQ(bar.timerMs, 0);
    EXPECT_EQ(bar.r.pos, 51);
}

TEST(ScrollTracker, HeldArrowRepeatsOnlyWhileThePointerStaysOnIt) {
    FakeBar bar;
    ScrollTracker t;
    t.press(bar, 100);
    t.timer(bar);
    EXPECT_EQ(bar.timerMs, SCROLL_REPEAT_DELAY);
    t.timer(bar);
    t.move(bar, 120);  // off the bar: the arrow pops out and stops repeating
    EXPECT_EQ(t.shownPushed(), ScrollPart::none);
    t.timer(bar);
    t.move(bar, 95);  // back on it
    t.timer(bar);
    t.release(bar);
    EXPECT_EQ(bar.log, (std::vector<std::string>{"LINERIGHT", "LINERIGHT", "LINERIGHT", "LINERIGHT", "ENDSCROLL"}));
    EXPECT_EQ(bar.r.pos, 54);
}

TEST(ScrollTracker, PageAreaRepeatsUntilTheThumbReachesThePointer) {
    FakeBar bar;
    bar.r = ScrollRange{0, 54, 0};  // one position a pixel: thumb starts at 17 + pos
    ScrollTracker t;
    ASSERT_TRUE(t.press(bar, 60));  // page right, 43 pixels right of the thumb's start
    for (int i = 0; i < 10; ++i) t.timer(bar);
    t.release(bar);
    // 0 -> 8 -> 16 -> 24 -> 32: at 32 the thumb (49..65) covers pixel 60 and paging stops.
    std::vector<std::string> expected(4, "PAGERIGHT");
    expected.push_back("ENDSCROLL");
    EXPECT_EQ(bar.log, expected);
    EXPECT_EQ(bar.r.pos, 32);
}

TEST(ScrollTracker, DraggingTheThumbTracksThenReportsTheReleasePositionOnce) {
    FakeBar bar;
    bar.r = ScrollRange{0, 54, 10};  // thumb at 27..43
    bar.appMovesThumb = false;
    ScrollTracker t;
    ASSERT_TRUE(t.press(bar, 30));
    EXPECT_TRUE(t.dragging());
    t.move(bar, 30);  // no movement, no message
    t.move(bar, 35);
    t.move(bar, 36);
    t.move(bar, 500);  // far right: clamps at the end
    t.move(bar, 501);
    t.release(bar);
    EXPECT_EQ(bar.log, (std::vector<std::string>{"THUMBTRACK 15", "THUMBTRACK 16", "THUMBTRACK 54",
                                                 "THUMBPOSITION 54", "ENDSCROLL"}));
    EXPECT_FALSE(t.active());
    EXPECT_EQ(bar.timerMs, 0);
}

TEST(ScrollTracker, PressWithoutAPartIsRefused) {
    FakeBar bar;
    bar.r = ScrollRange{0, 0, 0};  // no thumb: the shaft does nothing
    ScrollTracker t;
    EXPECT_FALSE(t.press(bar, 50));
    EXPECT_FALSE(t.active());
    t.release(bar);
    EXPECT_TRUE(bar.log.empty());
}

}  // namespace
}  // namespace korva::user::controls
