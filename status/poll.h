// The 500 ms status poll: the device retry, the device state, disc insertion and removal,
// the adoption of a disc already playing, the readouts in step with the device, the cue
// step and the volume read-back.
#pragma once

#include "platform/win16.h"

// One tick; -1 when the cue step could not restart the timer, else 0.
LRESULT pollTick(HWND hwnd);

// WM_ONLINE_TITLES: an online lookup is over. What it found (found 1) for the disc still in
// the drive and still unknown is saved as its entry, and the info line shows it.
LRESULT onOnlineTitles(WPARAM serial, LPARAM found);
// The device state of a mode: 0 no disc, 1 ready, 2 playing, 3 paused.
uint16_t deviceState(uint32_t mode);
// The seed of the random generator from the calendar time, for a disc of n tracks.
int16_t seedFromTime(long seconds, uint16_t n);
