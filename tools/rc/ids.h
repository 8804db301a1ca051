// Named ids: the headers a script names with IDS, read for their constants, and the ids
// of the script that use those names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rc/script.h"

namespace korva::rc {

using IdNames = std::map<std::string, long>;

// Reads the lines of the form `constexpr int NAME = NUMBER;` (decimal or 0x hex) into
// `names`; every other line is left alone. An error names the header's line: a name given
// two different numbers.
std::optional<Error> readIdNames(std::string_view text, IdNames& names);

// Reads every IDS header of the script from `baseDir` and puts the numbers in place of the
// names its controls, menu items and accelerators use as ids. Appends the paths read to
// `files` (for the build's dependency file). Returns the first error: at the script's line,
// or, when it lies in a header, at the header's line with the header's path in `where`.
std::optional<Error> applyIdHeaders(Script& script, const std::string& baseDir, std::vector<std::string>& files,
                                    std::string& where);

}  // namespace korva::rc
