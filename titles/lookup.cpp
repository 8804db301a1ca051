#include "titles/lookup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "titles/work_files.h"

void trimRight(char* text) {
    size_t n = strlen(text);
    while (n > 1 && text[n - 1] == ' ') text[--n] = 0;
}

void toCapitals(char* text) {
    for (char* c = text; *c; c++) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
}

// Each letter a-z right behind a space becomes a capital, from the second character on.
static void capitaliseWords(char* text) {
    if (!text[0]) return;
    for (char* c = text + 1; *c; c++) {
        if (c[-1] == ' ' && *c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
}

// prefix + body, without the body's trailing spaces. The prefix stays whole even when the
// body is nothing but spaces: the editor and the save take the text behind it.
static void setText(char* text, size_t size, const char* prefix, const char* body) {
    joinText(text, size, prefix, body);
    size_t keep = strlen(prefix);
    size_t n = strlen(text);
    while (n > keep && text[n - 1] == ' ') text[--n] = 0;
}

// Texts of line j of a block whose disc title is `title`.
static void setBlockTexts(const LookupTexts& texts, const char* title, int j,
                          const DetailFields& fields) {
    char track[trackLimit + 1], artist[artistLimit + 1];
    joinText(track, sizeof track, "", fields.track);
    joinText(artist, sizeof artist, "", fields.artist);

    setText(texts.discTitle, 52, "CD: ", title[0] ? title : "no title");
    toCapitals(texts.discTitle);

    TrackInfo& info = texts.trackInfo[j];
    if (track[0]) {
        setText(info.trackText, sizeof info.trackText, "Track: ", track);
    } else {
        snprintf(info.trackText, sizeof info.trackText, "Track: track%d", j + 1);
    }
    capitaliseWords(info.trackText);
    setText(info.artistText, sizeof info.artistText, "Artist: ", artist[0] ? artist : "unknown");
    capitaliseWords(info.artistText);

    info.seconds = fields.seconds;
    texts.entrySecs[j] = fields.seconds;
}

// ---- The detail index ----
//
// The lookup reads the detail file once, front to back and only as far as it needs, and
// keeps what it has read in an index, so that a title whose block it has already passed
// (stored out of the titles' order) or that has no block costs no second reading.
//
// The lines are kept in pieces: a run of lines with one key, cut after maxTracks lines
// (the most a block holds). Every block the lookup compares starts a piece: either the
// first line of its title in the file, or the line where the block compared before it
// ended. A piece thus holds all that the comparison needs.

struct DetailPiece {
    int32_t firstLine;   // number of its first line among the detail lines
    long offset;         // the reader's count of bytes before its first line
    int32_t nextOfKey;   // the next piece with the same key, or -1
    int16_t lines;
    int16_t seconds[maxTracks];
};

// The pieces of one key, in the file's order. A slot is empty while firstPiece is -1.
struct DetailKey {
    uint32_t hash;
    int32_t textAt;      // the key in the index's texts
    int32_t firstPiece;
    int32_t lastPiece;
    int32_t nextPiece;   // its first piece at or after the place last asked for, or -1
};

struct DetailIndex {
    FILE* det;
    long position;                // bytes read from the file
    int32_t linesRead;
    char line[detailLineSize];    // the line read past the last piece: the next one's first
    long lineOffset;              // the count of bytes before it
    bool haveLine;
    bool seekable;                // ftell knew where the file stood at the start
    bool failed;                  // memory ran out
    DetailPiece* pieces;
    int32_t pieceCount;
    int32_t pieceCapacity;
    DetailKey* keys;              // open addressing; keyCapacity is a power of two
    int32_t keyCount;
    int32_t keyCapacity;
    char* texts;                  // the keys, each ended by a zero
    int32_t textsLength;
    int32_t textsCapacity;
};

static void openDetailIndex(DetailIndex* index, FILE* det) {
    memset(index, 0, sizeof *index);
    index->det = det;
    long start = ftell(det);
    index->seekable = start >= 0;
    index->position = start >= 0 ? start : 0;
}

static void closeDetailIndex(DetailIndex* index) {
    free(index->pieces);
    free(index->keys);
    free(index->texts);
}

static uint32_t hashKey(const char* key) {
    uint32_t hash = 2166136261u;
    for (const char* c = key; *c; c++) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return hash;
}

// The slot of `key`, or the free slot where it would go.
static DetailKey* slotOf(const DetailIndex* index, const char* key, uint32_t hash) {
    uint32_t mask = static_cast<uint32_t>(index->keyCapacity) - 1;
    for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
        DetailKey* slot = &index->keys[at];
        if (slot->firstPiece < 0) return slot;
        if (slot->hash == hash && strcmp(index->texts + slot->textAt, key) == 0) return slot;
    }
}

// Keeps the table at most half full, so that a free slot ends every search.
static bool growKeys(DetailIndex* index) {
    if (index->keyCount * 2 < index->keyCapacity) return true;
    int32_t capacity = index->keyCapacity ? index->keyCapacity * 2 : 1024;
    DetailKey* keys = static_cast<DetailKey*>(malloc(sizeof(DetailKey) * static_cast<size_t>(capacity)));
    if (!keys) return false;
    for (int32_t i = 0; i < capacity; i++) keys[i].firstPiece = -1;
    uint32_t mask = static_cast<uint32_t>(capacity) - 1;
    for (int32_t i = 0; i < index->keyCapacity; i++) {
        const DetailKey& old = index->keys[i];
        if (old.firstPiece < 0) continue;
        uint32_t at = old.hash & mask;
        while (keys[at].firstPiece >= 0) at = (at + 1) & mask;
        keys[at] = old;
    }
    free(index->keys);
    index->keys = keys;
    index->keyCapacity = capacity;
    return true;
}

static bool keepText(DetailIndex* index, const char* key, int32_t* at) {
    int32_t length = static_cast<int32_t>(strlen(key)) + 1;
    if (index->textsLength + length > index->textsCapacity) {
        int32_t capacity = index->textsCapacity ? index->textsCapacity * 2 : 16384;
        void* grown = realloc(index->texts, static_cast<size_t>(capacity));
        if (!grown) return false;
        index->texts = static_cast<char*>(grown);
        index->textsCapacity = capacity;
    }
    *at = index->textsLength;
    memcpy(index->texts + index->textsLength, key, static_cast<size_t>(length));
    index->textsLength += length;
    return true;
}

// The pieces of `key`, or null when none has been read.
static DetailKey* findKey(const DetailIndex* index, const char* key, uint32_t hash) {
    if (index->keyCapacity == 0) return nullptr;
    DetailKey* slot = slotOf(index, key, hash);
    return slot->firstPiece >= 0 ? slot : nullptr;
}

static bool readDetailLine(DetailIndex* index) {
    index->lineOffset = index->position;
    index->haveLine = readDbLineCounting(index->det, index->line, sizeof index->line, &index->position);
    if (index->haveLine) index->linesRead++;
    return index->haveLine;
}

static bool addPiece(DetailIndex* index, const DetailPiece& piece, const char* key) {
    if (index->pieceCount == index->pieceCapacity) {
        int32_t capacity = index->pieceCapacity ? index->pieceCapacity * 2 : 1024;
        void* grown = realloc(index->pieces, sizeof(DetailPiece) * static_cast<size_t>(capacity));
        if (!grown) return false;
        index->pieces = static_cast<DetailPiece*>(grown);
        index->pieceCapacity = capacity;
    }
    int32_t number = index->pieceCount++;
    index->pieces[number] = piece;
    // A key longer than a title's is kept out of the table: no title can name it.
    if (strlen(key) > static_cast<size_t>(titleLimit)) return true;
    uint32_t hash = hashKey(key);
    DetailKey* slot = findKey(index, key, hash);
    if (slot) {
        index->pieces[slot->lastPiece].nextOfKey = number;
        if (slot->nextPiece < 0) slot->nextPiece = number;
    } else {
        int32_t at;
        if (!growKeys(index) || !keepText(index, key, &at)) return false;
        slot = slotOf(index, key, hash);
        *slot = DetailKey{hash, at, number, number, number};
        index->keyCount++;
    }
    slot->lastPiece = number;
    return true;
}

// Reads the next piece into the index; its number, or -1 at the end of the file (or when
// memory runs out).
static int32_t readPiece(DetailIndex* index) {
    if (index->failed || (!index->haveLine && !readDetailLine(index))) return -1;
    char key[detailLineSize];
    keyField(index->line, key, sizeof key);
    DetailPiece piece = {index->linesRead - 1, index->lineOffset, -1, 0, {}};
    do {
        piece.seconds[piece.lines++] = secondsOf(index->line);
        index->haveLine = false;
    } while (piece.lines < maxTracks && readDetailLine(index) && keyIs(index->line, key));
    if (!addPiece(index, piece, key)) {
        index->failed = true;
        return -1;
    }
    return index->pieceCount - 1;
}

// The first piece of `title` at or after piece `from`, reading on as far as it takes;
// -1 when the file has none there.
static int32_t findBlockAhead(DetailIndex* index, const char* title, int32_t from) {
    uint32_t hash = hashKey(title);
    if (DetailKey* known = findKey(index, title, hash)) {
        // `from` only grows from one title to the next: each piece is passed here once.
        while (known->nextPiece >= 0 && known->nextPiece < from)
            known->nextPiece = index->pieces[known->nextPiece].nextOfKey;
        if (known->nextPiece >= 0) return known->nextPiece;
    }
    for (;;) {
        int32_t number = readPiece(index);
        if (number < 0) return -1;
        DetailKey* known = findKey(index, title, hash);
        if (known && known->lastPiece == number) return number;
    }
}

// Compares the block with the disc. entrySecs takes its SECONDS whether it matches or not.
static bool blockMatches(const DetailPiece& block, int numTracks, int16_t* entrySecs) {
    // A disc without tracks is no disc: it matches nothing.
    bool matching = block.lines == numTracks && numTracks > 0;
    for (int t = 0; t < block.lines; t++) {
        entrySecs[t] = block.seconds[t];
        matching = matching && block.seconds[t] == static_cast<int>(state.trackSecs[t + 1]);
    }
    return matching;
}

// Reads the matching block's lines again, from where it starts, to form its texts.
static bool readBlockTexts(DetailIndex* index, const DetailPiece& block, const char* title,
                           const LookupTexts& texts) {
    if (!index->seekable || fseek(index->det, block.offset, SEEK_SET) != 0) return false;
    char line[detailLineSize];
    DetailFields fields;
    for (int t = 0; t < block.lines; t++) {
        if (!readDbLine(index->det, line, sizeof line) || !keyIs(line, title)) return false;
        fieldsOf(line, &fields);
        setBlockTexts(texts, title, t, fields);
    }
    return true;
}

bool scanForDisc(FILE* tit, FILE* det, const LookupTexts& texts, DbEntryPlace* place) {
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    char titleLine[titleLineSize];
    char title[titleLimit + 1];
    int32_t titleNumber = -1;  // of the title line just read
    // The piece the detail file is read on from: the one after the block last reached.
    int32_t cursor = 0;
    DetailIndex index;
    openDetailIndex(&index, det);
    bool found = false;
    while (!found && readDbLine(tit, titleLine, sizeof titleLine)) {
        titleNumber++;
        if (!strchr(titleLine, '\n')) {
            // A title line longer than any writer makes is passed over whole; its pieces
            // are no titles.
            skipRestOfLine(tit);
            continue;
        }
        keyField(titleLine, title, sizeof title);

        // The title's block is the next one of its title from the cursor on: detail lines
        // of other titles before it are passed over. When none is ahead, its block was
        // stored before the place reached (out of the titles' order): the first one of its
        // title in the file counts, and the cursor stays, so that the blocks of later
        // titles stay found. A title without a block (or with a key cut short) finds none.
        int32_t number = findBlockAhead(&index, title, cursor);
        bool ahead = number >= 0;
        if (!ahead) {
            DetailKey* known = findKey(&index, title, hashKey(title));
            number = known ? known->firstPiece : -1;
        }
        if (index.failed) break;
        if (number < 0) continue;
        const DetailPiece& block = index.pieces[number];
        if (blockMatches(block, numTracks, texts.entrySecs)) {
            found = readBlockTexts(&index, block, title, texts);
            if (!found) break;
            place->titleLine = titleNumber;
            place->detailLine = block.firstLine;
            joinText(place->key, sizeof place->key, "", title);
        } else if (ahead) {
            cursor = number + 1;
        }
    }
    if (index.failed) errno = ENOMEM;
    closeDetailIndex(&index);
    return found;
}

static void setDefaultTexts() {
    snprintf(state.discTitle, sizeof state.discTitle, "CD: No Title");
    for (int j = 0; j < maxTracks; j++) {
        TrackInfo& info = state.trackInfo[j];
        snprintf(info.trackText, sizeof info.trackText, "Track: Track%d", j + 1);
        snprintf(info.artistText, sizeof info.artistText, "Artist: Unknown");
        info.seconds = 0;
    }
}

// Opens a database file for the lookup, creating it empty when it does not exist.
static FILE* openForLookup(const char* path) {
    FILE* file = openDbFile(path);
    if (!file && errno == ENOENT) {
        FILE* created = fopen(path, "abe");
        if (!created) return nullptr;
        fclose(created);
        file = openDbFile(path);
    }
    return file;
}

DbResult lookupDisc() {
    state.discFound = 0;
    DbSession session;
    DbResult opened = openDbSession(&session, state.titPath, state.detPath);
    if (opened.code != dbOk) return opened;
    FILE* tit = openForLookup(state.titPath);
    FILE* det = tit ? openForLookup(state.detPath) : nullptr;
    if (!tit || !det) {
        DbResult failed = dbFailed(dbCantOpen, errno);
        if (tit) fclose(tit);
        closeDbSession(&session);
        return failed;
    }
    LookupTexts texts = {state.discTitle, state.trackInfo, state.entrySecs};
    DbEntryPlace place;
    errno = 0;
    bool found = scanForDisc(tit, det, texts, &place);
    if (ferror(tit) || ferror(det) || (!found && errno == ENOMEM)) {
        // A read error is not the end of the database: report it, find nothing.
        DbResult failed = dbFailed(dbCantOpen, errno);
        fclose(tit);
        fclose(det);
        closeDbSession(&session);
        return failed;
    }
    if (found) {
        state.discFound = 1;
        state.foundEntry = place;
    } else {
        setDefaultTexts();
    }
    fclose(tit);
    fclose(det);
    closeDbSession(&session);
    return dbDone();
}
