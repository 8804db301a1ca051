// The player's calls for rewriting files safely, on the kernel's file replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/file_replace.h"
#include "platform/win16/kernel.h"

namespace files = korva::kernel::files;

namespace {

FILE* streamOf(korva::kernel::Fd fd, const char* mode) {
    if (!fd.ok()) return nullptr;
    FILE* file = ::fdopen(fd.get(), mode);
    // From here the stream owns the descriptor and fclose closes it. If fdopen fails, fd keeps it
    // and its destructor closes it.
    if (file) fd.release();
    return file;
}

}  // namespace

int LockFileDirectory(LPCSTR path, UINT waitMs) {
    // The caller now owns the descriptor and must pass it to UnlockFileDirectory; a failure gives
    // -1, which that call ignores.
    return files::lockDirectory(path, waitMs).release();
}

void UnlockFileDirectory(int lock) {
    if (lock >= 0) ::close(lock);
}

FILE* OpenRegularFile(LPCSTR path) { return streamOf(files::openRegular(path, O_RDONLY), "rb"); }

FILE* CreateWorkFile(LPCSTR workPath, LPCSTR targetPath) {
    return streamOf(files::createWork(workPath, targetPath), "wb");
}

BOOL FinishWorkFile(FILE* work) {
    // The stream's buffer must reach the kernel before fsync can put it on disk. ferror catches a
    // write that failed earlier, which a later flush may not report.
    bool ok = std::fflush(work) == 0 && !std::ferror(work) && ::fsync(fileno(work)) == 0;
    int error = errno;
    // A failing close means data did not reach the file.
    if (std::fclose(work) != 0) return FALSE;
    errno = error;
    return ok;
}

BOOL ReplaceWithWorkFile(LPCSTR targetPath, LPCSTR workPath) {
    return files::replaceWith(targetPath, workPath);
}

BOOL CreateMarkFile(LPCSTR path) {
    // An existing mark file is emptied and counts as created; a symbolic link under that name
    // makes the call fail.
    korva::kernel::Fd fd(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.ok() || !fd.close()) return FALSE;
    files::syncDirectoryOf(path);
    return TRUE;
}

BOOL RemoveFileSynced(LPCSTR path) {
    if (::unlink(path) != 0) return FALSE;
    files::syncDirectoryOf(path);
    return TRUE;
}

BOOL FileExists(LPCSTR path) {
    struct stat st;
    // lstat looks at the name itself, so a dangling link or a directory also counts as existing.
    return ::lstat(path, &st) == 0;
}
