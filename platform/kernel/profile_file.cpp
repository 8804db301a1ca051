// Profile files on disk: read whole, replaced atomically.
#include "platform/kernel/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/file_places.h"
#include "platform/kernel/file_replace.h"
#include "platform/kernel/module.h"

namespace korva::kernel::profile {
namespace {

// A writer's lock waits this long for another process's rewrite, which takes milliseconds.
constexpr int lockWaitMs = 3000;

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string resolvePath(const char* fileName) {
    std::string name = fileName;
    if (name.find('/') == std::string::npos) name = moduleDirectory() + "/" + name;
    return profileLocation(name);
}

ReadStatus readFile(const std::string& path, std::string& text) {
    text.clear();
    Fd fd = files::openRegular(path, O_RDONLY);
    if (!fd.ok()) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadStatus::Failed;
        }
        if (n == 0) return ReadStatus::Ok;
        text.append(buffer, static_cast<size_t>(n));
    }
}

Fd lockForWriting(const std::string& path) { return files::lockDirectory(path, lockWaitMs); }

bool replaceFile(const std::string& requested, const std::string& text) {
    // The work file lies beside the file a link names; its fixed name means that one left
    // by a killed writer is replaced by the next write.
    std::string path = files::followLink(requested);
    std::string work = path + ".tmp";
    Fd fd = files::createWork(work, path);
    if (!fd.ok()) return false;
    bool ok = writeAll(fd.get(), text);
    ok = files::finishWork(fd) && ok;
    if (ok) ok = files::replaceWith(path, work);
    if (!ok) {
        int error = errno;
        ::unlink(work.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace korva::kernel::profile
