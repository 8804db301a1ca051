// What GDI asks of USER to draw into a window: where the window's origin lies on the
// screen and which part of the screen the window may touch (its visible part).
#pragma once

#include "platform/gdi/window_dc.h"
#include "platform/win16/types.h"

namespace korva::user {

using Surface = gdi::WindowSurface;

// `client`: the client area (GetDC, BeginPaint); otherwise the whole window
// (GetWindowDC). The desktop window's surface is the whole screen. False for no window.
// Registered with GDI when the layer starts (gdi::setWindowSurfaces).
bool windowSurface(HWND hwnd, bool client, Surface& out);

}  // namespace korva::user
