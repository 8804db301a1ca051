// WM_COMMAND of the main window: one case a command, each calling the handler of the
// folder that owns it.
#pragma once

#include "platform/win16.h"

LRESULT onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
