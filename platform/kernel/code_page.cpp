#include "platform/kernel/code_page.h"

#include <cstdint>

namespace korva::codepage {
namespace {

// 0x80 to 0x9F of code page 1252; 0 where it has no character.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// U+0100 to U+017F (Latin Extended-A) without their accents.
constexpr char kExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi"
    "IiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof kExtendedA == 129);

// 0xC0 to 0xFF of code page 1252 as a letter and a combining accent: g grave, a acute,
// c circumflex, t tilde, d diaeresis, r ring, s cedilla; blank where it is no such pair.
constexpr char kLatinBase[] = "AAAAAA CEEEEIIII NOOOOO  UUUUY  aaaaaa ceeeeiiii nooooo  uuuuy y";
constexpr char kLatinMark[] = "gactdr sgacdgacd tgactd  gacda  gactdr sgacdgacd tgactd  gacda d";
static_assert(sizeof kLatinBase == 65 && sizeof kLatinMark == 65);

char markCode(uint32_t c) {
    switch (c) {
        case 0x0300: return 'g';
        case 0x0301: return 'a';
        case 0x0302: return 'c';
        case 0x0303: return 't';
        case 0x0308: return 'd';
        case 0x030A: return 'r';
        case 0x0327: return 's';
    }
    return 0;
}

// Decodes one UTF-8 character at text[i]; 0 bytes when none starts there.
size_t decode(std::string_view text, size_t i, uint32_t* out) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) {
        *out = c;
        return 1;
    }
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    uint32_t v = c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are no characters.
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *out = v;
    return n;
}


uint32_t fromCp1252(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
    return c;
}

// The 1252 byte of character c, or its plain form; 0 when it has neither.
unsigned char toCp1252(uint32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c) return static_cast<unsigned char>(0x80 + k);
    if (c >= 0x100 && c <= 0x17F) return static_cast<unsigned char>(kExtendedA[c - 0x100]);
    if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<unsigned char>(c - 0xFEE0);  // full width
    switch (c) {
        case 0x2010: case 0x2011: case 0x2012: case 0x2015: case 0x2212: return '-';
        case 0x02BC: case 0x201B: case 0x2032: return '\'';
        case 0x201F: case 0x2033: return '"';
        case 0x2044: case 0x2215: return '/';
        case 0x2024: return '.';
        case 0x3000: case 0x2002: case 0x2003: case 0x2009: case 0x200A: case 0x202F: return ' ';
    }
    return 0;
}

}  // namespace

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) appendUtf8(out, fromCp1252(static_cast<unsigned char>(ch)));
    return out;
}

std::string cp1252FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        size_t n = decode(text, i, &c);
        if (n == 0) {
            out += text[i++];
            continue;
        }
        i += n;
        if (char mark = markCode(c); mark || (c >= 0x0300 && c <= 0x036F)) {
            // A combining accent: joined with the letter before it where 1252 can.
            if (mark && !out.empty()) {
                for (int k = 0; k < 64; ++k) {
                    if (kLatinBase[k] == out.back() && kLatinMark[k] == mark && kLatinBase[k] != ' ') {
                        out.back() = char(0xC0 + k);
                        break;
                    }
                }
            }
            continue;
        }
        if (c == 0x200B || c == 0x200D || c == 0xFEFF) continue;  // invisible
        unsigned char b = toCp1252(c);
        out += b ? char(b) : '?';
    }
    return out;
}

std::string textAsUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        size_t n = decode(text, i, &c);
        if (n == 0) {
            appendUtf8(out, fromCp1252(static_cast<unsigned char>(text[i])));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string cutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

}  // namespace korva::codepage
