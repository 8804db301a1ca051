/*
 * Checks the conversions between UTF-8 and Windows-1252 and the cutting of UTF-8 at a byte limit.
 * Expected strings are spelled as bytes, so the results don't depend on the encoding of this
 * source file.
 */
#include "platform/kernel/code_page.h"

#include <gtest/gtest.h>

namespace korva::codepage {
namespace {

TEST(CodePage, Utf8To1252) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    } cases[] = {
        {"Plain", "Plain"},
        {"Jos\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94", "Jos\xE9 \x80 \x93q\x94 \x97"},
        {"Dvo\xC5\x99\xC3\xA1k \xC5\x81\xC3\xB3" "d\xC5\xBA", "Dvor\xE1k L\xF3" "dz"},  // ř Ł ź: plain letters
        {"\xC5\xA0\xC5\xBD\xC5\x92", "\x8A\x8E\x8C"},                                  // in 1252 itself
        {"Jose\xCC\x81 n\xCC\x83", "Jos\xE9 \xF1"},                                     // combining accents join
        {"x\xCC\x81", "x"},                                                             // or are dropped
        {"\xCE\xA9\xD0\x96\xE6\x97\xA5 \xF0\x9F\x8E\xB5", "??? ?"},                     // no plain form
        {"a\xE2\x80\x90" "b \xEF\xBC\xA1", "a-b A"},                                    // hyphen, full width
        {"M\xD8L", "M\xD8L"},                                                           // not UTF-8: kept as 1252
    };
    for (const Case& c : cases) EXPECT_EQ(cp1252FromUtf8(c.utf8), c.cp1252) << c.utf8;
}

// Text that is valid UTF-8 passes unchanged; otherwise its bytes are read as 1252, so \xD8 becomes
// U+00D8, the bytes C3 98.
TEST(CodePage, UnknownTextBecomesValidUtf8) {
    EXPECT_EQ(textAsUtf8("M\xD8L"), "M\xC3\x98L");
    EXPECT_EQ(textAsUtf8("Jos\xE9"), "Jos\xC3\xA9");
    EXPECT_EQ(textAsUtf8("Jos\xC3\xA9"), "Jos\xC3\xA9");   // already UTF-8
    EXPECT_EQ(textAsUtf8("\x93q\x94"), "\xE2\x80\x9Cq\xE2\x80\x9D");
    EXPECT_EQ(textAsUtf8("\xC0\xAF"), "\xC3\x80\xC2\xAF");  // an overlong form is two bytes of 1252
    EXPECT_EQ(textAsUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");  // a surrogate likewise
    // 1252 assigns no character to 0x81, so the replacement character U+FFFD stands in.
    EXPECT_EQ(textAsUtf8("\x81"), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromCp1252("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
}

// The limit counts bytes, and a character that would cross it is dropped whole.
TEST(CodePage, CutEndsBetweenCharacters) {
    EXPECT_EQ(cutUtf8("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(cutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
    // The euro sign fills bytes 2 to 4, so a limit of 3 leaves just "a". The literal is split
    // because "\xACb" would read as one longer hex escape.
    EXPECT_EQ(cutUtf8("a\xE2\x82\xAC" "b", 3), "a");
    EXPECT_EQ(cutUtf8("a\xF0\x9F\x8E\xB5", 4), "a");
    EXPECT_EQ(cutUtf8("abc", 2), "ab");
}

}  // namespace
}  // namespace korva::codepage
