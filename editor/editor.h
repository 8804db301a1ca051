// The disc editor "EditCd": the inserted disc's title, track titles and artists, saved
// into the title database; search and delete by title.
#pragma once

#include "platform/win16.h"

// Runs the editor modally, owned by the main window.
void openDiscEditor(HWND owner);

BOOL EDITCDPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The key filter installed on the track list.
LRESULT editListFilter(HWND list, UINT msg, WPARAM wParam, LPARAM lParam);
