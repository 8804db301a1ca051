// Rewriting the title database safely. A rewrite copies a database file into its work
// file beside it (korva.tmp for KORVA.TIT, korva.dmp for KORVA.DET), puts the work file
// completely on disk and only then renames it over the database file.
//
// When both files change, a commit mark (korva.cmt) is created once both work files are
// complete; from then on the change counts as made. Every operation starts by finishing
// a marked change that a killed process left behind, or by removing unmarked work files,
// so that the two files are always seen together, both old or both new.
#pragma once

#include <cstdio>

#include "titles/db_files.h"

// The database directory, locked while an operation runs, so that another process (the
// player and the console tool at once) never sees or removes a rewrite half done.
struct DbSession {
    int dirFd;
};

// Locks the directory of `titPath` and completes or clears an interrupted rewrite.
// Fails (dbCantOpen) when the directory cannot be opened or stays locked for seconds.
DbResult openDbSession(DbSession* session, const char* titPath, const char* detPath);
void closeDbSession(DbSession* session);

// `name` in the directory of `dbPath`.
void pathBeside(const char* dbPath, const char* name, char* out, int size);
void titWorkPath(const char* titPath, char* out, int size);
void detWorkPath(const char* detPath, char* out, int size);

// Opens a database file for reading; null with errno ENOENT when it does not exist (and
// EINVAL, never waiting, for a FIFO or a device).
FILE* openDbFile(const char* path);

// Creates an empty work file, with the permissions of `dbPath` when that exists.
FILE* createWorkFile(const char* workPath, const char* dbPath);
// Flushes, syncs and closes the work file; on failure removes it.
DbResult finishWorkFile(FILE* work, const char* workPath);
// Closes (when `work` is given) and removes an unwanted work file.
void discardWorkFile(const char* workPath, FILE* work = nullptr);

// Puts the finished work files in place: either of them may be null (that file stays).
// With both, the change is marked first, so that it is made whole or not at all.
DbResult commitWorkFiles(const char* titPath, const char* titWork, const char* detPath,
                         const char* detWork);

// Puts the closed work file in the closed database file's place (the file a link names, in
// its own directory): one rename, so that the
// database file exists at every moment with either its old or its new content. Where the
// two lie on different file systems the content is copied beside the database file first.
DbResult replaceDbFile(const char* dbPath, const char* workPath);
