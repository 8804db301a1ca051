/*
 * Turns the title database's bytes into lines and fields, and fields back into lines. Reading has
 * two routes: the record readers normalise line ends and cut long lines into pieces, while the raw
 * reader keeps a line's exact bytes so that it can be copied unchanged. One template splits
 * records for both a file and a raw line in memory, so both routes count records alike. Writers
 * clean the fields, format one line and send it through the I/O hook before touching the file.
 * Failures travel through errno, which the caller must read before another call changes it.
 */
#include "titles/db_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/state.h"

int (*dbIoHook)(DbIoStep step) = nullptr;

int runDbIoHook(DbIoStep step) {
    int error = dbIoHook ? dbIoHook(step) : 0;
    // Setting errno lets a hooked failure take the same path as a real one; on success errno is
    // left alone.
    if (error != 0) errno = error;
    return error;
}

DbResult dbDone() { return DbResult{}; }

DbResult dbFailed(DbCode code, int error) {
    DbResult result;
    result.code = code;
    if (error != 0) result.message = strerror(error);
    return result;
}

const char* dbFailureText(DbCode code) {
    switch (code) {
    case dbOk: return "";
    case dbCantOpen: return "Can't Open Datafile";
    case dbCantWrite: return "Can't Write Datafile";
    case dbCantReplace: return "Can't Replace Datafile";
    case dbNoDisc: return "No Disc To Save";
    }
    return "";
}

// Where readRecord takes its bytes from: a file (counting the bytes taken, when asked to)
// or the bytes of one line in memory.
struct FileBytes {
    FILE* file;
    long* position;
    int take() {
        int c = getc_unlocked(file);
        // The end of the file is not a byte, so it does not move the count.
        if (c != EOF && position) ++*position;
        return c;
    }
    void giveBack(int c) {
        ungetc(c, file);
        // The count follows the pushed-back byte: after a lone CR followed by A, it stands just
        // past the CR.
        if (position) --*position;
    }
};

struct MemoryBytes {
    const char* at;
    const char* end;
    // The cast keeps byte 0xFF from becoming a negative value that could be taken for EOF.
    int take() { return at < end ? static_cast<unsigned char>(*at++) : EOF; }
    void giveBack(int) { --at; }
};

// readDbLine's rules, whatever the bytes come from.
template <class Bytes>
static bool readRecord(Bytes& bytes, char* line, int size) {
    // Each pass builds one candidate line or piece; passes repeat until one is long enough to
    // return.
    for (;;) {
        int n = 0;
        bool atEnd = false;
        while (n < size - 1) {
            int c = bytes.take();
            if (c == EOF) {
                atEnd = true;
                break;
            }
            // CR LF, LF and a lone CR (a file edited on another system) all end a line.
            if (c == '\r') {
                // One byte of look-ahead tells CR LF from a lone CR; any other byte belongs to the
                // next line and goes back.
                int next = bytes.take();
                if (next != '\n' && next != EOF) bytes.giveBack(next);
                c = '\n';
            }
            // A zero byte would cut the text short.
            if (c == 0) continue;
            line[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        line[n] = 0;
        if (atEnd) return false;
        // Getting here without EOF means n is at least 1, so n - 1 is a valid index.
        if (line[n - 1] != '\n') {
            // A full piece: if nothing follows, it is a last line without line end.
            int next = bytes.take();
            if (next == EOF) return false;
            bytes.giveBack(next);
        }
        // The count includes the LF: "A" with its line end gives 2 and is skipped, "AB" gives 3
        // and is returned.
        if (n > 2) return true;
    }
}

bool readDbLine(FILE* file, char* line, int size) { return readDbLineCounting(file, line, size, nullptr); }

// The count is added to, not reset, so the caller sets its start value. Bytes passed by
// skipRestOfLine are not counted.
bool readDbLineCounting(FILE* file, char* line, int size, long* position) {
    FileBytes bytes = {file, position};
    return readRecord(bytes, line, size);
}

static bool appendRaw(DbRawLine* raw, char c) {
    if (raw->length == raw->capacity) {
        // Capacity runs 256, 512, 1024 and so on, so long lines need few reallocations.
        size_t capacity = raw->capacity ? raw->capacity * 2 : 256;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated, and freeRawDbLine must still find it.
        void* grown = realloc(raw->bytes, capacity);
        if (!grown) {
            raw->failed = true;
            errno = ENOMEM;
            return false;
        }
        raw->bytes = static_cast<char*>(grown);
        raw->capacity = capacity;
    }
    raw->bytes[raw->length++] = c;
    return true;
}

bool readRawDbLine(FILE* file, DbRawLine* raw) {
    // Only the length is reset: the buffer is reused for the next line, and `failed` stays set
    // until freeRawDbLine clears it.
    raw->length = 0;
    for (;;) {
        int c = getc_unlocked(file);
        if (c == EOF) return false;
        if (!appendRaw(raw, static_cast<char>(c))) return false;
        if (c == '\n') return true;
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next == '\n') return appendRaw(raw, '\n');
            if (next != EOF) ungetc(next, file);
            return true;
        }
    }
}

// With size 80, a line of 100 characters gives a piece of 79 and one of 21 plus LF, so 2 records.
// `size` must not exceed detailLineSize, the room in `piece`.
int recordsOfRawLine(const DbRawLine& raw, char* first, int size) {
    MemoryBytes bytes = {raw.bytes, raw.bytes + raw.length};
    first[0] = 0;
    int records = 0;
    char piece[detailLineSize];
    while (readRecord(bytes, records == 0 ? first : piece, size)) records++;
    return records;
}

void freeRawDbLine(DbRawLine* raw) {
    free(raw->bytes);
    *raw = DbRawLine{};
}

void skipRestOfLine(FILE* file) {
    for (;;) {
        int c = getc_unlocked(file);
        if (c == EOF || c == '\n') return;
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next != '\n' && next != EOF) ungetc(next, file);
            return;
        }
    }
}

static const char* keyEnd(const char* line) {
    const char* hash = strchr(line, '#');
    // Without a '#', the key runs to the terminator and so includes the LF: the line "ABC" with
    // its LF does not match the title "ABC".
    return hash ? hash : line + strlen(line);
}

void keyField(const char* line, char* key, int size) {
    size_t n = static_cast<size_t>(keyEnd(line) - line);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    memcpy(key, line, n);
    key[n] = 0;
}

bool keyIs(const char* line, const char* title) {
    size_t n = static_cast<size_t>(keyEnd(line) - line);
    // Lengths are compared first, so a title that is only the start of a key does not match.
    return strlen(title) == n && memcmp(line, title, n) == 0;
}

// Copies the field that starts at `from` up to the next '#' or the line's end (its LF
// not included) and returns where the next field starts, or null when this was the last.
static const char* takeField(const char* from, char* out) {
    const char* end = from;
    while (*end && *end != '#' && *end != '\n') end++;
    // No bound is checked here: `out` must have room for the whole rest of the line, as the
    // DetailFields arrays do for a line from readDbLine.
    memcpy(out, from, static_cast<size_t>(end - from));
    out[end - from] = 0;
    return *end == '#' ? end + 1 : nullptr;
}

// The decimal value of the digits at `at`. A stored length beyond 16 bits cannot be a
// track's; it is kept out of the range of any.
static int16_t secondsAt(const char* at) {
    long value = 0;
    while (*at >= '0' && *at <= '9') {
        // Stopping at six digits prevents overflow however long the digit run is; 123456 is then
        // returned as 32767.
        if (value < 100000) value = value * 10 + (*at - '0');
        at++;
    }
    return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value);
}

// "A#B#C#245" gives track B, artist C and 245 seconds; "A#B" stops after the track and leaves the
// defaults set first.
void fieldsOf(const char* line, DetailFields* fields) {
    fields->track[0] = 0;
    fields->artist[0] = 0;
    fields->seconds = 0;
    const char* at = strchr(line, '#');
    if (!at) return;
    at = takeField(at + 1, fields->track);
    if (!at) return;
    at = takeField(at, fields->artist);
    if (!at) return;
    fields->seconds = secondsAt(at);
}

int16_t secondsOf(const char* line) {
    const char* at = line;
    for (int hash = 0; hash < 3; hash++) {
        at = strchr(at, '#');
        if (!at) return 0;
        at++;
    }
    return secondsAt(at);
}

void cleanField(const char* text, int limit, char* out) {
    int n = 0;
    // The limit counts characters kept, not read: "A#BC" with limit 2 gives "AB".
    for (const char* c = text; *c && n < limit; c++) {
        if (*c == '#' || *c == '\t' || *c == '\r' || *c == '\n') continue;
        out[n++] = *c;
    }
    out[n] = 0;
}

void joinText(char* out, size_t size, const char* first, const char* second) {
    size_t n = 0;
    const char* parts[] = {first, second};
    for (const char* part : parts) {
        size_t length = strlen(part);
        // One byte stays reserved for the terminator, so `size` must be at least 1; once `first`
        // fills the buffer, `second` adds nothing.
        if (length > size - 1 - n) length = size - 1 - n;
        memcpy(out + n, part, length);
        n += length;
    }
    out[n] = 0;
}

// Writes `text`, turning each LF into CR LF as a text-mode file would.
static bool writeText(FILE* file, const char* text) {
    const char* at = text;
    while (*at) {
        const char* lf = strchr(at, '\n');
        size_t n = lf ? static_cast<size_t>(lf - at) : strlen(at);
        if (n > 0 && fwrite(at, 1, n, file) != n) return false;
        if (!lf) break;
        if (fwrite("\r\n", 1, 2, file) != 2) return false;
        at = lf + 1;
    }
    return true;
}

static bool writeLine(FILE* file, const char* text) {
    if (runDbIoHook(dbStepWrite) != 0) return false;
    // ferror also reports an earlier error on this stream, so one failed write makes the later
    // ones fail too.
    return writeText(file, text) && !ferror(file);
}

bool writeTitleLine(FILE* file, const char* title, int count) {
    char cleanTitle[titleLimit + 1];
    cleanField(title, titleLimit, cleanTitle);
    char line[titleLineSize];
    // At most 46 title characters, '#', an 11-character int, LF and terminator: 60 bytes, within
    // the 80.
    snprintf(line, sizeof line, "%s#%d\n", cleanTitle, count);
    return writeLine(file, line);
}

bool writeDetailLine(FILE* file, const char* title, const char* track, const char* artist,
                     int seconds) {
    char cleanTitle[titleLimit + 1], cleanTrack[trackLimit + 1], cleanArtist[artistLimit + 1];
    cleanField(title, titleLimit, cleanTitle);
    cleanField(track, trackLimit, cleanTrack);
    cleanField(artist, artistLimit, cleanArtist);
    char line[detailLineSize];
    // The fields take at most 131 characters, the separators 3, the number 6, LF and terminator 2:
    // 142 bytes of 256, so nothing is cut.
    snprintf(line, sizeof line, "%s#%s#%s#%d\n", cleanTitle, cleanTrack, cleanArtist,
             static_cast<int16_t>(seconds));
    return writeLine(file, line);
}

bool copyRawDbLine(FILE* file, const DbRawLine& raw) {
    if (runDbIoHook(dbStepWrite) != 0) return false;
    // Bytes go out without line-end conversion, and a last line without a line end does not gain
    // one.
    return fwrite(raw.bytes, 1, raw.length, file) == raw.length && !ferror(file);
}
