// KERNEL: the module's file name, initialisation (profile) files, local memory and the
// string copy the player uses.
#pragma once

#include "platform/win16/types.h"

// The program file's full path (a Linux path: '/' separates directories). Copies at most
// size - 1 characters and a terminating 0; returns the number of characters copied.
int GetModuleFileName(HINSTANCE hInstance, LPSTR fileName, int size);

// Profile files. Sections and keys match without regard to case; keys and values are
// trimmed of blanks. A file name without a directory names a file in the program's
// directory. Files are written with CR LF line ends (and read with CR LF or LF), through a
// temporary file that replaces the old one only when it is complete.
//
// The value's leading digits; 0 when it starts with anything else; nDefault when the key
// (or the file) is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int nDefault, LPCSTR fileName);
// Copies the value (or the default, or "" for a null default) into buffer, cut to size - 1
// characters; returns the number of characters copied. A null key copies every key name
// of the section, a null section every section name, each ended by 0, the list by a
// second 0.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR lpDefault, LPSTR buffer, int size,
                            LPCSTR fileName);
// Sets key = value in section, creating the file and the section as needed; every other
// line stays as it was. A null value deletes the key, a null key the whole section.
// Returns FALSE when the file could not be read or written, or when a name or the value
// holds a line break (or a key holds '=', a section ']'), which the file cannot hold.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Local memory. A block is always reached through LocalLock, also a fixed one: a handle is
// a 16-bit value, not a pointer. Blocks are zero-filled whatever the flags.
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// NULL when the memory cannot be had.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
// Grows or shrinks a block, keeping its content; NULL (and the block unchanged) when that
// fails, or when the block is locked and LMEM_MOVEABLE is not given.
HLOCAL LocalReAlloc(HLOCAL hMem, UINT bytes, UINT flags);
// The block's memory (NULL for a bad handle); each lock counts until LocalUnlock.
char* LocalLock(HLOCAL hMem);
// FALSE when the block is no longer locked (or the handle is bad), TRUE while locks remain.
BOOL LocalUnlock(HLOCAL hMem);
// NULL on success, the handle itself when it is not a block.
HLOCAL LocalFree(HLOCAL hMem);
// Size in bytes; 0 for a bad handle.
UINT LocalSize(HLOCAL hMem);
// The handle of a block from a pointer LocalLock gave; NULL when it is none.
HLOCAL LocalHandle(const void* memory);

LPSTR lstrcpy(LPSTR dest, LPCSTR source);

// Text from outside the layer in its character set (code page 1252): this layer's own call.
// `text` is UTF-8 (a byte that is no part of valid UTF-8 is taken as 1252 already); a
// character 1252 lacks becomes its closest plain form (a letter without its accent) or
// '?'. The result is cut to size - 1 bytes; returns its length.
int AnsiFromUtf8(LPCSTR text, LPSTR out, int size);

// Files rewritten whole and safely: this layer's own calls (the original platform has no
// such), shared by the title database and the profile functions. A rewrite locks the
// directory, writes a work file beside the file, finishes it and puts it in the file's
// place with one rename, so that the file is at every moment whole, old or new. Streams
// are binary; errno tells why a call failed.
#include <cstdio>

// Locks the directory holding `path` against writers in other processes, waiting up to
// `waitMs` for one to finish. Returns the lock for UnlockFileDirectory, or -1.
int LockFileDirectory(LPCSTR path, UINT waitMs);
void UnlockFileDirectory(int lock);
// Opens a regular file for reading, links followed; never blocks on a FIFO or a device,
// which are refused (errno EINVAL; EISDIR for a directory; ENOENT when it is missing).
FILE* OpenRegularFile(LPCSTR path);
// Creates the empty work file `workPath` (removing a stale one, following no link) with
// the permissions of `targetPath`.
FILE* CreateWorkFile(LPCSTR workPath, LPCSTR targetPath);
// Flushes, syncs and closes a work file; FALSE when its content may not be on disk. The
// stream is closed in any case.
BOOL FinishWorkFile(FILE* work);
// Puts a finished work file in the place of `targetPath` (the file a link names, in its
// own directory) and syncs the directory; on failure the target is untouched.
BOOL ReplaceWithWorkFile(LPCSTR targetPath, LPCSTR workPath);
// Creates an empty file and puts its directory entry on disk (a mark that a change is
// complete).
BOOL CreateMarkFile(LPCSTR path);
// Removes a file (or link) and puts the directory entry's removal on disk.
BOOL RemoveFileSynced(LPCSTR path);
// Whether anything (a link too) exists under `path`.
BOOL FileExists(LPCSTR path);
