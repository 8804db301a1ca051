// Files rewritten whole and safely: a work file beside the file, put completely on disk,
// then renamed over it, under a lock on the directory that writers in other processes
// share. The title database and the profile files are both written this way.
#pragma once

#include <string>

#include "platform/kernel/fd.h"

namespace korva::kernel::files {

// Opens `path` (O_RDONLY or O_WRONLY, links followed) without ever blocking on it: a
// FIFO or a device opens non-blocking and is refused after fstat. Only a regular file is
// kept, returned in blocking mode. Fails with errno EISDIR for a directory, EINVAL for
// any other kind of file.
Fd openRegular(const std::string& path, int flags);

// The directory part of `path` ("." without one).
std::string directoryOf(const std::string& path);
// `path` with its symbolic links resolved, so that the file it names is replaced in its
// own directory and the link stays; the path itself when it is no link (or dangles).
std::string followLink(const std::string& path);

// Locks the directory holding `path` against the same lock in other processes (and
// other descriptors of this one), waiting up to `waitMs` for its holder. Not ok (errno
// set) when the directory cannot be opened or stays locked.
Fd lockDirectory(const std::string& path, int waitMs);

// Creates the work file `workPath` empty, with the permissions of `targetPath` when that
// exists. A work file left by a killed writer (or anything planted under its name) is
// removed first, never opened or followed.
Fd createWork(const std::string& workPath, const std::string& targetPath);
// Puts the written work file on disk and closes it; false (errno set) when its content
// may not have reached the disk. The descriptor is closed in any case.
bool finishWork(Fd& work);

// Puts the finished work file in the place of `targetPath` with one rename, so that the
// target exists at every moment with its old or its new content, and syncs the
// directory. A link is followed: the file it names is replaced. Where the work file lies
// in another directory or file system, it is copied beside the target first. On failure
// (errno set) the target is untouched and the work file stays.
bool replaceWith(const std::string& targetPath, const std::string& workPath);

// Puts the directory entries of `path`'s directory on disk.
void syncDirectoryOf(const std::string& path);

}  // namespace korva::kernel::files
