// The minimised player: its icon is a play/pause button in its lower-left quarter and
// opens the popup menu elsewhere.
#pragma once

#include "platform/win16.h"

// Draws one of the four faces into the window (the whole window, not its client).
void drawIconFace(HICON icon);
// The play or pause of the icon's button.
void clickIconButton();
// WM_NCLBUTTONDOWN of the main window; lParam is the press point on the screen.
LRESULT onNcLButtonDown(HWND hwnd, WPARAM wParam, LPARAM lParam);
// The press point lies in the icon's button: its lower-left quarter, edges excluded.
bool inIconHotZone(const RECT* window, int x, int y);
