// Hooks for tests: where the program file "is", which runtime directory the instance lock
// uses, and local allocations that fail on demand. Not for the player.
#pragma once

#include <string>

namespace korva::kernel::testing {

// Makes GetModuleFileName report `path` (a program file in a test's temporary directory);
// an empty path goes back to the real executable.
void setModulePath(std::string path);

// Makes the instance lock use `dir` in place of the user's runtime directory; empty goes
// back to the real one.
void setRuntimeDir(std::string dir);

// The next `successes` local allocations (LocalAlloc, and LocalReAlloc when it grows a
// block) succeed and every later one fails, until this is called again; -1 never fails.
void failLocalAllocAfter(int successes);

}  // namespace korva::kernel::testing
