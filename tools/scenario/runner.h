// Runs one scenario script against the player: the headless screen, the virtual clock, the
// simulated drive and a fresh temporary program directory. Each failed expectation, and a
// step that cannot run (the script stops there), is printed as "FILE:LINE: expected ...,
// got ..." on standard output.
#pragma once

#include <string>

#include "tools/scenario/script.h"

namespace korva::scenario {

struct Totals {
    int passed = 0;
    int failed = 0;
};

struct RunOptions {
    bool keepDirectory = false;  // leave the program directory in place and name it
};

// Reads, checks and runs the script at `path`. Call it once per process: the player's
// state and the layer's tables are the process's own.
Totals runScriptFile(const std::string& path, const RunOptions& options);

}  // namespace korva::scenario
