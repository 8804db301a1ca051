// Text between the player's 8-bit character set (code page 1252) and UTF-8, and the
// texts that come from elsewhere (disc texts, image sheets, online services) in UTF-8,
// Latin-1 or an unknown 8-bit code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva::codepage {

// Appends the character c (a Unicode code point) to out in UTF-8.
void appendUtf8(std::string& out, uint32_t c);

// Code page 1252 text in UTF-8; a byte 1252 leaves undefined becomes U+FFFD.
std::string utf8FromCp1252(std::string_view text);

// UTF-8 text in code page 1252. A character 1252 lacks becomes its closest plain form
// where it has one (a letter without its accent, a plain dash or quote), else '?'. A
// combining accent joins the letter before it where 1252 has the pair as one character
// and is dropped otherwise. A byte that is not part of valid UTF-8 is taken as 1252.
std::string cp1252FromUtf8(std::string_view text);

// Text of unknown encoding as valid UTF-8: sequences that are valid UTF-8 stay, every
// other byte is read as code page 1252 (of which Latin-1's printable part is a subset).
std::string textAsUtf8(std::string_view text);

// The longest start of UTF-8 `text` of at most `maxBytes` bytes that ends between two
// characters.
std::string cutUtf8(std::string_view text, size_t maxBytes);

}  // namespace korva::codepage
