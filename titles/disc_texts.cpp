#include "titles/disc_texts.h"

#include <cstdio>

#include "platform/win16.h"
#include "titles/entries.h"

// UTF-8 `text` in the database's code page, with control characters as spaces and the
// characters that would break a line ('#', TAB, CR, LF) taken out, cut to `limit`.
static void fieldText(const char* text, int limit, char* out) {
    char converted[discTextSize];
    AnsiFromUtf8(text, converted, sizeof converted);
    for (char* c = converted; *c; c++) {
        auto u = static_cast<unsigned char>(*c);
        if ((u < 0x20 && *c != '\t' && *c != '\r' && *c != '\n') || u == 0x7F) *c = ' ';
    }
    cleanField(converted, limit, out);
}

DbResult storeDiscTexts(const DiscTexts& texts, bool* stored) {
    *stored = false;
    int numTracks = state.numTracks < maxTracks ? state.numTracks : maxTracks;
    const char* discName = texts.title[0] ? texts.title : texts.performer;
    if (!discName[0] || numTracks == 0) return dbDone();

    char title[titleLimit + 1];
    fieldText(discName, titleLimit, title);
    // One line a track as the editor's list holds it: title, TAB, artist, CR LF.
    static char list[maxTracks * (trackLimit + artistLimit + 4) + 1];
    size_t length = 0;
    for (int j = 0; j < numTracks; j++) {
        const DiscTrackTexts& track = texts.tracks[j];
        char name[trackLimit + 1], artist[artistLimit + 1];
        fieldText(track.title, trackLimit, name);
        fieldText(track.performer[0] ? track.performer : texts.performer, artistLimit, artist);
        length += static_cast<size_t>(snprintf(list + length, sizeof list - length, "%s\t%s\r\n", name, artist));
    }
    DbResult result = saveEntry(title, list);
    *stored = result.code == dbOk;
    return result;
}
