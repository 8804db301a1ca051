// A directory only this user can reach: the per-user fallback for files that would go in
// $XDG_RUNTIME_DIR (a fixed name in /tmp could be taken first by another user).
#pragma once

#include <string>

#include "platform/kernel/status.h"

namespace korva::kernel {

// Creates `dir` with mode 0700 if it is missing. Succeeds when it is a real directory (not
// a link) owned by this user and closed to others; else the message names it.
Status<> preparePrivateDirectory(const std::string& dir);

// ~/.cache/korva (the home from HOME, else the password database), made as above, into
// `dir`; fails when there is no home or the directory is not private.
Status<> privateCacheDirectory(std::string& dir);

}  // namespace korva::kernel
