/*
 * Converts text byte by byte: utf8FromCp1252 looks up 0x80 to 0x9F in the table and takes other
 * bytes as their own code points, and append writes each as UTF-8. Byte 0x80 becomes 0x20AC,
 * written E2 82 AC.
 */
#include "desktop/mpris/text.h"

#include <cstdint>

namespace korva::mpris {
namespace {

// 0x80 to 0x9F of code page 1252; 0 where it has no character (those become U+FFFD).
constexpr char16_t high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes at most three bytes, so c must not exceed 0xFFFF; the table's char16_t values and 0xFFFD
// keep to that.
void append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c < 0xA0) append(out, high[c - 0x80] ? high[c - 0x80] : 0xFFFD);
        else append(out, c);
    }
    return out;
}

}  // namespace korva::mpris
