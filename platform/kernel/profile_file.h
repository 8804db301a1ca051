// Reading and safely replacing a whole profile file.
#pragma once

#include <optional>
#include <string>

namespace korva::kernel::profile {

// Where a profile file name points: a name without '/' lies in the program's directory.
std::string resolvePath(const char* fileName);

enum class ReadStatus { Ok, Missing, Failed };
// The file's text; Missing when it does not exist, Failed when it exists but cannot be read.
ReadStatus readFile(const std::string& path, std::string& text);

// Replaces the file's content: a temporary file in the same directory, flushed to disk,
// then renamed over it, so that the old file stays whole until the new one is complete.
// Keeps the old file's permissions. False when any step fails (the old file is untouched).
bool replaceFile(const std::string& path, const std::string& text);

}  // namespace korva::kernel::profile
