#include "titles/work_files.h"

#include <cerrno>
#include <cstring>

#include "app/state.h"

static const char workTitName[] = "korva.tmp";
static const char workDetName[] = "korva.dmp";
static const char commitMarkName[] = "korva.cmt";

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

// The directory lock's wait for another process's rewrite, which takes milliseconds.
static const UINT lockWaitMs = 3000;

static void removeFile(const char* path) {
    if (runDbIoHook(dbStepRemove) == 0) RemoveFileSynced(path);
}

FILE* openDbFile(const char* path) { return OpenRegularFile(path); }

FILE* createWorkFile(const char* workPath, const char* dbPath) {
    if (runDbIoHook(dbStepCreate) != 0) return nullptr;
    return CreateWorkFile(workPath, dbPath);
}

DbResult finishWorkFile(FILE* work, const char* workPath) {
    // The test hook's steps come first: a failing one ends the work file as a failing
    // flush, sync or close would.
    bool ok = runDbIoHook(dbStepFlush) == 0 && runDbIoHook(dbStepSync) == 0 &&
              runDbIoHook(dbStepClose) == 0;
    int error = errno;
    if (ok && FinishWorkFile(work)) return dbDone();
    if (!ok) fclose(work);
    else error = errno;
    RemoveFileSynced(workPath);
    return dbFailed(dbCantWrite, error);
}

void discardWorkFile(const char* workPath, FILE* work) {
    int error = errno;
    if (work) fclose(work);
    RemoveFileSynced(workPath);
    errno = error;
}

DbResult replaceDbFile(const char* dbPath, const char* workPath) {
    if (runDbIoHook(dbStepRename) == 0 && runDbIoHook(dbStepSync) == 0 &&
        ReplaceWithWorkFile(dbPath, workPath)) {
        return dbDone();
    }
    return dbFailed(dbCantReplace, errno);
}

// Finishes a change that was marked complete, or clears work files that never were.
static void recoverWorkFiles(const char* titPath, const char* detPath) {
    char titWork[pathSize + 16], detWork[pathSize + 16], mark[pathSize + 16];
    titWorkPath(titPath, titWork, sizeof titWork);
    detWorkPath(detPath, detWork, sizeof detWork);
    pathBeside(titPath, commitMarkName, mark, sizeof mark);
    if (!FileExists(mark)) {
        if (FileExists(titWork)) RemoveFileSynced(titWork);
        if (FileExists(detWork)) RemoveFileSynced(detWork);
        return;
    }
    bool done = true;
    if (FileExists(titWork)) done = replaceDbFile(titPath, titWork).code == dbOk && done;
    if (FileExists(detWork)) done = replaceDbFile(detPath, detWork).code == dbOk && done;
    if (done) RemoveFileSynced(mark);
}

DbResult openDbSession(DbSession* session, const char* titPath, const char* detPath) {
    session->dirFd = LockFileDirectory(titPath, lockWaitMs);
    if (session->dirFd < 0) return dbFailed(dbCantOpen, errno);
    recoverWorkFiles(titPath, detPath);
    return dbDone();
}

void closeDbSession(DbSession* session) {
    UnlockFileDirectory(session->dirFd);
    session->dirFd = -1;
}

DbResult commitWorkFiles(const char* titPath, const char* titWork, const char* detPath,
                         const char* detWork) {
    if (!titWork || !detWork) {
        const char* dbPath = titWork ? titPath : detPath;
        const char* workPath = titWork ? titWork : detWork;
        if (!workPath) return dbDone();
        DbResult result = replaceDbFile(dbPath, workPath);
        if (result.code != dbOk) discardWorkFile(workPath);
        return result;
    }
    char mark[pathSize + 16];
    pathBeside(titPath, commitMarkName, mark, sizeof mark);
    // The mark must be on disk before the first rename, or a crash could show new titles
    // with old details.
    if (runDbIoHook(dbStepCreate) != 0 || runDbIoHook(dbStepSync) != 0 || !CreateMarkFile(mark)) {
        DbResult failed = dbFailed(dbCantWrite, errno);
        discardWorkFile(titWork);
        discardWorkFile(detWork);
        return failed;
    }
    DbResult result = replaceDbFile(titPath, titWork);
    if (result.code != dbOk) {
        RemoveFileSynced(mark);
        discardWorkFile(titWork);
        discardWorkFile(detWork);
        return result;
    }
    // When this fails KORVA.TIT is already new: the mark and korva.dmp stay, so that the
    // next operation finishes the change instead of pairing new titles with old details.
    result = replaceDbFile(detPath, detWork);
    if (result.code != dbOk) return result;
    removeFile(mark);
    return dbDone();
}
