// Reading and safely replacing a whole profile file.
#pragma once

#include <optional>
#include <string>

#include "platform/kernel/fd.h"

namespace korva::kernel::profile {

// Where a profile file name points: a name without '/' lies in the program's directory.
std::string resolvePath(const char* fileName);

enum class ReadStatus { Ok, Missing, Failed };
// The file's text; Missing when it does not exist, Failed when it exists but cannot be read.
ReadStatus readFile(const std::string& path, std::string& text);

// Only a regular file is read; a FIFO or a device is refused without waiting on it.
//
// Locks the file's directory against writers in other processes for one change (read,
// change, replace), so that no change is lost; not ok when the lock cannot be had.
Fd lockForWriting(const std::string& path);

// Replaces the file's content: a work file beside it (beside the file a link names),
// flushed to disk, then renamed over it, so that the old file stays whole until the new
// one is complete. Keeps the old file's permissions. False when any step fails (the old
// file is untouched).
bool replaceFile(const std::string& path, const std::string& text);

}  // namespace korva::kernel::profile
