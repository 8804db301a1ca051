/*
 * Turns korva-cd's argument words into an Invocation and turns raw MCI values into the text it
 * prints; the device itself is never touched. parseArguments first lets readOptions pull the
 * options out, then looks the first remaining word up in kCommands and hands the rest to that
 * command's reader, which checks them and fills in the Invocation. driveValue is a separate later
 * step, because it may have to look at the file system. The formatting functions keep no state,
 * and the track and disc lines are built from the smaller ones.
 */
#include "tools/cd/commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/mmsystem/service/drive_argument.h"
#include "platform/win16/mmsystem.h"

namespace korva::cdtool {

// A const array at namespace scope is private to its source file unless declared extern first, so
// the declaration in commands.h must stay included above for main to link to this text.
const char kUsage[] =
    "Usage: korva-cd [--drive SPEC] COMMAND\n"
    "Controls the CD audio device through the CD audio service (korva-cdd), as the player\n"
    "does. A disc goes on playing after korva-cd returns.\n"
    "\n"
    "Commands:\n"
    "  tracks          list the tracks: number, length (m:ss.ff), audio or data, start on\n"
    "                  the disc (at m:ss.ff, after the lead-in), title / performer where\n"
    "                  the disc or image has them; then the disc's own (disc: ...)\n"
    "  play T          play track T\n"
    "  play T1-T2      play tracks T1 to T2\n"
    "  status          the mode (paused for a paused disc) and the position\n"
    "  pause           pause\n"
    "  resume          play on from where the disc was paused, to the end of the disc\n"
    "  stop            stop\n"
    "  eject           open the tray\n"
    "  close-tray      close the tray\n"
    "  volume [L R]    show or set the CD volume, 0 to 65535 per channel\n"
    "  drives          list this machine's CD drives: device path, maker and model\n"
    "  --help          this text\n"
    "\n"
    "--drive SPEC chooses the drive as SYSTEM.INI's [cdaudio] drive does: auto, demo, none,\n"
    "a device path or an image (.cue, .toc, .nrg), also as the player takes a disc: a\n"
    "file:// URI, cdda:// or the folder an audio CD is mounted on for the drive. Without it\n"
    "the service keeps the drive it has.\n";

std::string driveLine(const std::string& path, const std::string& vendor, const std::string& model) {
    std::string name = vendor;
    // The space goes in only when a maker is already there, so a model alone does not start with a
    // blank.
    if (!model.empty()) name += (name.empty() ? "" : " ") + model;
    return path + ": " + (name.empty() ? "(no name given)" : name);
}

namespace {

// Accepts plain decimal digits only: a sign, a blank or an empty string fails. `out` is also
// written when the number lies outside lo..hi, so callers must not use it after false.
bool parseInt(const std::string& s, long lo, long hi, long& out) {
    // Nine digits at most (999999999) fit even a 32-bit long, so strtol cannot overflow.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::strtol(s.c_str(), nullptr, 10);
    return out >= lo && out <= hi;
}

}  // namespace

namespace {

// `play T` or `play T1-T2`.
bool readPlayRange(const std::vector<std::string>& values, Invocation& out, std::string& error) {
    if (values.empty()) {
        error = "play needs a track: play T or play T1-T2";
        return false;
    }
    const std::string& range = values[0];
    auto dash = range.find('-');
    long a = 0, b = 0;
    // The first dash splits the range: "3-7" gives a = 3, b = 7, and "5" gives a = b = 5 through
    // the comma expression. "-5" fails on its empty left half and "1-2-3" on the dash left in
    // "2-3".
    bool ok = dash == std::string::npos
                  ? parseInt(range, 1, 99, a) && (b = a, true)
                  : parseInt(range.substr(0, dash), 1, 99, a) && parseInt(range.substr(dash + 1), 1, 99, b);
    if (!ok || b < a) {
        error = "bad track range '" + range + "': give T or T1-T2 with 1 <= T1 <= T2 <= 99";
        return false;
    }
    out.firstTrack = static_cast<int>(a);
    out.lastTrack = static_cast<int>(b);
    return true;
}

// `volume` alone shows it; `volume L R` sets it.
bool readVolume(const std::vector<std::string>& values, Invocation& out, std::string& error) {
    if (values.empty()) return true;
    // Checked here, so that one or three values get this message instead of the general one about
    // too many arguments.
    if (values.size() != 2) {
        error = "volume takes no values (to show it) or two: volume L R";
        return false;
    }
    long l = 0, r = 0;
    if (!parseInt(values[0], 0, 65535, l) || !parseInt(values[1], 0, 65535, r)) {
        error = "volume takes two numbers from 0 to 65535";
        return false;
    }
    out.setVolume = true;
    // Both numbers are at most 65535 by now, so the casts lose nothing.
    out.left = static_cast<uint16_t>(l);
    out.right = static_cast<uint16_t>(r);
    return true;
}

// A command: its word, its action, and how it reads the words after it (none when
// readValues is null); more than maxValues of them is too many.
struct Command {
    const char* name;
    Action action;
    size_t maxValues;
    // Called even when there are no values, so that play can refuse that and volume can accept it.
    // A reader that returns false must have set `error`.
    bool (*readValues)(const std::vector<std::string>& values, Invocation& out, std::string& error);
};

const Command kCommands[] = {
    {"tracks", Action::Tracks, 0, nullptr},
    {"play", Action::Play, 1, readPlayRange},
    {"status", Action::Status, 0, nullptr},
    {"pause", Action::Pause, 0, nullptr},
    {"resume", Action::Resume, 0, nullptr},
    {"stop", Action::Stop, 0, nullptr},
    {"eject", Action::Eject, 0, nullptr},
    {"close-tray", Action::CloseTray, 0, nullptr},
    {"drives", Action::Drives, 0, nullptr},
    {"volume", Action::Volume, 2, readVolume},
};

// Read means the words are ready for the command lookup, Help ends parsing at once, and Bad comes
// with `error` set.
enum class Options { Read, Help, Bad };

// Takes the options out of `args` (--help anywhere; --drive before or after the command)
// and leaves the command and its values in `words`. A word that looks like an option
// after the command is one of its values.
Options readOptions(const std::vector<std::string>& args, Invocation& out, std::vector<std::string>& words,
                    std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") return Options::Help;
        // rfind with position 0 tests for the prefix alone, without searching the rest of the
        // word.
        if (a == "--drive" || a.rfind("--drive=", 0) == 0) {
            bool joined = a != "--drive";  // --drive=SPEC
            if (!joined && (i + 1 >= args.size() || args[i + 1].empty())) {
                error = "--drive needs a value";
                return Options::Bad;
            }
            out.driveGiven = true;
            // 8 is the length of "--drive=". In the other form ++i also steps over the value, so
            // that it is not read again as a command. A repeated --drive replaces the earlier one.
            out.drive = joined ? a.substr(8) : args[++i];
            if (out.drive.empty()) {
                error = "--drive needs a value";
                return Options::Bad;
            }
        } else if (a.size() > 1 && a[0] == '-' && words.empty()) {
            // Reached only before the command. In "volume -5 3" the "-5" goes on to readVolume,
            // which answers with its own message about numbers; a lone "-" also counts as a word.
            error = "unknown option " + a;
            return Options::Bad;
        } else {
            words.push_back(a);
        }
    }
    return Options::Read;
}

}  // namespace

bool parseArguments(const std::vector<std::string>& args, Invocation& out, std::string& error) {
    // Clears what an earlier parse left. After false, `out` may be partly filled and should not be
    // used.
    out = {};
    std::vector<std::string> words;
    switch (readOptions(args, out, words, error)) {
    // Help needs no command, so it returns before the check for missing words.
    case Options::Help: out.action = Action::Help; return true;
    case Options::Bad: return false;
    case Options::Read: break;
    }
    if (words.empty()) {
        error = "no command given";
        return false;
    }
    const std::string& name = words[0];
    const std::vector<std::string> values(words.begin() + 1, words.end());
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        out.action = command.action;
        if (command.readValues && !command.readValues(values, out, error)) return false;
        // Comes after the reader, so a command's more exact message wins: "play x y" reports the
        // bad range, "play 1 2" too many arguments.
        if (values.size() > command.maxValues) {
            error = "too many arguments for " + name;
            return false;
        }
        return true;
    }
    error = "unknown command '" + name + "'";
    return false;
}

DriveCheck driveValue(const std::string& spec, std::string& value, std::string& error) {
    if (spec == "auto" || spec == "demo" || spec == "none") {
        value = spec;
        return DriveCheck::Good;
    }
    // cdda://NAME is the drive /dev/NAME: a console user who names one means that drive,
    // never the demo disc that "auto" falls back to.
    static const std::string cdda = "cdda://";
    if (spec.size() > cdda.size() && spec.compare(0, cdda.size(), cdda) == 0 &&
        spec.find('/', cdda.size()) == std::string::npos) {
        std::string name = spec.substr(cdda.size());
        value = "/dev/" + name;
        struct stat st {};
        // stat follows symbolic links, so a link in /dev that leads to a block device passes too.
        if (::stat(value.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
            error = "there is no CD drive " + name + " on this machine (" + spec + ")";
            return DriveCheck::Absent;
        }
        return DriveCheck::Good;
    }
    cdd::DriveArgument chosen = cdd::driveArgument(spec);
    if (!chosen.error.empty()) {
        error = "--drive " + chosen.error;
        return DriveCheck::Refused;
    }
    value = chosen.drive;
    return DriveCheck::Good;
}

std::string formatMsf(uint32_t msf) {
    // Each field is one byte, so the longest text, "255:255.255", fits easily.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u.%02u", MCI_MSF_MINUTE(msf), MCI_MSF_SECOND(msf),
                  MCI_MSF_FRAME(msf));
    return buf;
}

// CD audio has 75 frames a second: 2:30.15 is 150 * 75 + 15 = 11265 frames.
uint32_t msfFrames(uint32_t msf) { return (MCI_MSF_MINUTE(msf) * 60 + MCI_MSF_SECOND(msf)) * 75 + MCI_MSF_FRAME(msf); }

uint32_t discStart(uint32_t msf) {
    uint32_t frames = msfFrames(msf);
    // 150 frames are the two seconds of lead-in. The value is unsigned, so a smaller address is
    // held at 0 instead of wrapping round. For example, 3:04.10 is 13810 frames, less 150 is
    // 13660, which becomes 3:02.10 below.
    frames = frames >= 150 ? frames - 150 : 0;
    return MCI_MAKE_MSF(frames / 75 / 60, frames / 75 % 60, frames % 75);
}

namespace {

// Gives "title / performer", whichever one is known, or "" when neither is; trackLine tests for
// that empty result.
std::string byWhom(const std::string& title, const std::string& performer) {
    if (title.empty()) return performer;
    return performer.empty() ? title : title + " / " + performer;
}

}  // namespace

std::string trackLine(int track, uint32_t lengthMsf, bool audio, uint32_t startMsf, const std::string& title,
                      const std::string& performer) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2d  %8s  %-5s  at %s", track, formatMsf(lengthMsf).c_str(), audio ? "audio" : "data",
                  formatMsf(startMsf).c_str());
    std::string text = byWhom(title, performer);
    // Title and performer can be of any length, so they are joined as strings and never pass
    // through the fixed buffer.
    return text.empty() ? buf : std::string(buf) + "  " + text;
}

std::string discLine(const std::string& title, const std::string& performer, const std::string& musicbrainzId,
                     const std::string& freedbId) {
    std::string line = "disc: " + byWhom(title, performer);
    if (!musicbrainzId.empty()) {
        // 6 is the length of "disc: ", so the gap is added only when a title or performer precedes
        // it.
        if (line.size() > 6) line += "  ";
        line += "musicbrainz " + musicbrainzId + "  freedb " + freedbId;
    }
    return line;
}

std::string modeName(uint32_t mode) {
    switch (mode) {
    case MCI_MODE_NOT_READY: return "not ready";
    case MCI_MODE_STOP: return "stopped";
    case MCI_MODE_PLAY: return "playing";
    case MCI_MODE_RECORD: return "recording";
    case MCI_MODE_SEEK: return "seeking";
    case MCI_MODE_PAUSE: return "paused";
    case MCI_MODE_OPEN: return "open";
    // An unlisted mode is shown by its number, so it can still be told apart.
    default: return "mode " + std::to_string(mode);
    }
}

std::string mciErrorText(uint32_t error) {
    switch (error) {
    case MCIERR_INVALID_DEVICE_ID: return "the device is not open";
    case MCIERR_UNRECOGNIZED_COMMAND: return "the device does not know this command";
    case MCIERR_HARDWARE: return "the drive or the CD audio service failed";
    case MCIERR_INVALID_DEVICE_NAME: return "no such device";
    case MCIERR_DEVICE_OPEN: return "the device is in use";
    case MCIERR_CANNOT_LOAD_DRIVER: return "the CD audio device cannot be loaded";
    case MCIERR_MUST_USE_SHAREABLE: return "the device is in use (not shareable)";
    case MCIERR_MISSING_PARAMETER: return "a parameter is missing";
    case MCIERR_UNSUPPORTED_FUNCTION: return "the device cannot do this";
    case MCIERR_DEVICE_NOT_READY: return "the drive is not ready (no disc?)";
    case MCIERR_FLAGS_NOT_COMPATIBLE: return "incompatible flags";
    case MCIERR_OUTOFRANGE: return "out of range";
    case MCIERR_BAD_TIME_FORMAT: return "bad time format";
    default: return "MCI error " + std::to_string(error);
    }
}

}  // namespace korva::cdtool
