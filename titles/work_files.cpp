#include "titles/work_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "app/state.h"

static const char workTitName[] = "korva.tmp";
static const char workDetName[] = "korva.dmp";
static const char commitMarkName[] = "korva.cmt";

static void directoryOf(const char* path, char* out, int size) {
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(out, static_cast<size_t>(size), ".");
    } else if (slash == path) {
        snprintf(out, static_cast<size_t>(size), "/");
    } else {
        snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(slash - path), path);
    }
}

void pathBeside(const char* dbPath, const char* name, char* out, int size) {
    const char* slash = strrchr(dbPath, '/');
    int dirLength = slash ? static_cast<int>(slash - dbPath) + 1 : 0;
    snprintf(out, static_cast<size_t>(size), "%.*s%s", dirLength, dbPath, name);
}

void titWorkPath(const char* titPath, char* out, int size) {
    pathBeside(titPath, workTitName, out, size);
}

void detWorkPath(const char* detPath, char* out, int size) {
    pathBeside(detPath, workDetName, out, size);
}

void syncDirectoryOf(const char* path) {
    char dir[pathSize];
    directoryOf(path, dir, sizeof dir);
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (runDbIoHook(dbStepSync) == 0) fsync(fd);
    close(fd);
}

static bool fileExists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

static void removeFile(const char* path) {
    if (runDbIoHook(dbStepRemove) == 0) unlink(path);
}

FILE* openDbFile(const char* path) {
    FILE* file = fopen(path, "rbe");
    struct stat st;
    // A directory opens, but reads as an error that would pass for an empty file.
    if (file && (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))) {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

FILE* createWorkFile(const char* workPath, const char* dbPath) {
    if (runDbIoHook(dbStepCreate) != 0) return nullptr;
    // A work file left by someone else (or a link planted there) is replaced, not followed.
    unlink(workPath);
    int fd = open(workPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (stat(dbPath, &st) == 0) fchmod(fd, st.st_mode & 07777);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        unlink(workPath);
        errno = error;
    }
    return file;
}

DbResult finishWorkFile(FILE* work, const char* workPath) {
    bool ok = runDbIoHook(dbStepFlush) == 0 && fflush(work) == 0 && !ferror(work);
    ok = ok && runDbIoHook(dbStepSync) == 0 && fsync(fileno(work)) == 0;
    int error = errno;
    bool closed = runDbIoHook(dbStepClose) == 0;
    if (!closed) error = errno;
    // The stream is closed in any case; a failing close means data did not reach the file.
    if (fclose(work) != 0 && ok && closed) {
        error = errno;
        ok = false;
    }
    if (ok && closed) return dbOk;
    unlink(workPath);
    dbLastError = error;
    return dbCantWrite;
}

void discardWorkFile(const char* workPath, FILE* work) {
    int error = errno;
    if (work) fclose(work);
    unlink(workPath);
    errno = error;
}

// Finishes a change that was marked complete, or clears work files that never were.
static void recoverWorkFiles(const char* titPath, const char* detPath) {
    char titWork[pathSize + 16], detWork[pathSize + 16], mark[pathSize + 16];
    titWorkPath(titPath, titWork, sizeof titWork);
    detWorkPath(detPath, detWork, sizeof detWork);
    pathBeside(titPath, commitMarkName, mark, sizeof mark);
    if (!fileExists(mark)) {
        if (fileExists(titWork)) unlink(titWork);
        if (fileExists(detWork)) unlink(detWork);
        return;
    }
    bool done = true;
    if (fileExists(titWork)) done = replaceDbFile(titPath, titWork) == dbOk && done;
    if (fileExists(detWork)) done = replaceDbFile(detPath, detWork) == dbOk && done;
    if (done) {
        unlink(mark);
        syncDirectoryOf(mark);
    }
}

DbResult openDbSession(DbSession* session, const char* titPath, const char* detPath) {
    char dir[pathSize];
    directoryOf(titPath, dir, sizeof dir);
    session->dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (session->dirFd < 0) {
        dbLastError = errno;
        return dbCantOpen;
    }
    // Another process's rewrite takes milliseconds; wait for it, but not for ever.
    for (int attempt = 0; flock(session->dirFd, LOCK_EX | LOCK_NB) != 0; attempt++) {
        if (errno != EWOULDBLOCK || attempt == 300) {
            dbLastError = errno;
            close(session->dirFd);
            session->dirFd = -1;
            return dbCantOpen;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    recoverWorkFiles(titPath, detPath);
    return dbOk;
}

void closeDbSession(DbSession* session) {
    if (session->dirFd >= 0) close(session->dirFd);
    session->dirFd = -1;
}

DbResult commitWorkFiles(const char* titPath, const char* titWork, const char* detPath,
                         const char* detWork) {
    if (!titWork || !detWork) {
        const char* dbPath = titWork ? titPath : detPath;
        const char* workPath = titWork ? titWork : detWork;
        if (!workPath) return dbOk;
        DbResult result = replaceDbFile(dbPath, workPath);
        if (result != dbOk) discardWorkFile(workPath);
        return result;
    }
    char mark[pathSize + 16];
    pathBeside(titPath, commitMarkName, mark, sizeof mark);
    int fd = -1;
    if (runDbIoHook(dbStepCreate) == 0) fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        dbLastError = errno;
        discardWorkFile(titWork);
        discardWorkFile(detWork);
        return dbCantWrite;
    }
    close(fd);
    // The mark must be on disk before the first rename, or a crash could show new titles
    // with old details.
    syncDirectoryOf(mark);
    if (replaceDbFile(titPath, titWork) != dbOk) {
        int error = errno;
        unlink(mark);
        discardWorkFile(titWork);
        discardWorkFile(detWork);
        dbLastError = error;
        return dbCantReplace;
    }
    if (replaceDbFile(detPath, detWork) != dbOk) {
        // KORVA.TIT is already new: leave the mark and korva.dmp, so that the next
        // operation finishes the change instead of pairing new titles with old details.
        return dbCantReplace;
    }
    removeFile(mark);
    syncDirectoryOf(mark);
    return dbOk;
}
