#include "skin/timetext.h"

#include <cstdio>

// Buffers hold at least 9 (FormatMinSec), 8 (FormatTmsfMinSec) or 16 characters.
char* FormatMinSec(int16_t seconds, char* buffer) {
    int minutes = seconds / 60;
    std::snprintf(buffer, 9, "%02d:%02d", minutes, seconds - 60 * minutes);
    return buffer;
}

char* FormatHourMinSec(int32_t seconds, char* buffer) {
    int32_t hours = seconds / 3600;
    int32_t minutes = (seconds % 3600) / 60;
    std::snprintf(buffer, 16, "%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(seconds % 60));
    return buffer;
}

char* FormatTmsfMinSec(uint32_t position, char* buffer) {
    std::snprintf(buffer, 8, "%02d:%02d", static_cast<int>((position >> 8) & 0xFF),
                  static_cast<int>((position >> 16) & 0xFF));
    return buffer;
}
