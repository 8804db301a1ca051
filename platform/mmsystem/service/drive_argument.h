// A disc named on the program's command line (a desktop's "open with"): it plays for this
// run as the [cdaudio] drive setting would, and the setting itself is left as it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/status.h"

namespace korva::cdd {

struct DriveArgument {
    std::string drive;       // the drive value the opens send
    std::string workingDir;  // what a relative drive value is resolved against
    std::string error;       // why the argument cannot be opened; then nothing else is set
};

// The drive value for an argument: a path (made absolute against `workingDir`), a file://
// URI's path, or "auto" for an audio CD's cdda:// URI. Refused: a file:// URI of another
// host than this one (`hostName`, or localhost), any other URI scheme, an empty name.
DriveArgument driveForArgument(std::string_view argument, std::string_view workingDir, std::string_view hostName);

// The same from this host's name and `workingDir` (by default this process's); a folder
// (where an audio CD is mounted) means the drive, "auto".
DriveArgument driveArgument(const std::string& argument, const std::string& workingDir = {});

// Makes the client's opens use that drive (setClientDrive).
void useDriveArgument(const DriveArgument& chosen);

// Makes the device open now play that disc instead, for the rest of the run: a disc handed
// to the running program. Fails, saying why, when the argument or its disc cannot be
// opened; the device then keeps its disc.
kernel::Status<> switchToArgument(const std::string& argument, const std::string& workingDir);

}  // namespace korva::cdd
