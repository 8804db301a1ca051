#include "skin/timetext.h"

#include <cstdio>
#include <cstring>

// The texts are formed in a roomy scratch buffer and copied out; they fit the callers'
// buffers (9, 16 and 8 characters with the terminator) for every value of their types.
static char* copyOut(char* buffer, const char* text) {
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

char* FormatMinSec(int16_t seconds, char* buffer) {
    char text[32];
    int minutes = seconds / 60;
    std::snprintf(text, sizeof(text), "%02d:%02d", minutes, seconds - 60 * minutes);
    return copyOut(buffer, text);
}

char* FormatHourMinSec(int32_t seconds, char* buffer) {
    char text[48];
    int32_t hours = seconds / 3600;
    int32_t minutes = (seconds % 3600) / 60;
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(seconds % 60));
    return copyOut(buffer, text);
}

char* FormatTmsfMinSec(uint32_t position, char* buffer) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d", static_cast<int>((position >> 8) & 0xFF),
                  static_cast<int>((position >> 16) & 0xFF));
    return copyOut(buffer, text);
}
