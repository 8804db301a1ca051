// The disc lookup: finds the inserted disc (numTracks, trackSecs) in the title database
// and fills discTitle and trackInfo with its texts, or with the defaults of a disc that
// is not stored.
#pragma once

#include <cstdio>

#include "app/state.h"
#include "titles/db_files.h"

// Sets discFound, discTitle, trackInfo, entrySecs and foundEntry. A missing database file
// is created empty. When the files cannot be opened it returns dbCantOpen and leaves the
// texts as they were; the caller shows "Can't Open Datafile" (dbFailureText) in a message
// box owned by its window.
DbResult lookupDisc();

// Removes spaces from the end of `text`; its first character stays.
void trimRight(char* text);

// Where the lookup writes what it reads: the state's fields, or scratch copies.
struct LookupTexts {
    char* discTitle;        // 52 characters
    TrackInfo* trackInfo;   // maxTracks records
    int16_t* entrySecs;     // maxTracks values
};

// The lookup's single pass over both open files: true when an entry matches the disc,
// with its place and its texts written to `texts` (records behind its tracks are left as
// they were). entrySecs holds the SECONDS of the block compared last. Each file is read
// once, whatever the order of the blocks; false with errno ENOMEM when the memory for
// the index of the detail file runs out.
bool scanForDisc(FILE* tit, FILE* det, const LookupTexts& texts, DbEntryPlace* place);

// Letters a-z of `text` in capitals.
void toCapitals(char* text);
