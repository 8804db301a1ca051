// Turning a parsed script into the C++ source of its resource table.
#pragma once

#include <string>

#include "tools/rc/script.h"

namespace korva::rc {

// The generated source. `scriptPath` is named in #line directives, so that a constant the
// C++ compiler does not know is reported at the script's line; `outputPath` is the
// generated file's own name, used to switch the directives back.
std::string emitCpp(const Script& script, const std::string& scriptPath, const std::string& outputPath);

}  // namespace korva::rc
