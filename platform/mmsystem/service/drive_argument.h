// A disc named on the program's command line (a desktop's "open with"): it plays for this
// run as the [cdaudio] drive setting would, and the setting itself is left as it is.
#pragma once

#include <string>
#include <string_view>

namespace korva::cdd {

// The drive value for an argument: a path (made absolute against `workingDir`), a file://
// URI's path, or "auto" for an audio CD's cdda:// URI.
std::string driveForArgument(std::string_view argument, std::string_view workingDir);

// Makes the client's opens use that drive (setClientDrive); a folder (where an audio CD is
// mounted) means the drive, "auto". Nothing for an empty argument.
void useDriveArgument(const char* argument);

}  // namespace korva::cdd
