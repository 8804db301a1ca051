// The program's command line: options first, then at most one disc. "--" ends the options,
// so that a disc whose name begins with "-" can follow it. A mistake is said in one line on
// standard error, with the usage, and the program leaves before any window.
#pragma once

#include <optional>
#include <string>

namespace korva::entry {

struct CommandLine {
    std::optional<std::string> disc;  // the disc named, as written
    bool help = false;                // --help: the usage on standard output, then leave
    bool version = false;             // --version: the version line, then leave
    std::string error;                // a usage mistake; then nothing else counts
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The usage lines, each ending in a line end.
const char* usage();

// "korva VERSION", the version the About box shows.
const char* versionLine();

}  // namespace korva::entry
