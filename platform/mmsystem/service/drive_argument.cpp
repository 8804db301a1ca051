#include "platform/mmsystem/service/drive_argument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/mmsystem/service/client_backend.h"

namespace korva::cdd {
namespace {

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
        int hi = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
        if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string driveForArgument(std::string_view argument, std::string_view workingDir) {
    if (argument.starts_with("cdda://")) return "auto";
    std::string path;
    if (argument.starts_with("file://")) {
        std::string_view rest = argument.substr(7);
        size_t slash = rest.find('/');  // after an optional host name
        path = unescaped(slash == std::string_view::npos ? std::string_view{} : rest.substr(slash));
    } else {
        path = std::string(argument);
    }
    if (!path.empty() && path[0] != '/') path = std::string(workingDir) + "/" + path;
    return path;
}

void useDriveArgument(const char* argument) {
    if (argument == nullptr || argument[0] == 0) return;
    char cwd[PATH_MAX];
    std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::string drive = driveForArgument(argument, dir);
    // An audio CD opened from the desktop may come as the folder it is mounted on.
    struct stat st {};
    if (::stat(drive.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) drive = "auto";
    // An empty value would take whatever the service has: a name that cannot be opened
    // must fail as that disc, so it stays a path.
    if (drive.empty()) drive = dir + "/" + argument;
    setClientDrive(drive, dir);
}

}  // namespace korva::cdd
