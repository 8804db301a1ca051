// The track and time readouts, and the operation that makes a track current and starts it.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// Makes track t current, refreshes the readouts and plays it with notification: to the
// track's end, the scan excerpt (0:10 to 0:15 frame 74), or to the disc's end for the last
// counted track. t = 0 stops the device. Nothing happens while there is no device.
void playTrack(HWND hwnd, uint16_t t);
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
