/*
 * Pins the rounding of dialog units to pixels with fixed expected values: first the
 * multiply-and-divide helper alone, then whole rectangles under two sets of base units, and last
 * the base units worked out from a measured text extent.
 */
#include <gtest/gtest.h>

#include "platform/user/dialogs/layout.h"

using namespace korva::dlg;

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    struct Case { int a, b, c, want; };
    // 11 * 6 / 4 is 16.5 and gives 17; -3 * 6 / 4 is -4.5 and gives -5.
    for (Case k : {Case{11, 6, 4, 17}, {11, 13, 8, 18}, {28, 6, 4, 42}, {9, 13, 8, 15}, {3, 6, 4, 5},
                   {-3, 6, 4, -5}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 3, -2, -11}, {1, 1, 3, 0}})
        EXPECT_EQ(mulDivRounded(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
    EXPECT_EQ(mulDivRounded(1, 1, 0), -1);
}

TEST(DialogUnits, ButtonsOfTheMainWindowUnderMsSansSerif8) {
    BaseUnits sansSerif{6, 13};
    RECT track = unitsToPixels(60, 18, 11, 11, sansSerif);
    EXPECT_EQ(track.right - track.left, 17);
    EXPECT_EQ(track.bottom - track.top, 18);
    EXPECT_EQ(track.left, 90);
    EXPECT_EQ(track.top, 29);  // 18 * 13 / 8 = 29.25
    RECT play = unitsToPixels(188, 12, 28, 9, sansSerif);
    EXPECT_EQ(play.right - play.left, 42);
    // The height is rounded by itself: 9 * 13 / 8 = 14.625 gives 15, while subtracting rounded
    // edges (34 - 20) would give 14.
    EXPECT_EQ(play.bottom - play.top, 15);
    RECT face = unitsToPixels(0, 0, 311, 92, sansSerif);
    EXPECT_EQ(face.right, 467);
    EXPECT_EQ(face.bottom, 150);
}

TEST(DialogUnits, SystemFontBaseUnits) {
    RECT r = unitsToPixels(96, 56, 340, 250, BaseUnits{8, 16});
    EXPECT_EQ(r.left, 192);
    EXPECT_EQ(r.top, 112);
    EXPECT_EQ(r.right - r.left, 680);
    EXPECT_EQ(r.bottom - r.top, 500);
}

TEST(DialogUnits, BaseUnitsFromTheAlphabetExtent) {
    // An average of 6.0 (312 pixels for 52 letters) and of 5.5 rounds to 6; 5.4 to 5.
    EXPECT_EQ(baseUnitsFromExtent(312, 13).x, 6);
    EXPECT_EQ(baseUnitsFromExtent(286, 13).x, 6);
    EXPECT_EQ(baseUnitsFromExtent(281, 13).x, 5);
    EXPECT_EQ(baseUnitsFromExtent(312, 13).y, 13);
    EXPECT_EQ(pointsToFontHeight(8), 11);
}
