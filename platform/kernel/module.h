// The program file and its directory, as the layer itself needs them.
#pragma once

#include <string>

namespace korva::kernel {

// Full path of the program file (the test hook's, or the running executable's).
std::string modulePath();
// The directory holding it, without a trailing '/'.
std::string moduleDirectory();
// The program's name: the file name of modulePath() ("korva").
std::string programName();

}  // namespace korva::kernel
