// Device contexts on windows, as USER opens them for painting.
#pragma once

#include "platform/gdi/region.h"
#include "platform/win16/types.h"

namespace korva::gdi {

// Where a window DC draws: the screen position of the DC's (0, 0) and the screen pixels
// it may change (the window's visible part).
struct WindowSurface {
    POINT origin{0, 0};
    Region clip;
};

// Windows belong to USER, above this layer: USER registers, when it starts, how GDI finds
// the desktop window and a window's surface (`client`: the client area, otherwise the
// whole window; false for no window). Until then only screen and memory DCs open.
struct WindowSurfaces {
    HWND (*desktop)() = nullptr;
    bool (*surface)(HWND hwnd, bool client, WindowSurface& out) = nullptr;
};
void setWindowSurfaces(const WindowSurfaces& hooks);

// Opens a DC on the window's client area (or whole window), further clipped to
// `paintClip` (screen coordinates) when given: BeginPaint passes the update region.
HDC openWindowDC(HWND hwnd, bool client, const Region* paintClip);

}  // namespace korva::gdi
