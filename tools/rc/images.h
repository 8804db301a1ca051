// Reading and checking the image files a script names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/rc/script.h"

namespace korva::rc {

// What is wrong with a file that should be a BMP, an ICO or a CUR; nothing when it is sound.
std::optional<std::string> checkImage(Image::Kind kind, std::span<const uint8_t> bytes);

// Reads every image of the script from `baseDir` into its bytes and checks it. Appends the
// paths read to `files` (for the build's dependency file). Returns the first error.
std::optional<Error> loadImages(Script& script, const std::string& baseDir, std::vector<std::string>& files);

}  // namespace korva::rc
