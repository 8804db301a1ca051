// The held side of the rewind and forward buttons: the cue target moves one second a tick.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// On a playing tick, after the LED and the slider took the position; false when the timer
// could not be restarted (the failure has been shown).
bool cueStep(HWND hwnd, uint32_t position);
// Drops the cue target, if any, and puts the poll back at 500 ms; false when the timer
// could not be restarted (the failure has been shown).
bool endCue(HWND hwnd);
