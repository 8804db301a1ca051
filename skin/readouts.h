// The track and time readouts and the track buttons' states.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// Sets track t's button state and redraws it; a state other than 0 enables the button.
void setTrackButton(int t, int16_t buttonState);
// The information line by infoMode: disc title, track text or artist text.
void refreshInfoLine();
// The position slider's range for track t: 0 to its length less 2 seconds (never below 0).
void setPositionRange(uint16_t t, BOOL redraw);
// The track number and length of track t.
void showTrackReadouts(uint16_t t);
// Track number, length and LED blank, the slider thumb at 0.
void blankReadouts();
