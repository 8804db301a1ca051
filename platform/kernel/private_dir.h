// A directory only this user can reach: the per-user fallback for files that would go in
// $XDG_RUNTIME_DIR (a fixed name in /tmp could be taken first by another user).
#pragma once

#include <string>

namespace korva::kernel {

// Creates `dir` with mode 0700 if it is missing. True when it is a real directory (not a
// link) owned by this user and closed to others; else false with a message naming it.
bool preparePrivateDirectory(const std::string& dir, std::string& error);

// ~/.cache/korva (the home from HOME, else the password database), made as above; empty
// with a message when there is no home or the directory is not private.
std::string privateCacheDirectory(std::string& error);

}  // namespace korva::kernel
