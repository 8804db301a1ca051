/*
 * Checks the three time formatters against literal texts at zero, around the carries between units
 * and where a field outgrows two digits.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/timetext.h"

// Division truncates toward zero, so -65 splits into -1 minute and -5 seconds, each with its own
// sign.
TEST(TimeText, MinSecTable) {
    struct Case {
        int16_t seconds;
        const char* text;
    } cases[] = {{0, "00:00"},   {59, "00:59"},    {61, "01:01"}, {3600, "60:00"},
                 {6000, "100:00"}, {-5, "00:-5"}, {-65, "-1:-5"}, {32767, "546:07"}};
    for (const Case& c : cases) {
        char buffer[16];
        EXPECT_STREQ(FormatMinSec(c.seconds, buffer), c.text) << c.seconds;
        EXPECT_EQ(FormatMinSec(c.seconds, buffer), buffer);
    }
}

TEST(TimeText, HourMinSecTable) {
    struct Case {
        int32_t seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {3661, "01:01:01"}, {36000, "10:00:00"}, {363599, "100:59:59"}};
    for (const Case& c : cases) {
        char buffer[16];
        EXPECT_STREQ(FormatHourMinSec(c.seconds, buffer), c.text) << c.seconds;
    }
}

// The bytes from the lowest up are track 3, minute 4, second 5 and frame 6. No field is
// range-checked, hence 255:255.
TEST(TimeText, TmsfMinSecTakesMinutesAndSecondsOnly) {
    char buffer[16];
    EXPECT_STREQ(FormatTmsfMinSec(3u | 4u << 8 | 5u << 16 | 6u << 24, buffer), "04:05");
    EXPECT_STREQ(FormatTmsfMinSec(0xFFFFFFFFu, buffer), "255:255");
}
