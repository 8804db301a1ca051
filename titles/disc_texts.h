// The texts a disc carries (a drive's CD-Text, an image sheet's TITLE and PERFORMER) made
// an entry of the title database, for a disc that the lookup did not find: the entry is
// saved as the disc editor's SAVE saves one, so that the lookup finds the disc from then
// on and the editor can correct it.
#pragma once

#include "app/state.h"
#include "titles/db_files.h"

// Longest disc text kept, in bytes of UTF-8.
constexpr int discTextSize = 161;

struct DiscTrackTexts {
    char title[discTextSize];
    char performer[discTextSize];
};

// UTF-8, as cdGetDiscText gives them; "" where the disc has no such text.
struct DiscTexts {
    char title[discTextSize];
    char performer[discTextSize];
    DiscTrackTexts tracks[maxTracks];  // of tracks 1 to numTracks
};

// Saves the texts as the entry of the inserted disc (numTracks, trackSecs), converted to
// the database's code page: the disc's title (its performer when it has no title), and a
// track's title and performer (the disc's when the track has none). `stored` tells whether
// there was anything to save: a disc without a title or performer is left as it is. On
// success the player's texts hold the entry, as after a save.
DbResult storeDiscTexts(const DiscTexts& texts, bool* stored);
