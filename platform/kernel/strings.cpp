// The KERNEL string calls the player uses.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/code_page.h"
#include "platform/win16/kernel.h"

LPSTR lstrcpy(LPSTR dest, LPCSTR source) {
    if (dest == nullptr || source == nullptr) return nullptr;
    // memmove: a copy onto an overlapping part of the same buffer stays correct.
    std::memmove(dest, source, std::strlen(source) + 1);
    return dest;
}

int AnsiFromUtf8(LPCSTR text, LPSTR out, int size) {
    if (out == nullptr || size <= 0) return 0;
    std::string ansi = text ? korva::codepage::cp1252FromUtf8(text) : std::string();
    size_t n = std::min(ansi.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, ansi.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}
