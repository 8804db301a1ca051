// Arbitrary bytes as BMP and ICO files: never a crash, never a read out of bounds.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva::gdi::decodeBmp(data, size);
    korva::gdi::decodeIco(data, size);
    return 0;
}
