// The position slider (scroll bar 130) and the scroll bars' common entry.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// WM_HSCROLL of the main window: asks the device's mode, then the slider that sent it.
LRESULT onHScroll(HWND hwnd, WPARAM code, LPARAM lParam);
// WM_HSCROLL from 130 while the disc plays.
LRESULT onPositionScroll(HWND hwnd, WPARAM code, LPARAM lParam);
// Plays the current track from second p.
void seekToSlider(HWND hwnd, int16_t p);
