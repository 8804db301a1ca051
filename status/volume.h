// The two channel-volume sliders, their lock, and the read-back of the device's volume.
#pragma once

#include "platform/win16.h"

// WM_HSCROLL from 150 or 151.
LRESULT onVolumeScroll(HWND hwnd, WPARAM code, LPARAM lParam, HWND bar);
// Writes slider position p of one side (the left or right bar) to the device.
void setChannelVolume(HWND side, int p);
// Each poll tick: the device's volume into the sliders.
void volumeReadBack();
// The "L-R Lock" command.
LRESULT onLock(HWND hwnd);
