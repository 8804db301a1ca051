// The player's texts (code page 1252) as the bus carries them (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace korva::mpris {

std::string utf8FromCp1252(std::string_view text);

}  // namespace korva::mpris
