// The play-list dialog "Program": a play order of up to 99 of the disc's tracks.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// Runs the dialog modally, owned by the main window, with programPlayRequest cleared;
// sends the main window Play afterwards when PLAY stored a list.
void openProgramDialog(HWND owner);

BOOL PROGRAMPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// A track-list line of track t: "%02d..%02d:%02d....%s......%s", and a play-list line:
// "(%02d)  " and the track-list line. Both cut to `size`.
void programLine(int track, char* line, int size);
void programListLine(int position, int track, char* line, int size);
// The two digits of a play-list line at `at` (1 position, 6 track, 10 minutes, 13 seconds).
int lineNumber(const char* line, int at);
