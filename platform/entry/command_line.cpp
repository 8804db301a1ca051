/*
 * Turns argv into a CommandLine in one pass from left to right that ends at the first mistake, and
 * supplies the fixed usage and version texts. Nothing is printed here, and the disc's name is not
 * examined. Fields filled before a mistake stay filled, so a caller must look at the error first.
 */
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
        // Only the first "--" is a separator: in "-- --" the second one is the disc's name.
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && isOption(a)) {
            // Each option is taken here by name.
            if (a == "--help" || a == "-h") {
                line.help = true;
                continue;
            }
            if (a == "--version") {
                line.version = true;
                continue;
            }
            line.error = "unknown option '" + std::string(a) + "' (a disc whose name begins with '-' goes after '--')";
            return line;
        }
        // Options are still read after the disc, so "a.cue --help" fills both fields, while "a.cue
        // b.cue" fails at b.cue.
        if (line.disc) {
            line.error = "one disc at a time: '" + std::string(a) + "' is one too many";
            return line;
        }
        line.disc = std::string(a);
    }
    return line;
}

const char* usage() {
    return "usage: korva [--help | --version] [--] [DISC]\n"
           "  DISC: a CD image (.cue, .toc, .nrg) as a path or a file:// URI, the folder an audio CD\n"
           "  is mounted on, or cdda:// for the audio CD in the drive; while korva runs, it takes\n"
           "  DISC over and comes to the front\n"
           "  --help: this text; --version: the version\n";
}

const char* versionLine() { return "korva " KORVA_VERSION "\n"; }

}  // namespace korva::entry
