// The popup menu "cdmenu", the commands of the panel keys and menus, the system commands
// the window handles itself, and the help.
#pragma once

#include "platform/win16.h"

// Opens the first popup of "cdmenu" at (x, y) on the screen, Autoplay and Always on Top
// checked by their flags; the choice arrives as WM_COMMAND.
void openPlayerPopup(HWND hwnd, int x, int y, UINT flags);
// The keys that open the disc editor, the popup menu and the play list; each returns 0.
LRESULT onResetButton(HWND hwnd);
LRESULT onMenuButton(HWND hwnd);
LRESULT onProgramButton(HWND hwnd);
// The popup menu's commands IDM_RESTORE to IDM_HELP (also Alt+m and Alt+h); returns 0.
LRESULT onMenuCommand(HWND hwnd, int id);
// WM_SYSCOMMAND of the main window.
LRESULT onSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
