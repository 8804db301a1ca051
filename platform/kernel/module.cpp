// GetModuleFileName and the program's own path.
#include "platform/kernel/module.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/kernel/file_places.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/win16/kernel.h"

namespace korva::kernel {
namespace {

std::mutex pathLock;
// Guarded by pathLock. Empty means no override, so setting an empty path brings back the real one.
std::string pathOverride;

// The program file as the program sees it: an installed program lives, for its files, in
// its per-user directory (file_places.h).
std::string executablePath() {
    // For a per-user install only the file name is kept: data "/d" and executable "/opt/bin/prog"
    // give "/d/prog".
    const FilePlaces& places = filePlaces();
    if (!places.perUser) return places.executable;
    size_t slash = places.executable.rfind('/');
    return places.data + "/" + places.executable.substr(slash + 1);
}

}  // namespace

std::string modulePath() {
    {
        std::lock_guard guard(pathLock);
        if (!pathOverride.empty()) return pathOverride;
    }
    // Worked out once, on the first call without an override, and kept for the life of the
    // process.
    static const std::string real = executablePath();
    return real;
}

std::string moduleDirectory() {
    std::string path = modulePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // The only slash is the leading one, as in "/prog"; cutting there would leave an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string programName() {
    std::string path = modulePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace testing {
void setModulePath(std::string path) {
    std::lock_guard guard(pathLock);
    pathOverride = std::move(path);
}
}  // namespace testing

}  // namespace korva::kernel

int GetModuleFileName(HINSTANCE, LPSTR fileName, int size) {
    if (fileName == nullptr || size <= 0) return 0;
    std::string path = korva::kernel::modulePath();
    // One place is kept for the terminator: a size of 5 and a 10-character path copy 4 characters,
    // and 4 is returned.
    size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(fileName, path.data(), n);
    fileName[n] = '\0';
    return static_cast<int>(n);
}
