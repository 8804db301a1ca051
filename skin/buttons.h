// The owner-drawn buttons of the main window, painted from the skin's bitmaps.
#pragma once

#include "platform/win16.h"

// Track button states in buttonState.
constexpr int16_t trackNone = -1;
constexpr int16_t trackPlayed = 0;
constexpr int16_t trackReady = 1;
constexpr int16_t trackCurrent = 2;

// Repaints button `id` of the main window from the state; change the state first.
void redrawButton(int id);
// WM_DRAWITEM of the main window; always TRUE.
LRESULT onDrawItem(const DRAWITEMSTRUCT* item);
