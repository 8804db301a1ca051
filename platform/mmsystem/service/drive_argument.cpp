/*
 * Turns a disc named on the command line, or handed to a running program, into a drive value and
 * the directory that goes with it. The text is sorted first into plain path, file URI, cdda URI or
 * refusal without touching the system; the working directory, host name and folder check are added
 * around that. The result then either becomes the client's drive for its opens or goes to a switch
 * of the device already open. A refusal travels as text in the result's error, which has to be
 * looked at before the drive is used.
 */
#include "platform/mmsystem/service/drive_argument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/mmsystem/disc_switch.h"
#include "platform/mmsystem/service/client_backend.h"

namespace korva::cdd {
namespace {

// The -1 for a character that is no hex digit lets unescaped tell it from the digit 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URI's path with its %XX escapes undone; a bad escape, or %00, stays as it is.
std::string unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks ahead only when two more characters exist, so a "%4" at the end is copied as it
        // stands.
        int hi = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
        if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
            out += char(hi * 16 + lo);
            // With the loop's own step this passes the whole escape, and what it gave is not
            // decoded again: "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "scheme:" at the start (letters, then letters, digits, "+", "-" or "."), in lower case; empty
// for a plain path.
std::string schemeOf(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    std::string scheme;
    for (char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
bool sameHost(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

DriveArgument refused(std::string why) { return DriveArgument{.error = std::move(why)}; }

}  // namespace

DriveArgument driveForArgument(std::string_view argument, std::string_view workingDir, std::string_view hostName) {
    std::string quoted = "'" + std::string(argument) + "'";
    if (argument.empty()) return refused("an empty name is no disc");
    std::string scheme = schemeOf(argument);
    // A name such as "disc:1.cue" is a file; a scheme is only taken as one before "//", or
    // file: before a path.
    std::string_view rest = scheme.empty() ? argument : argument.substr(scheme.size() + 1);
    bool uri = !scheme.empty() && (rest.starts_with("//") || (scheme == "file" && rest.starts_with("/")));
    std::string path;
    if (!uri) {
        path = std::string(argument);
    } else if (scheme == "cdda") {
        return DriveArgument{.drive = "auto", .workingDir = std::string(workingDir)};
    } else if (scheme == "file") {
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            size_t slash = rest.find('/');
            std::string_view host = rest.substr(0, slash);
            if (!host.empty() && !sameHost(host, "localhost") && !sameHost(host, hostName))
                return refused(quoted + " is a file of another machine (" + std::string(host) +
                               "): only this machine's files can be opened");
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        }
        path = unescaped(rest);
        if (path.empty()) return refused(quoted + " names no file");
    } else {
        return refused(quoted + ": a " + scheme +
                       ": address cannot be opened; a disc is a file (a path or a file:// URI) or an audio CD (cdda://)");
    }
    // `path` is never empty here, and a file URI's already starts with "/", so only a plain
    // relative name gets the prefix.
    if (path[0] != '/') path = std::string(workingDir) + "/" + path;
    return DriveArgument{.drive = path, .workingDir = std::string(workingDir)};
}

DriveArgument driveArgument(const std::string& argument, const std::string& workingDir) {
    char cwd[PATH_MAX];
    std::string dir = !workingDir.empty() ? workingDir : ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    char host[256] = "";
    // One byte less than the buffer is offered, so the last stays zero and ends a name that was
    // cut. With no name, only an empty host or localhost passes.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    DriveArgument chosen = driveForArgument(argument, dir, host);
    // An audio CD opened from the desktop may come as the folder it is mounted on.
    struct stat st {};
    // A path that stat cannot find is kept without an error.
    if (chosen.error.empty() && ::stat(chosen.drive.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) chosen.drive = "auto";
    return chosen;
}

// Does not look at `error`; a refused argument carries an empty drive.
void useDriveArgument(const DriveArgument& chosen) { setClientDrive(chosen.drive, chosen.workingDir); }

kernel::Status<> switchToArgument(const std::string& argument, const std::string& workingDir) {
    DriveArgument chosen = driveArgument(argument, workingDir);
    // Returns before switchDrive is called, so a refused argument leaves the open device alone.
    if (!chosen.error.empty()) return kernel::failure(EINVAL, chosen.error);
    return mm::switchDrive(chosen.drive, chosen.workingDir);
}

}  // namespace korva::cdd
