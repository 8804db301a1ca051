// Crash-safe replacement of whole files.
#include "platform/kernel/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace korva::kernel::files {
namespace {

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked; the next round continues after those already
        // written.
        done += static_cast<size_t>(n);
    }
    return true;
}

// Copies the work file to a fresh file beside the target and renames that one.
bool replaceByCopy(const std::string& target, const std::string& work) {
    Fd from = openRegular(work, O_RDONLY);
    if (!from.ok()) return false;
    std::string copy = target + "~";
    // The copy lies in the target's own directory, so the rename below stays within one file
    // system, and it takes the target's permissions.
    Fd to = createWork(copy, target);
    if (!to.ok()) return false;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(from.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(to.get(), buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // finishWork comes first in the expression so that the copy is synced and closed even when the
    // loop failed; ok then still keeps that failure.
    ok = finishWork(to) && ok;
    if (ok) ok = ::rename(copy.c_str(), target.c_str()) == 0;
    if (!ok) {
        // unlink may change errno, and the caller needs the error that stopped the replacement.
        int error = errno;
        ::unlink(copy.c_str());
        errno = error;
        return false;
    }
    // The work file is deleted only after the rename has been synced, so until then its content
    // still exists under the old name.
    syncDirectoryOf(target);
    ::unlink(work.c_str());
    return true;
}

}  // namespace

Fd openRegular(const std::string& path, int flags) {
    Fd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) return fd;
    struct stat st;
    // Checks the opened descriptor and not the path, which could name another file by now.
    if (::fstat(fd.get(), &st) != 0) return Fd();
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return Fd();
    }
    // Clears only O_NONBLOCK and keeps the other status flags.
    int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return Fd();
    return fd;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string followLink(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) return path;
    return real;
}

Fd lockDirectory(const std::string& path, int waitMs) {
    Fd dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return dir;
    // Another process's rewrite takes milliseconds; wait for it, but not for ever.
    for (int waited = 0; ::flock(dir.get(), LOCK_EX | LOCK_NB) != 0; waited += 10) {
        // With waitMs 25 the lock is tried at 0, 10, 20 and 30 ms, then given up; with 0 it is
        // tried once. Errors other than a held lock or a signal end the wait at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) {
            int error = errno;
            dir.reset();
            errno = error;
            return dir;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    // The lock belongs to this open descriptor: it lasts while the returned Fd is open and goes
    // when that is closed.
    return dir;
}

Fd createWork(const std::string& workPath, const std::string& targetPath) {
    ::unlink(workPath.c_str());
    // O_EXCL: never opens someone else's file; 0666 lets the umask decide a new file's
    // permissions, as a plain create would.
    Fd fd(::open(workPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.ok()) return fd;
    struct stat st;
    // The umask has already cut the mode given to open: with umask 022 a 0664 target would get a
    // 0644 work file, so the mode is set again here.
    if (::stat(targetPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd.get(), st.st_mode & 07777);
    return fd;
}

bool finishWork(Fd& work) {
    bool ok = ::fsync(work.get()) == 0;
    // Keeps the fsync error across close. If fsync succeeded and close fails, the errno of close
    // is the one left for the caller.
    int error = errno;
    if (!work.close() && ok) return false;
    errno = error;
    return ok;
}

bool replaceWith(const std::string& targetPath, const std::string& workPath) {
    std::string target = followLink(targetPath);
    if (directoryOf(target) == directoryOf(workPath)) {
        if (::rename(workPath.c_str(), target.c_str()) == 0) {
            // The fsync of the file does not cover its name; the rename itself is recorded in the
            // directory.
            syncDirectoryOf(target);
            return true;
        }
        // Copying helps only where the rename would cross file systems; other errors go to the
        // caller with the work file still in place.
        if (errno != EXDEV) return false;
    }
    return replaceByCopy(target, workPath);
}

void syncDirectoryOf(const std::string& path) {
    Fd dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

}  // namespace korva::kernel::files
