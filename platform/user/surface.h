// What GDI asks of USER to draw into a window: where the window's origin lies on the
// screen and which part of the screen the window may touch (its visible part).
#pragma once

#include "platform/gdi/region.h"
#include "platform/win16/types.h"

namespace korva::user {

struct Surface {
    POINT origin{0, 0};  // screen position of the DC's (0, 0)
    gdi::Region clip;    // screen pixels the DC may change
};

// `client`: the client area (GetDC, BeginPaint); otherwise the whole window
// (GetWindowDC). The desktop window's surface is the whole screen. False for no window.
bool windowSurface(HWND hwnd, bool client, Surface& out);

}  // namespace korva::user
