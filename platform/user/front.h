// The program brought to the front from outside it: a second start, the desktop's media
// controls (Raise), a file dropped on it.
#pragma once

#include "platform/win16/types.h"

namespace korva::user {

// The program's main window: its top-level window of a class of its own (not a dialog,
// message box or the help viewer) that no window owns (the top one, should there be more);
// 0 if none.
HWND mainWindow();

// Shows `main` and brings it to the front, restored when it is an icon; while a window it
// owns has the input (a dialog over the disabled main window), that one comes to the front
// over it and is made the active one.
void bringToFront(HWND main);

}  // namespace korva::user
