// The main window: its procedure, creation, first set-up and end.
#pragma once

#include "platform/win16.h"

LRESULT mainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT onCreate(HWND hwnd, const CREATESTRUCT* create);
void firstSetup(HWND hwnd);
LRESULT onClose(HWND hwnd);
LRESULT onEndSession(HWND hwnd, WPARAM reallyEnding);
LRESULT onDestroy(HWND hwnd);
