// The painted panels of the main window and the dialogs, and the colours of the controls.
#pragma once

#include "platform/win16.h"

// Takes control `id`'s rectangle in the dialog's client coordinates and destroys it.
void GetControlRect(HWND dialog, int id, RECT* rect);
// Fills the rectangle and bevels its inside edge: raised at the client origin, else sunken.
void DrawPanelFrame(HDC dc, const RECT* rect, HBRUSH brush);
// The groove across a dialog above its row of buttons: 4 pixels high at 86 % of the
// client height, drawn as a frame with `brush`.
void DrawDialogGroove(HDC dc, const RECT* client, HBRUSH brush);

// The main window's handlers.
LRESULT onEraseBackground(HWND hwnd, HDC dc);
LRESULT onPaint(HWND hwnd);
LRESULT onCtlColor(HDC dc, HWND control);
