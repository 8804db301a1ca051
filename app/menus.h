// The popup menu "cdmenu", the commands of the panel keys and menus, the system commands
// the window handles itself, and the help.
#pragma once

#include "platform/win16.h"

// Opens the first popup of "cdmenu" at (x, y) on the screen, Autoplay and Always on Top
// checked by their flags; the choice arrives as WM_COMMAND.
void openPlayerPopup(HWND hwnd, int x, int y, UINT flags);
// WM_COMMAND of Reset, Menu, Minimize, Close, Program and the menu commands 251-257;
// false for every other id.
bool onShellCommand(HWND hwnd, int id);
// WM_SYSCOMMAND of the main window.
LRESULT onSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);
