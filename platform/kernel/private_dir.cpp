/*
 * Makes sure a directory exists and is closed to other users before its path is handed out. The
 * cache lookup finds a home, tries to create the cache directory in it, and leaves the checks on
 * the final directory to the general routine. Each refusal fills the caller's error text.
 */
#include "platform/kernel/private_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korva::kernel {

bool preparePrivateDirectory(const std::string& dir, std::string& error) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link fails the directory test below even when
    // it points to a directory.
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
    // One group or other bit is enough to refuse: 0750 & 077 is 050. The mode is reported, not
    // changed.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = dir + " is open to other users (mode " + mode + "); it must be 0700";
        return false;
    }
    return true;
}

std::string privateCacheDirectory(std::string& error) {
    std::string home;
    // An empty or relative HOME is passed over for the password database.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    if (home.empty()) {
        error = "no home directory is known";
        return {};
    }
    std::string cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);  // an existing one stays as it is
    std::string dir = cache + "/korva";
    return preparePrivateDirectory(dir, error) ? dir : std::string();
}

}  // namespace korva::kernel
