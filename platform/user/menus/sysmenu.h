// What DefWindowProc hands to the menu code: system commands, the Alt keys and the system
// menu. USER core calls these; they are the default behaviour of every window.
#pragma once

#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::user {

// WM_SYSCOMMAND: SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE, SC_CLOSE (sends WM_CLOSE), SC_MOVE
// (a keyboard and mouse move loop with an outline), SC_KEYMENU (Alt+Space opens the system
// menu, any other character beeps), SC_MOUSEMENU (the system menu). Returns 0.
LRESULT defSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam);

// WM_SYSKEYDOWN, WM_SYSKEYUP and WM_SYSCHAR: Alt+character becomes WM_SYSCOMMAND
// SC_KEYMENU with the character in lParam, sent to the top-level window; Alt+F4 becomes
// SC_CLOSE; Shift+F10 and the Menu key open the system menu. Returns 0.
LRESULT defSysKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// WM_KEYDOWN: the Menu key and Shift+F10 open the top-level window's system menu, so that
// it is in reach where the window manager keeps Alt+Space for its own menu. Returns 0.
LRESULT defKeyDown(HWND hwnd, WPARAM wParam);

// WM_RBUTTONUP on a top-level window (where no control took the click): its system menu
// at the pointer. Returns 0.
LRESULT defRightButtonUp(HWND hwnd, LPARAM lParam);

// Opens the window's system menu below its top-left corner (above a minimised window's
// icon) and runs it; a choice arrives as WM_SYSCOMMAND.
void openSystemMenu(HWND hwnd);

// The same with the menu's top-left at the screen point (x, y).
void openSystemMenuAt(HWND hwnd, int x, int y);

}  // namespace korva::user
