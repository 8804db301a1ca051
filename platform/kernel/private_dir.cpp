/*
 * A directory is created first and judged afterwards, so one that was already there must pass the
 * same checks as a new one. The cache variant picks a home, makes the parent and leaves the
 * verdict to the general check, whose status it returns.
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

Status<> preparePrivateDirectory(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errnoFailure(errno, "cannot create " + dir);
    struct stat st {};
    // lstat describes a link itself, so a link to a directory fails the S_ISDIR test below; stat
    // would follow it and let it pass.
    if (::lstat(dir.c_str(), &st) != 0) return errnoFailure(errno, "cannot examine " + dir);
    if (!S_ISDIR(st.st_mode)) return failure(ENOTDIR, dir + " is not a directory");
    if (st.st_uid != ::getuid())
        return failure(EPERM, dir + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    // Any group or other bit refuses the directory: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return failure(EPERM, dir + " is open to other users (mode " + mode + "); it must be 0700");
    }
    return {};
}

Status<> privateCacheDirectory(std::string& dir) {
    dir.clear();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    if (home.empty()) return failure(ENOENT, "no home directory is known");
    std::string cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);  // an existing one stays as it is
    std::string made = cache + "/korva";
    Status<> prepared = preparePrivateDirectory(made);
    // On failure `dir` stays empty, as cleared at the top.
    if (prepared) dir = made;
    return prepared;
}

}  // namespace korva::kernel
