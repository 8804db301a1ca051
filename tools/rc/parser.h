// The resource script parser. The format is described in README.md beside this file.
#pragma once

#include <optional>
#include <string_view>

#include "tools/rc/script.h"

namespace korva::rc {

struct ParseResult {
    Script script;
    std::optional<Error> error;  // the first error; the script is then incomplete
};

ParseResult parseScript(std::string_view text);

}  // namespace korva::rc
