// The disc editor's track list as text: one line a track, the title, a space, a TAB, the
// artist, CR LF. The fields lie between the separators TAB, CR and LF. These functions
// work on the text alone, so that the key filter and SINGLE ARTIST are tested without a
// window.
#pragma once

#include <cstdint>

#include "app/state.h"

constexpr int editorListSize = 4096;     // the list's buffer when the editor fills it
constexpr int singleArtistSize = 2048;   // the list's buffer after SINGLE ARTIST
constexpr int editorTakenList = 2048;    // characters of the list a button takes out
constexpr int editorTakenTitle = 79;     // characters of the title a button takes out
constexpr int editorTitleLimit = 46;     // the title edit's limit
constexpr int singleTitleLimit = 39;     // a title SINGLE ARTIST keeps
constexpr int singleArtistLimit = 79;    // the artist SINGLE ARTIST copies

bool isListSeparator(char c);

// The list text of numTracks tracks from the player's texts (behind "Track: " and
// "Artist: "), into `out` of `size` bytes. False when it does not fit whole.
bool buildTrackList(const TrackInfo* info, int numTracks, char* out, int size);

// What a typed printable character at the caret p (no selection) does: true when it is
// refused because the field at p is full (a title of 42 characters, the first line's of
// 43; an artist of 29 before its line end).
bool fieldIsFull(const char* text, int length, int p);

// Backspace at the caret p with no selection would erase a separator.
bool backspaceErasesSeparator(const char* text, int p);

// The field after the selection end `from`: the first character after the next TAB or
// LF (position 0 when the text ends first), up to the next TAB or LF or the text's end.
void nextField(const char* text, int length, int from, int* start, int* end);

// The first field a selection [selStart, selEnd) touches, when it lies within the
// selection; false when the selection is to stay as it is.
bool firstTouchedField(const char* text, int length, int selStart, int selEnd, int* start, int* end);

// SINGLE ARTIST: every track of the list gets the first line's artist; tracks without a
// whole line get "Track%d". Titles are cut to 39 characters, the artist to 79, and only
// whole lines that fit into `size` bytes are written.
void buildSingleArtistList(const char* list, int numTracks, char* out, int size);

// The text behind `prefix` when `text` starts with it, else the whole text.
const char* textBehind(const char* text, const char* prefix);
