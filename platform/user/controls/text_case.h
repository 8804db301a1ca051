// Letter case in the layer's 8-bit character set (cp1252).
#pragma once

namespace korva::user::controls {

inline unsigned char upperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // 0xF7 is the division sign and has no capital. 0xDF, the sharp s, lies below the range and
    // stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
    // This pair breaks the fixed distance of 32: the capital of 0xFF is at 0x9F.
    if (c == 0xFF) return 0x9F;
    return c;
}

inline unsigned char lowerChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // 0xD7 is the multiplication sign, not a letter.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
    if (c == 0x9F) return 0xFF;
    return c;
}

}  // namespace korva::user::controls
