// The choice between files beside the program and files per user.
#include "platform/kernel/file_places.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace korva::kernel {
namespace {

// Works out from the executable's path and the environment whether the program's files sit beside
// it or in per-user directories, and prepares the latter. The first filePlaces() call runs the
// chain: read the executable's path, test for an installation, let choosePlaces compute the paths,
// then create the directories and restrict their permissions. The result is kept in a function
// static, so later changes of the environment have no effect on it. profileLocation afterwards
// only rewrites path strings.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A base directory from its variable; relative values do not count.
std::string base(const std::string& value, const std::string& home, const char* fallback) {
    if (!value.empty() && value[0] == '/') return value;
    return home + fallback;
}

std::string readExecutable() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink does not report truncation, so a result that fills the buffer counts as a failure.
    // The empty path makes filePlaces treat the program as not installed.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // pw_dir points into `buffer`, so it must be copied into the returned string before the buffer
    // goes.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// mkdir -p with 0700 for what it creates; what exists is left as it is.
void makeDirectories(const std::string& path) {
    if (path.empty() || isDirectory(path)) return;
    // Parents come first; the recursion ends at "/" or ".", the values directoryOf gives when no
    // parent is left.
    makeDirectories(directoryOf(path));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return;
}

}  // namespace

void makePrivate(const std::string& dir) {
    auto tighten = [](const std::string& path) {
        struct stat st {};
        // lstat describes a link itself, so links fail the type test below and are left alone.
        if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::getuid()) return;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
        // The mask also drops the file type bits of st_mode and keeps the special ones: 01755
        // becomes 01700.
        if (st.st_mode & 077) ::chmod(path.c_str(), st.st_mode & 07700);
    };
    tighten(dir);
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            // One level only: a subdirectory is tightened, its contents are not visited.
            if (name != "." && name != "..") tighten(dir + "/" + name);
        }
        ::closedir(d);
    }
}

bool isInstalledProgram(const std::string& executable) {
    std::string dir = directoryOf(executable);
    if (::access(dir.c_str(), W_OK) != 0) return true;
    return fileNameOf(dir) == "bin" && isDirectory(directoryOf(dir) + "/share/korva");
}

FilePlaces choosePlaces(const std::string& executable, bool installed, const PlaceEnvironment& env) {
    FilePlaces p;
    p.executable = executable;
    std::string dir = directoryOf(executable);
    p.data = p.config = p.shared = dir;
    // Without a home everything stays beside the program, even when the XDG variables are set.
    if (!installed || env.home.empty()) return p;
    p.perUser = true;
    p.data = base(env.xdgDataHome, env.home, "/.local/share") + "/korva";
    p.config = base(env.xdgConfigHome, env.home, "/.config") + "/korva";
    p.shared = directoryOf(dir) + "/share/korva";
    return p;
}

const FilePlaces& filePlaces() {
    static const FilePlaces places = [] {
        std::string exe = readExecutable();
        PlaceEnvironment env{variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME"), homeDirectory()};
        FilePlaces p = choosePlaces(exe, !exe.empty() && isInstalledProgram(exe), env);
        if (p.perUser) {
            makeDirectories(p.data);
            makeDirectories(p.config);
            makePrivate(p.data);
            makePrivate(p.config);
            ::umask(077);
        }
        return p;
    }();
    return places;
}

std::string profileLocation(const FilePlaces& places, const std::string& path) {
    // The directories are compared as plain strings, so DATA/a.ini moves to CONFIG/a.ini, while
    // DATA/sub/a.ini stays.
    if (!places.perUser || directoryOf(path) != places.data) return path;
    return places.config + "/" + fileNameOf(path);
}

std::string profileLocation(const std::string& path) { return profileLocation(filePlaces(), path); }

}  // namespace korva::kernel
