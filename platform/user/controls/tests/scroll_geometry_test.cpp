/*
 * Checks the arithmetic of a scroll bar along its length, with no window. scrollGeometry turns a
 * length into arrow and thumb sizes, thumbStart and positionAt convert between position and pixel,
 * and hitTest names the part under a pixel. setRange and setPosition keep the position inside its
 * limits.
 */
#include "platform/user/controls/scroll_geometry.h"

#include <gtest/gtest.h>

namespace korva::user::controls {
namespace {

// The front panel's sliders are 105 pixels long.
TEST(ScrollGeometry, ThumbTravelsBetweenTheArrows) {
    ScrollGeometry g = scrollGeometry(105);
    EXPECT_EQ(g.arrow, 17);
    EXPECT_EQ(g.thumb, 17);
    ScrollRange r{0, 100, 0};
    EXPECT_EQ(thumbStart(g, r, 0), 17);
    EXPECT_EQ(thumbStart(g, r, 100), 105 - 17 - 17);
    EXPECT_EQ(thumbStart(g, r, 50), 17 + 27);  // 54 pixels of travel, half way
}

TEST(ScrollGeometry, PositionAtInvertsThumbStartOverTheWholeRange) {
    ScrollGeometry g = scrollGeometry(105);
    // The thumb has 105 - 3 * 17 = 54 pixels of travel. Up to 54 steps, each position has its own
    // pixel and the way back is exact.
    for (ScrollRange r : {ScrollRange{0, 20, 0}, ScrollRange{-5, 5, 0}, ScrollRange{0, 54, 0}}) {
        for (int pos = r.min; pos <= r.max; ++pos)
            EXPECT_EQ(positionAt(g, r, thumbStart(g, r, pos)), pos) << r.min << ".." << r.max;
    }
    // A wide range cannot be hit position by position, but it stays monotonic and ends
    // exactly at both ends.
    ScrollRange wide{0, 32767, 0};
    // Lies below the smallest position, so the first comparison passes.
    int prev = -1;
    for (int px = 0; px <= 105; ++px) {
        int pos = positionAt(g, wide, px);
        EXPECT_GE(pos, prev);
        prev = pos;
    }
    EXPECT_EQ(positionAt(g, wide, 0), 0);
    EXPECT_EQ(positionAt(g, wide, 105), 32767);
}

TEST(ScrollGeometry, HitTestFindsEachPart) {
    ScrollGeometry g = scrollGeometry(105);
    ScrollRange r{0, 100, 50};  // thumb at 44..60
    struct Case { int at; ScrollPart part; } cases[] = {
        {-1, ScrollPart::none},      {0, ScrollPart::lineLess},  {16, ScrollPart::lineLess},
        {17, ScrollPart::pageLess},  {43, ScrollPart::pageLess}, {44, ScrollPart::thumb},
        {60, ScrollPart::thumb},     {61, ScrollPart::pageMore}, {87, ScrollPart::pageMore},
        {88, ScrollPart::lineMore},  {104, ScrollPart::lineMore}, {105, ScrollPart::none},
    };
    for (const Case& c : cases) EXPECT_EQ(hitTest(g, r, r.pos, c.at), c.part) << c.at;
}

TEST(ScrollGeometry, EmptyRangeOrShortBarHasNoThumb) {
    ScrollGeometry g = scrollGeometry(105);
    ScrollRange empty{3, 3, 3};
    EXPECT_EQ(thumbStart(g, empty, 3), -1);
    EXPECT_EQ(hitTest(g, empty, 3, 50), ScrollPart::none);
    // Without a range the shaft and thumb are dead, but the arrows still register.
    EXPECT_EQ(hitTest(g, empty, 3, 5), ScrollPart::lineLess);

    ScrollGeometry small = scrollGeometry(20);
    // Two arrows of 17 do not fit into 20 pixels, so each gets half and no room is left for a
    // thumb.
    EXPECT_EQ(small.arrow, 10);
    EXPECT_EQ(small.thumb, 0);
    EXPECT_EQ(hitTest(small, ScrollRange{0, 10, 0}, 0, 15), ScrollPart::lineMore);
}

TEST(ScrollGeometry, RangeAndPositionClamp) {
    ScrollRange r;
    setRange(r, 0, 10);
    // The result is the position before the call, here 0; the new one is cut to the maximum.
    EXPECT_EQ(setPosition(r, 20), 0);
    EXPECT_EQ(r.pos, 10);
    // Shrinking the range pulls the position along, from 10 to 4.
    setRange(r, 0, 4);
    EXPECT_EQ(r.pos, 4);
    // A one-second track gives the range 0..-1: treated as 0..0.
    setRange(r, 0, -1);
    EXPECT_EQ(r.max, 0);
    EXPECT_EQ(r.pos, 0);
    EXPECT_EQ(setPosition(r, -3), 0);
    EXPECT_EQ(r.pos, 0);
}

}  // namespace
}  // namespace korva::user::controls
