// Decoders for the standard BMP and ICO files the resource compiler embeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/gdi/bitmap.h"
#include "platform/win16/types.h"

namespace korva::gdi {

struct IconImage {
    int width = 32;
    int height = 32;
    std::vector<uint8_t> mask;  // AND mask, 1 = keep the screen
    Bitmap color;               // XOR image
    POINT hotspot{0, 0};        // cursors
};

// A BMP file (BITMAPINFOHEADER or later, 1/4/8/24/32 bits, uncompressed). 1-bit
// images become monochrome; 4 and 8 bits keep their palette. Nothing on bad input.
std::optional<Bitmap> decodeBmp(const uint8_t* data, size_t size);
// The 32 x 32 image of an ICO or CUR file (the one with most colours up to 256, else the
// nearest size). Nothing on bad input.
std::optional<IconImage> decodeIco(const uint8_t* data, size_t size);

// The same as handles; 0 on bad input.
HBITMAP bitmapFromBmp(const uint8_t* data, size_t size);
HICON iconFromIco(const uint8_t* data, size_t size);

}  // namespace korva::gdi
