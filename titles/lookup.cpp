#include "titles/lookup.h"

#include <cerrno>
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

bool scanForDisc(FILE* tit, FILE* det, const LookupTexts& texts, DbEntryPlace* place) {
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    char titleLine[titleLineSize];
    char detailLine[detailLineSize];
    char title[titleLimit + 1];
    // Lines of the block read so far, while they still match the disc. Only a matching
    // block's texts are formed: those of the others would be overwritten by the next
    // block or by the defaults.
    char block[maxTracks][detailLineSize];
    bool pending = false;      // detailLine holds the line that ended the last block
    int32_t titleNumber = -1;  // of the title line just read
    int32_t detailNumber = -1; // of the detail line last read

    while (readDbLine(tit, titleLine, sizeof titleLine)) {
        titleNumber++;
        if (!strchr(titleLine, '\n')) {
            // A title line longer than any writer makes is passed over whole; its pieces
            // are no titles.
            skipRestOfLine(tit);
            continue;
        }
        keyField(titleLine, title, sizeof title);

        // Find the block: detail lines of other titles before it are passed over. A title
        // without a block of its own (or with a key cut short) finds none; the detail file
        // is then read on from where it stood, so that the blocks of later titles stay
        // found.
        long resumeAt = ftell(det);
        int32_t resumeNumber = detailNumber;
        bool resumePending = pending;
        char resumeLine[detailLineSize];
        if (pending) memcpy(resumeLine, detailLine, sizeof detailLine);
        bool have = pending;
        pending = false;
        if (!have) {
            have = readDbLine(det, detailLine, sizeof detailLine);
            if (have) detailNumber++;
        }
        while (have && !keyIs(detailLine, title)) {
            have = readDbLine(det, detailLine, sizeof detailLine);
            if (have) detailNumber++;
        }
        // A block stored before the place reached (out of the titles' order) is looked for
        // from the start; the detail file is then read on from where it stood.
        bool fromStart = !have;
        if (fromStart) {
            if (fseek(det, 0, SEEK_SET) != 0) return false;
            detailNumber = -1;
            do {
                have = readDbLine(det, detailLine, sizeof detailLine);
                if (have) detailNumber++;
            } while (have && !keyIs(detailLine, title));
        }
        auto resume = [&] {
            if (resumeAt < 0 || fseek(det, resumeAt, SEEK_SET) != 0) return false;
            detailNumber = resumeNumber;
            pending = resumePending;
            if (pending) memcpy(detailLine, resumeLine, sizeof detailLine);
            return true;
        };
        if (!have) {
            if (!resume()) return false;
            continue;
        }
        int32_t blockStart = detailNumber;

        int j = 0;
        bool matching = true;
        while (have) {
            int16_t seconds = secondsOf(detailLine);
            texts.entrySecs[j] = seconds;
            matching = matching && j < numTracks && seconds == static_cast<int>(state.trackSecs[j + 1]);
            if (matching) memcpy(block[j], detailLine, strlen(detailLine) + 1);
            j++;
            if (j == maxTracks) break;
            have = readDbLine(det, detailLine, sizeof detailLine);
            if (!have) break;
            detailNumber++;
            if (!keyIs(detailLine, title)) {
                pending = true;
                break;
            }
        }

        // A disc without tracks is no disc: it matches nothing.
        if (matching && j == numTracks && numTracks > 0) {
            DetailFields fields;
            for (int t = 0; t < j; t++) {
                fieldsOf(block[t], &fields);
                setBlockTexts(texts, title, t, fields);
            }
            place->titleLine = titleNumber;
            place->detailLine = blockStart;
            joinText(place->key, sizeof place->key, "", title);
            return true;
        }
        if (fromStart && !resume()) return false;
    }
    return false;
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
    bool found = scanForDisc(tit, det, texts, &place);
    if (ferror(tit) || ferror(det)) {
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
