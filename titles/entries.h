// Saving, searching and deleting entries of the title database, behind the disc editor's
// SAVE, SEARCH CD TITLE and DELETE CD TITLE. Save and delete rewrite the files through
// their work files (titles/work_files.h); a failure leaves both files as they were and
// returns what the caller shows in a message box (dbFailureText).
#pragma once

#include "titles/db_files.h"

// Stores the edited texts of the inserted disc: the title text (up to 79 characters)
// and the track list (one line per track: title, TAB, artist, CR LF). The entry that the
// last lookup matched is replaced where it stands; a disc that was not found is appended
// to both files. On success discTitle and trackInfo hold the saved texts.
DbResult saveEntry(const char* titleText, const char* listText);

// The stored tracks of every entry titled exactly `titleText`, one line each (track, TAB,
// artist, CR LF), in `result` of `size` bytes; empty when the title is not stored. Only
// whole lines are put in when the result would not fit. `stored`, when given, tells
// whether the title is stored at all.
DbResult searchEntry(const char* titleText, char* result, int size, bool* stored = nullptr);

// Removes every entry titled exactly `titleText` from both files. `found`, when given,
// tells whether there was one.
DbResult deleteEntry(const char* titleText, bool* found = nullptr);
