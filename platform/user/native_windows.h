// What USER tells the display about its top-level windows, so that a backend with native
// windows shows each of them as one of its own; and the desktop's answers (focus, close,
// move) turned into the layer's own calls.
#pragma once

#include "platform/display/input.h"
#include "platform/win16/types.h"

namespace korva::user {

// Hands the visible top-level windows (the top first), their places, owners and titles,
// to the display; called before each present.
void publishTopLevels();
// The program's windows are to come over other programs' at the next publish.
void requestDesktopRaise();

// The desktop gave a top-level window the focus, asked it to close, minimised or moved
// it. A close or a minimise comes back as the message to deliver (false: none).
void desktopActivated(HWND hwnd);
bool desktopClosed(HWND hwnd, MSG& out);
void desktopMoved(HWND hwnd, int x, int y);
// The desktop minimised a window: the program hears it as its system menu's Minimize.
bool desktopMinimized(HWND hwnd, MSG& out);

}  // namespace korva::user
