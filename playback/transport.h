// The transport and mode commands of the front panel (WM_COMMAND by control id).
#pragma once

#include <cstdint>

#include "platform/win16.h"

// The A-B marks are cleared before these commands act.
bool commandClearsAbMarks(int id);

LRESULT onTrackButton(HWND hwnd, uint16_t track);
LRESULT onPlay(HWND hwnd);
LRESULT onStop(HWND hwnd);
LRESULT onPause(HWND hwnd);
LRESULT onEject(HWND hwnd);
LRESULT onPrevious(HWND hwnd);
LRESULT onNext(HWND hwnd);
// The release of "<<" or ">>": the poll back at 500 ms and play from the cue target.
LRESULT onCueRelease(HWND hwnd);
LRESULT onRepeat(HWND hwnd);
LRESULT onRandom(HWND hwnd);
LRESULT onScan(HWND hwnd);
LRESULT onMarkA(HWND hwnd);
LRESULT onMarkB(HWND hwnd);
LRESULT onAb(HWND hwnd);
LRESULT onCancelKey(HWND hwnd);
LRESULT onCloseButton(HWND hwnd);
LRESULT onMinimizeButton(HWND hwnd);

// Plays the current track from second `second` to its end (to the disc's end for the last
// counted track), with notification; a seek ends intro scan.
void seekToSecond(HWND hwnd, int16_t second);
// Timer failure: the message, and the device closed.
void timerFailure(HWND hwnd);
