#include "titles/db_files.h"

#include <cerrno>
#include <cstring>

#include "app/state.h"

int dbLastError = 0;
int (*dbIoHook)(DbIoStep step) = nullptr;

int runDbIoHook(DbIoStep step) {
    int error = dbIoHook ? dbIoHook(step) : 0;
    if (error != 0) errno = error;
    return error;
}

const char* dbFailureText(DbResult result) {
    switch (result) {
    case dbOk: return "";
    case dbCantOpen: return "Can't Open Datafile";
    case dbCantWrite: return "Can't Write Datafile";
    case dbCantReplace: return "Can't Replace Datafile";
    case dbNoDisc: return "No Disc To Save";
    }
    return "";
}

// getc and ungetc that keep the reader's count of the bytes taken, when it is given.
static int takeByte(FILE* file, long* position) {
    int c = getc_unlocked(file);
    if (c != EOF && position) ++*position;
    return c;
}

static void giveBack(int c, FILE* file, long* position) {
    ungetc(c, file);
    if (position) --*position;
}

bool readDbLineCounting(FILE* file, char* line, int size, long* position) {
    for (;;) {
        int n = 0;
        bool atEnd = false;
        while (n < size - 1) {
            int c = takeByte(file, position);
            if (c == EOF) {
                atEnd = true;
                break;
            }
            // CR LF, LF and a lone CR (a file edited on another system) all end a line.
            if (c == '\r') {
                int next = takeByte(file, position);
                if (next != '\n' && next != EOF) giveBack(next, file, position);
                c = '\n';
            }
            // A zero byte would cut the text short and let a rewrite join two lines.
            if (c == 0) continue;
            line[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        line[n] = 0;
        if (atEnd) return false;
        if (line[n - 1] != '\n') {
            // A full piece: if nothing follows, it is a last line without line end.
            int next = takeByte(file, position);
            if (next == EOF) return false;
            giveBack(next, file, position);
        }
        if (n > 2) return true;
    }
}

bool readDbLine(FILE* file, char* line, int size) { return readDbLineCounting(file, line, size, nullptr); }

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
    return strlen(title) == n && memcmp(line, title, n) == 0;
}

// Copies the field that starts at `from` up to the next '#' or the line's end (its LF
// not included) and returns where the next field starts, or null when this was the last.
static const char* takeField(const char* from, char* out) {
    const char* end = from;
    while (*end && *end != '#' && *end != '\n') end++;
    memcpy(out, from, static_cast<size_t>(end - from));
    out[end - from] = 0;
    return *end == '#' ? end + 1 : nullptr;
}

// The decimal value of the digits at `at`. A stored length beyond 16 bits cannot be a
// track's; it is kept out of the range of any.
static int16_t secondsAt(const char* at) {
    long value = 0;
    while (*at >= '0' && *at <= '9') {
        if (value < 100000) value = value * 10 + (*at - '0');
        at++;
    }
    return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value);
}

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
    return writeText(file, text) && !ferror(file);
}

bool writeTitleLine(FILE* file, const char* title, int count) {
    char cleanTitle[titleLimit + 1];
    cleanField(title, titleLimit, cleanTitle);
    char line[titleLineSize];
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
    snprintf(line, sizeof line, "%s#%s#%s#%d\n", cleanTitle, cleanTrack, cleanArtist,
             static_cast<int16_t>(seconds));
    return writeLine(file, line);
}

bool copyDbLine(FILE* file, const char* line) {
    if (!writeLine(file, line)) return false;
    // A piece of a longer line becomes a line of its own, as every reader already sees it.
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] != '\n') return writeText(file, "\n") && !ferror(file);
    return true;
}

bool copyDbTail(FILE* file, const char* tail) {
    if (runDbIoHook(dbStepWrite) != 0) return false;
    size_t n = strlen(tail);
    return fwrite(tail, 1, n, file) == n && !ferror(file);
}
