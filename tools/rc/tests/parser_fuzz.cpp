// The script parser on any bytes: an error or a script, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/rc/images.h"
#include "tools/rc/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korva::rc::parseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    // The image checks see the same bytes as each kind of file.
    std::span<const uint8_t> bytes(data, size);
    korva::rc::checkImage(korva::rc::Image::Kind::Bitmap, bytes);
    korva::rc::checkImage(korva::rc::Image::Kind::Icon, bytes);
    return 0;
}
