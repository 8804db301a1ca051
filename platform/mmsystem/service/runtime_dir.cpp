#include "platform/mmsystem/service/runtime_dir.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korva::cdd {

namespace {

// Without XDG_RUNTIME_DIR the service lives under the user's home, which no other user
// can occupy (a fixed name in /tmp could be taken first by anyone).
std::string baseDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/korva";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    if (home.empty()) return "";
    std::string cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);  // an existing one stays as it is
    return cache + "/korva";
}

}  // namespace

bool prepareServiceDir(const std::string& dir, ServicePaths& out, std::string& error) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        error = "cannot examine " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = dir + " is not a directory";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = dir + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = dir + " is open to other users (mode " + mode + "); it must be 0700";
        return false;
    }
    out.dir = dir;
    out.socket = dir + "/cdd.sock";
    out.lock = dir + "/cdd.lock";
    out.log = dir + "/cdd.log";
    if (out.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = "socket path too long: " + out.socket;
        return false;
    }
    return true;
}

bool resolveServicePaths(ServicePaths& out, std::string& error) {
    std::string dir = baseDir();
    if (dir.empty()) {
        error = "no directory for the service: neither XDG_RUNTIME_DIR nor a home directory is known";
        return false;
    }
    return prepareServiceDir(dir, out, error);
}

}  // namespace korva::cdd
