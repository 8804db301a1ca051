// One player, many discs: a later start of the program hands its disc (an image, cdda://, a
// drive, a mount point, a file:// URI) to the copy that runs, which plays it for the rest of
// its run (the settings keep their drive) and comes to the front; a file dropped on the
// program's window does the same. The hand-off travels over a socket beside the instance
// lock in the user's runtime directory (owner-only), from the same user only.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel/status.h"

namespace korva::entry {

// The copy that runs: the disc becomes the device's for the rest of the run (relative
// names from `workingDir`) and the program comes to the front. Fails, saying why, when the
// disc cannot be opened: the device then keeps the disc it has.
kernel::Status<> takeDisc(const std::string& argument, const std::string& workingDir);

// The copy that runs takes what later copies hand it, on its message loop, from now on.
// Without the socket it says why on standard error and runs on.
void takeHandedDiscs();

// A later copy: hands `disc` (none: only brings the running copy to the front) and this
// process's working directory over and waits for the answer. The exit status: 0 when
// taken; 2 when the disc cannot be opened (said on standard error, and nothing is handed
// when this copy can tell by itself); 1 when no running copy answers.
int handToRunningCopy(const std::optional<std::string>& disc);

// Files dropped on the program's windows are taken as discs (a box says why one cannot
// be). Before the display opens.
void takeDroppedFiles();

}  // namespace korva::entry
