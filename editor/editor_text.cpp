/*
 * Formats the track list's text and answers questions about a caret or selection in it by scanning
 * for separators. No state is kept between calls; positions are plain indexes into the caller's
 * text. Both list builders write through appendLine, which adds a line entirely or not at all, so
 * their output stays terminated within its size.
 */
#include "editor/editor_text.h"

#include <cstdio>
#include <cstring>

bool isListSeparator(char c) { return c == '\t' || c == '\r' || c == '\n'; }

const char* textBehind(const char* text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return std::strncmp(text, prefix, n) == 0 ? text + n : text;
}

// Appends `line` when it fits whole (with the terminator); false when it does not.
static bool appendLine(char* out, int size, int* used, const char* line) {
    int n = static_cast<int>(std::strlen(line));
    if (*used + n >= size) return false;
    std::memcpy(out + *used, line, static_cast<size_t>(n) + 1);
    *used += n;
    return true;
}

bool buildTrackList(const TrackInfo* info, int numTracks, char* out, int size) {
    out[0] = 0;
    int used = 0;
    for (int t = 0; t < numTracks; ++t) {
        char line[160];
        std::snprintf(line, sizeof line, "%s \t%s\r\n", textBehind(info[t].trackText, "Track: "),
                      textBehind(info[t].artistText, "Artist: "));
        if (!appendLine(out, size, &used, line)) return false;
    }
    return true;
}

bool fieldIsFull(const char* text, int length, int p) {
    int scan = p;
    // At a field's right end the caret stands on the separator, where the backward scan would stop
    // at once, so it starts one character earlier. An empty field has separators on both sides and
    // keeps p.
    if (p > 0 && (p == length || isListSeparator(text[p])) && !isListSeparator(text[p - 1])) scan = p - 1;
    int a = scan;
    while (a > 0 && !isListSeparator(text[a])) --a;
    int b = p;
    while (b < length && !isListSeparator(text[b])) ++b;
    bool titleField = a == 0 || text[a] == '\r' || text[a] == '\n';
    // In later lines a rests on the preceding LF, so 43 means 42 characters, the space before the
    // TAB included. In the first line a is 0, a character itself, so 43 are counted.
    if (titleField && b < length && text[b] == '\t') return b - a >= 43;
    bool artistField = text[a] == '\t';
    if (artistField && b < length && (text[b] == '\r' || text[b] == '\n')) return b - a >= 30;
    return false;
}

bool backspaceErasesSeparator(const char* text, int p) { return p > 0 && isListSeparator(text[p - 1]); }

void nextField(const char* text, int length, int from, int* start, int* end) {
    int p = from;
    while (p < length && text[p] != '\t' && text[p] != '\n') ++p;
    // CR is passed over as text: in "Alpha \tOne\r\n" from 0, the field runs from 7 to the LF at
    // 11.
    int s = p < length ? p + 1 : 0;
    int e = s;
    while (e < length && text[e] != '\t' && text[e] != '\n') ++e;
    *start = s;
    *end = e;
}

bool firstTouchedField(const char* text, int length, int selStart, int selEnd, int* start, int* end) {
    if (selStart >= selEnd) return false;
    int s = selStart;
    while (s < length && isListSeparator(text[s])) ++s;
    int e = s;
    while (e < length && !isListSeparator(text[e])) ++e;
    // The touched field must end inside the selection: in "Alpha \tOne\r\n", 2 to 9 shrinks to 2
    // to 6, but 1 to 4 is left alone.
    if (e > selEnd) return false;
    *start = s;
    *end = e;
    return true;
}

// `n` characters at `from` without separators, cut to `limit`.
static void takeField(const char* from, int n, int limit, char* out) {
    int k = 0;
    // Skipped separators don't count toward the limit; out needs limit + 1 bytes.
    for (int i = 0; i < n && k < limit; ++i)
        if (!isListSeparator(from[i])) out[k++] = from[i];
    out[k] = 0;
}

void buildSingleArtistList(const char* list, int numTracks, char* out, int size) {
    int length = static_cast<int>(std::strlen(list));
    if (numTracks > maxTracks) numTracks = maxTracks;

    char artist[singleArtistLimit + 1] = "";
    const char* tab = std::strchr(list, '\t');
    if (tab) {
        const char* cr = std::strchr(tab + 1, '\r');
        int n = cr ? static_cast<int>(cr - tab - 1) : static_cast<int>(std::strlen(tab + 1));
        takeField(tab + 1, n, singleArtistLimit, artist);
    }

    // The titles as the save parses them: a line counts when its TAB and its CR both come
    // before the text's last character.
    char titles[maxTracks][singleTitleLimit + 1];
    int found = 0;
    int start = 0;
    while (found < numTracks) {
        int t = start;
        while (t < length - 1 && list[t] != '\t') ++t;
        if (t >= length - 1) break;
        int cr = t + 1;
        while (cr < length - 1 && list[cr] != '\r') ++cr;
        if (cr >= length - 1) break;
        takeField(list + start, t - start, singleTitleLimit, titles[found]);
        ++found;
        // Steps over CR and LF.
        start = cr + 2;
    }
    for (int j = found; j < numTracks; ++j) std::snprintf(titles[j], sizeof titles[j], "Track%d", j + 1);

    // The artist and titles are copied by now, so list is no longer read.
    out[0] = 0;
    int used = 0;
    for (int j = 0; j < numTracks; ++j) {
        char line[singleTitleLimit + singleArtistLimit + 8];
        std::snprintf(line, sizeof line, "%.39s \t%.79s\r\n", titles[j], artist);
        // A full line takes 39 + 2 + 79 + 2 = 122 characters, so 2048 bytes hold 16.
        if (!appendLine(out, size, &used, line)) break;
    }
}
