// The KERNEL string calls the player uses.
#include <cstring>

#include "platform/win16/kernel.h"

LPSTR lstrcpy(LPSTR dest, LPCSTR source) {
    if (dest == nullptr || source == nullptr) return nullptr;
    // memmove: a copy onto an overlapping part of the same buffer stays correct.
    std::memmove(dest, source, std::strlen(source) + 1);
    return dest;
}
