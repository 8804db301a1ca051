// The two files of the title database, KORVA.TIT (one title line a disc) and KORVA.DET
// (one detail line a track), and the line-level operations that the lookup, the save,
// the search and the delete share.
//
// Title line:  TITLE#COUNT            Detail line:  TITLE#TRACK#ARTIST#SECONDS
// On disk every line ends with CR LF; readers take CR LF, LF and a lone CR alike and hand
// out lines that end with a single LF.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/kernel/status.h"

// Read buffers: a title line is read 79 characters at a time, a detail line 255.
constexpr int titleLineSize = 80;
constexpr int detailLineSize = 256;

// Field limits of what the writers produce.
constexpr int titleLimit = 46;
constexpr int trackLimit = 43;
constexpr int artistLimit = 42;

// What an operation on the database came to: its code and, for a failure, the system's
// reason (the text of errno; empty when there is none). After any failure both database
// files are as they were; the caller shows dbFailureText of the code in a message box,
// and a tool prints the reason after it.
enum DbCode {
    dbOk = 0,
    dbCantOpen,     // a database file cannot be opened or created
    dbCantWrite,    // a work file cannot be created, written or flushed to disk
    dbCantReplace,  // a work file cannot be put in its database file's place
    dbNoDisc,       // a save without a disc: no track lengths to store
};
typedef korva::kernel::Status<DbCode> DbResult;
const char* dbFailureText(DbCode code);

// A success.
DbResult dbDone();
// A failure with `code`, its reason the text of `error` (an errno; none when 0).
DbResult dbFailed(DbCode code, int error);

// Next record line of a database file into `line` (size 80 or 256), keeping its LF.
// Lines of two characters or fewer, counting the line end, are skipped. A longer line
// comes in pieces of size - 1 characters; a piece without LF means more of the same line
// follows. Returns false at the end of the file; a last line without a line end is never
// returned: `line` then holds it (empty when the file ended with a line end), for a
// rewrite that keeps it as it stands.
bool readDbLine(FILE* file, char* line, int size);
// readDbLine that adds the bytes it takes from the file to *position, so that a reader can
// come back to a line it has passed (fseek to the count before the line) without asking
// the stream for its place at every line.
bool readDbLineCounting(FILE* file, char* line, int size, long* position);

// Reads past the rest of a line that readDbLine gave a piece of.
void skipRestOfLine(FILE* file);

// The characters before the first '#', or the whole line when it has none, cut to fit
// `size`.
void keyField(const char* line, char* key, int size);
// The line's key field is exactly `title`.
bool keyIs(const char* line, const char* title);

// Fields of a detail line; a missing field is empty, a missing SECONDS is 0.
struct DetailFields {
    char track[detailLineSize];
    char artist[detailLineSize];
    int16_t seconds;
};
void fieldsOf(const char* line, DetailFields* fields);
// SECONDS of a detail line alone, as fieldsOf gives it.
int16_t secondsOf(const char* line);

// `text` without '#', TAB, CR and LF, which would break the format, cut to `limit`
// characters; `out` holds at least limit + 1.
void cleanField(const char* text, int limit, char* out);

// `first` followed by `second`, cut to fit `size` bytes.
void joinText(char* out, size_t size, const char* first, const char* second);

// Writers. Each field is cleaned and cut to its limit; every line ends with CR LF.
// They return false when the write fails (errno tells why).
bool writeTitleLine(FILE* file, const char* title, int count);
bool writeDetailLine(FILE* file, const char* title, const char* track, const char* artist,
                     int seconds);
// One line of a database file as it stands on disk, through its line end (CR LF, LF or a
// lone CR), zero bytes and all: what a rewrite copies of a line it keeps, so that a line
// longer than the read buffers and a byte the readers leave out survive it.
struct DbRawLine {
    char* bytes;
    size_t length;
    size_t capacity;
    bool failed;  // memory ran out
};
// The next line into `raw`, which grows as it needs (freeRawDbLine frees it). False at the
// end of the file, with a last line without line end left in `raw`, and when memory runs
// out (`failed`, errno ENOMEM).
bool readRawDbLine(FILE* file, DbRawLine* raw);
// How many record lines readDbLine gives for the line (size 80 or 256): 0 for a blank or
// one-character line, more than one for a line longer than a piece; the first in `first`.
int recordsOfRawLine(const DbRawLine& raw, char* first, int size);
void freeRawDbLine(DbRawLine* raw);
// The line written as it stood.
bool copyRawDbLine(FILE* file, const DbRawLine& raw);

// Test hook, off (null) unless a test sets it: called before each step that changes a
// file; a non-zero result is an errno with which that step fails.
enum DbIoStep {
    dbStepCreate,  // create a work file or the commit mark
    dbStepWrite,   // write one line
    dbStepFlush,   // flush a work file's buffer
    dbStepSync,    // put a work file or a directory on disk
    dbStepClose,   // close a work file
    dbStepRename,  // rename a work file over its database file
    dbStepRemove,  // remove a work file or the commit mark
};
extern int (*dbIoHook)(DbIoStep step);
int runDbIoHook(DbIoStep step);
