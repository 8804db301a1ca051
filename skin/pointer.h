// Moving the caption-less windows by their faces with an inverted outline, and the main
// window's two click spots (the LED clock and the info line).
#pragma once

#include <cstdint>

#include "platform/win16.h"

// The main window's pointer handlers; each returns 0.
LRESULT onLButtonDown(HWND hwnd, LPARAM lParam);
LRESULT onMouseMove(HWND hwnd, LPARAM lParam);
LRESULT onLButtonUp(HWND hwnd);

// Inverts the outline of `r` (screen coordinates) once on the screen: drawing it twice
// leaves the screen as it was.
void drawDragOutline(const RECT* r);

// The drag of a dialog without caption: the play list and the disc editor.
struct DialogDrag {
    uint16_t dragging;
    uint16_t firstMove;  // 1 until the first outline is drawn
    RECT outline;        // screen coordinates
    int16_t winLeft, winTop;
    int16_t downX, downY;  // client position at the button-down
    int16_t lastX, lastY;  // at the latest move
    int16_t prevX, prevY;  // where the outline was last drawn
};
void beginDialogDrag(HWND dialog, DialogDrag* drag, LPARAM lParam);
void moveDialogDrag(DialogDrag* drag, LPARAM lParam);
void endDialogDrag(HWND dialog, DialogDrag* drag);
