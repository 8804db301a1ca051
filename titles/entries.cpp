#include "titles/entries.h"

#include <cerrno>
#include <cstring>

#include "app/state.h"
#include "titles/lookup.h"
#include "titles/work_files.h"

// One database file being copied into its work file.
struct Rewrite {
    FILE* db;  // null when the database file does not exist yet
    FILE* work;
    char workPath[pathSize + 16];
    DbRawLine raw;  // the line last read, as it stands in the file
    bool ok;
};

// Opens `dbPath` for reading (a missing file reads as empty) and creates its work file.
static DbResult beginRewrite(Rewrite* rewrite, const char* dbPath, const char* workPath) {
    rewrite->raw = DbRawLine{};
    rewrite->db = openDbFile(dbPath);
    if (!rewrite->db && errno != ENOENT) return dbFailed(dbCantOpen, errno);
    snprintf(rewrite->workPath, sizeof rewrite->workPath, "%s", workPath);
    rewrite->work = createWorkFile(workPath, dbPath);
    if (!rewrite->work) {
        DbResult failed = dbFailed(dbCantWrite, errno);
        if (rewrite->db) fclose(rewrite->db);
        return failed;
    }
    rewrite->ok = true;
    return dbDone();
}

// Next line of the database file that holds a record, false at its end: its bytes in
// rewrite->raw, its first record line in `line` and in `records` how many the readers
// count in it (more than one for a line longer than a piece). Blank and one-character
// lines, which hold none, are left out of the copy.
static bool nextLine(Rewrite* rewrite, char* line, int size, int* records) {
    line[0] = 0;
    if (!rewrite->ok || !rewrite->db) {
        rewrite->raw.length = 0;
        return false;
    }
    while (readRawDbLine(rewrite->db, &rewrite->raw)) {
        *records = recordsOfRawLine(rewrite->raw, line, size);
        if (*records > 0) return true;
    }
    return false;
}

// A line the rewrite keeps goes into the work file byte for byte.
static void keepLine(Rewrite* rewrite) { rewrite->ok = copyRawDbLine(rewrite->work, rewrite->raw); }

// Copies a last line without line end as it stood, then finishes the work file. A read
// error ends the rewrite too: the copy would lack the rest of the file.
static DbResult endRewrite(Rewrite* rewrite) {
    DbResult result = dbDone();
    if (rewrite->ok && rewrite->raw.length >= 2) keepLine(rewrite);
    if (!rewrite->ok) {
        result = dbFailed(dbCantWrite, errno);
    } else if (rewrite->db && (ferror(rewrite->db) || rewrite->raw.failed)) {
        result = dbFailed(dbCantOpen, errno);
    }
    freeRawDbLine(&rewrite->raw);
    if (rewrite->db) fclose(rewrite->db);
    if (result.code != dbOk) {
        discardWorkFile(rewrite->workPath, rewrite->work);
        return result;
    }
    return finishWorkFile(rewrite->work, rewrite->workPath);
}

static void abandonRewrite(Rewrite* rewrite) {
    freeRawDbLine(&rewrite->raw);
    if (rewrite->db) fclose(rewrite->db);
    discardWorkFile(rewrite->workPath, rewrite->work);
}

// A change to both database files: the locked session and the work files' paths.
struct DbChange {
    DbSession session;
    char titWork[pathSize + 16];
    char detWork[pathSize + 16];
};

static DbResult beginChange(DbChange* change) {
    DbResult opened = openDbSession(&change->session, state.titPath, state.detPath);
    if (opened.code != dbOk) return opened;
    titWorkPath(state.titPath, change->titWork, sizeof change->titWork);
    detWorkPath(state.detPath, change->detWork, sizeof change->detWork);
    return dbDone();
}

// ---- Save ----

// `length` characters at `from`, cleaned and cut to `limit`, behind `prefix`.
static void setListText(char* text, size_t size, const char* prefix, const char* from,
                        int length, int limit) {
    char run[2049];
    if (length > 2048) length = 2048;
    memcpy(run, from, static_cast<size_t>(length));
    run[length] = 0;
    char field[trackLimit + 1];
    cleanField(run, limit, field);
    joinText(text, size, prefix, field);
}

// Takes the track titles and artists out of the editor's list text, one line a track.
static void parseTrackList(const char* list, int numTracks, TrackInfo* info) {
    int length = static_cast<int>(strlen(list));
    int start = 0;
    int j = 0;
    for (; j < numTracks; j++) {
        int tab = start;
        while (tab < length - 1 && list[tab] != '\t') tab++;
        if (tab >= length - 1) break;
        int cr = tab + 1;
        while (cr < length - 1 && list[cr] != '\r') cr++;
        if (cr >= length - 1) break;
        setListText(info[j].trackText, sizeof info[j].trackText, "Track: ", list + start,
                    tab - start, trackLimit);
        setListText(info[j].artistText, sizeof info[j].artistText, "Artist: ", list + tab + 1,
                    cr - tab - 1, artistLimit);
        info[j].seconds = static_cast<int16_t>(state.trackSecs[j + 1]);
        start = cr + 2;
    }
    for (; j < numTracks; j++) {
        snprintf(info[j].trackText, sizeof info[j].trackText, "Track: Track%d", j + 1);
        snprintf(info[j].artistText, sizeof info[j].artistText, "Artist: Unknown");
        info[j].seconds = static_cast<int16_t>(state.trackSecs[j + 1]);
    }
}

// The remembered entry still stands at its place: its title line, and its block of
// numTracks lines with the disc's track lengths.
static bool entryStandsAt(FILE* tit, FILE* det, const DbEntryPlace& place, int numTracks) {
    char line[detailLineSize];
    char key[titleLimit + 1];
    int32_t number = -1;
    bool atPlace = false;
    bool whole = true;
    // Title lines are counted as the lookup counts them: a line over the line length as one.
    while (!atPlace && readDbLine(tit, line, titleLineSize)) {
        whole = strchr(line, '\n') != nullptr;
        if (!whole) skipRestOfLine(tit);
        atPlace = ++number == place.titleLine;
    }
    if (!atPlace || !whole) return false;
    keyField(line, key, sizeof key);
    if (strcmp(key, place.key) != 0) return false;

    number = -1;
    atPlace = false;
    while (!atPlace && readDbLine(det, line, detailLineSize)) atPlace = ++number == place.detailLine;
    if (!atPlace) return false;
    DetailFields fields;
    for (int j = 0; j < numTracks; j++) {
        if (j > 0 && !readDbLine(det, line, detailLineSize)) return false;
        if (!keyIs(line, place.key)) return false;
        fieldsOf(line, &fields);
        if (fields.seconds != static_cast<int>(state.trackSecs[j + 1])) return false;
    }
    return true;
}

// Where the entry that the last lookup matched stands now. Normally where the lookup saw
// it; if the files were changed since (by hand, or by a delete), the lookup's pass is run
// again and its match counts only under the same title.
static bool locateEntry(FILE* tit, FILE* det, int numTracks, DbEntryPlace* place) {
    if (!tit || !det) return false;
    const DbEntryPlace& seen = state.foundEntry;
    bool found = entryStandsAt(tit, det, seen, numTracks);
    if (found) {
        *place = seen;
    } else {
        rewind(tit);
        rewind(det);
        char discTitle[52];
        TrackInfo trackInfo[maxTracks];
        int16_t entrySecs[maxTracks];
        LookupTexts scratch = {discTitle, trackInfo, entrySecs};
        found = scanForDisc(tit, det, scratch, place) && strcmp(place->key, seen.key) == 0;
        if (!found) *place = DbEntryPlace{-1, -1, ""};
    }
    rewind(tit);
    rewind(det);
    return found;
}

static DbResult rewriteTitles(Rewrite* rewrite, int32_t replaceAt, const char* title,
                              int count, int32_t* newLine) {
    char line[titleLineSize];
    int32_t number = 0;  // a title line over the line length counts once, as in the lookup
    int records = 0;
    *newLine = -1;
    while (nextLine(rewrite, line, sizeof line, &records)) {
        if (number == replaceAt) {
            rewrite->ok = writeTitleLine(rewrite->work, title, count);
            *newLine = number;
        } else {
            keepLine(rewrite);
        }
        number++;
    }
    if (rewrite->ok && *newLine < 0) {
        rewrite->ok = writeTitleLine(rewrite->work, title, count);
        *newLine = number;
    }
    return endRewrite(rewrite);
}

static bool writeBlock(FILE* work, const char* title, const TrackInfo* info, int count) {
    bool ok = true;
    for (int j = 0; ok && j < count; j++) {
        ok = writeDetailLine(work, title, info[j].trackText + strlen("Track: "),
                             info[j].artistText + strlen("Artist: "), info[j].seconds);
    }
    return ok;
}

static DbResult rewriteDetails(Rewrite* rewrite, int32_t replaceAt, const char* title,
                               const TrackInfo* info, int count, int32_t* newLine) {
    char line[detailLineSize];
    int32_t number = 0;   // of the first record of the line read
    int32_t written = 0;  // records in the work file
    int records = 0;
    *newLine = -1;
    while (nextLine(rewrite, line, sizeof line, &records)) {
        // A line of which the block holds a record is the block's.
        bool inBlock = replaceAt >= 0 && number < replaceAt + count && number + records > replaceAt;
        if (!inBlock) {
            keepLine(rewrite);
            written += records;
        } else if (*newLine < 0) {
            rewrite->ok = writeBlock(rewrite->work, title, info, count);
            *newLine = written;
            written += count;
        }
        number += records;
    }
    if (rewrite->ok && *newLine < 0) {
        rewrite->ok = writeBlock(rewrite->work, title, info, count);
        *newLine = written;
    }
    return endRewrite(rewrite);
}

DbResult saveEntry(const char* titleText, const char* listText) {
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    // Without track lengths the entry could never be found, and its lone title line would
    // hide every entry behind it from the lookup.
    if (numTracks == 0) return dbFailed(dbNoDisc, 0);

    // The new texts stay in scratch until both files are written, so that a failed save
    // changes neither the files nor the player's texts.
    char title[titleLimit + 1];
    cleanField(titleText, titleLimit, title);
    toCapitals(title);
    TrackInfo info[maxTracks];
    parseTrackList(listText, numTracks, info);

    DbChange change;
    DbResult result = beginChange(&change);
    if (result.code != dbOk) return result;

    Rewrite titles, details;
    result = beginRewrite(&titles, state.titPath, change.titWork);
    if (result.code == dbOk) {
        result = beginRewrite(&details, state.detPath, change.detWork);
        if (result.code != dbOk) abandonRewrite(&titles);
    }
    if (result.code != dbOk) {
        closeDbSession(&change.session);
        return result;
    }

    DbEntryPlace place = {-1, -1, ""};
    if (state.discFound) locateEntry(titles.db, details.db, numTracks, &place);
    int32_t newTitleLine = -1, newDetailLine = -1;
    result = rewriteTitles(&titles, place.titleLine, title, numTracks, &newTitleLine);
    if (result.code == dbOk) {
        result = rewriteDetails(&details, place.detailLine, title, info, numTracks,
                                &newDetailLine);
        if (result.code != dbOk) discardWorkFile(change.titWork);
    } else {
        abandonRewrite(&details);
    }
    if (result.code == dbOk)
        result = commitWorkFiles(state.titPath, change.titWork, state.detPath, change.detWork);
    closeDbSession(&change.session);
    if (result.code != dbOk) return result;

    snprintf(state.discTitle, sizeof state.discTitle, "CD: %s", title);
    for (int j = 0; j < numTracks; j++) state.trackInfo[j] = info[j];
    // The state now describes the entry as stored, so a second save replaces it too.
    state.discFound = 1;
    state.foundEntry.titleLine = newTitleLine;
    state.foundEntry.detailLine = newDetailLine;
    snprintf(state.foundEntry.key, sizeof state.foundEntry.key, "%s", title);
    return dbDone();
}

// ---- Search ----

DbResult searchEntry(const char* titleText, char* result, int size, bool* isStored) {
    result[0] = 0;
    if (isStored) *isStored = false;
    DbSession session;
    DbResult status = openDbSession(&session, state.titPath, state.detPath);
    if (status.code != dbOk) return status;
    FILE* tit = openDbFile(state.titPath);
    if (!tit && errno != ENOENT) status = dbFailed(dbCantOpen, errno);
    bool stored = false;
    char line[detailLineSize];
    while (tit && !stored && readDbLine(tit, line, titleLineSize)) stored = keyIs(line, titleText);
    if (tit) fclose(tit);

    FILE* det = stored ? openDbFile(state.detPath) : nullptr;
    if (stored && !det && errno != ENOENT) status = dbFailed(dbCantOpen, errno);
    size_t length = 0;
    bool full = false;
    DetailFields fields;
    while (det && !full && readDbLine(det, line, detailLineSize)) {
        if (!keyIs(line, titleText)) continue;
        fieldsOf(line, &fields);
        size_t add = strlen(fields.track) + strlen(fields.artist) + 3;
        full = length + add >= static_cast<size_t>(size);
        if (!full) length += static_cast<size_t>(
            snprintf(result + length, static_cast<size_t>(size) - length, "%s\t%s\r\n",
                     fields.track, fields.artist));
    }
    if (det) fclose(det);
    closeDbSession(&session);
    if (isStored) *isStored = stored;
    return status;
}

// ---- Delete ----

// Copies every line except those titled `titleText`; counts the lines left out.
static DbResult dropTitle(Rewrite* rewrite, const char* titleText, int size, int* dropped) {
    char line[detailLineSize];
    int records = 0;
    *dropped = 0;
    while (nextLine(rewrite, line, size, &records)) {
        if (keyIs(line, titleText)) {
            ++*dropped;
        } else {
            keepLine(rewrite);
        }
    }
    return endRewrite(rewrite);
}

DbResult deleteEntry(const char* titleText, bool* found) {
    if (found) *found = false;
    DbChange change;
    DbResult result = beginChange(&change);
    if (result.code != dbOk) return result;

    Rewrite titles, details;
    int droppedTitles = 0, droppedDetails = 0;
    result = beginRewrite(&titles, state.titPath, change.titWork);
    if (result.code == dbOk) result = dropTitle(&titles, titleText, titleLineSize, &droppedTitles);
    if (result.code == dbOk && droppedTitles == 0) {
        // Nothing stored under this title: both files stay as they are.
        discardWorkFile(change.titWork);
        closeDbSession(&change.session);
        return dbDone();
    }
    if (found && result.code == dbOk) *found = true;
    if (result.code == dbOk) {
        result = beginRewrite(&details, state.detPath, change.detWork);
        if (result.code == dbOk) result = dropTitle(&details, titleText, detailLineSize, &droppedDetails);
        if (result.code != dbOk) discardWorkFile(change.titWork);
    }
    if (result.code == dbOk) {
        if (droppedDetails == 0) discardWorkFile(change.detWork);
        result = commitWorkFiles(state.titPath, change.titWork, state.detPath,
                                 droppedDetails > 0 ? change.detWork : nullptr);
    }
    closeDbSession(&change.session);
    return result;
}
