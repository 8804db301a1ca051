#include "platform/entry/command_line.h"

#include <string_view>

namespace korva::entry {
namespace {

// An option: a name that begins with "-" (a lone "-" is a name like any other).
bool isOption(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && isOption(a)) {
            // The program has no option yet beyond "--": each one is taken here by name.
            line.error = "unknown option '" + std::string(a) + "' (a disc whose name begins with '-' goes after '--')";
            return line;
        }
        if (line.disc) {
            line.error = "one disc at a time: '" + std::string(a) + "' is one too many";
            return line;
        }
        line.disc = std::string(a);
    }
    return line;
}

const char* usage() {
    return "usage: korva [--] [DISC]\n"
           "  DISC: a CD image (.cue, .toc, .nrg) as a path or a file:// URI, the folder an audio CD\n"
           "  is mounted on, or cdda:// for the audio CD in the drive\n";
}

}  // namespace korva::entry
