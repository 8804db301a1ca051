// Device contexts on windows, as USER opens them for painting.
#pragma once

#include "platform/gdi/region.h"
#include "platform/win16/types.h"

namespace korva::gdi {

// Opens a DC on the window's client area (or whole window), further clipped to
// `paintClip` (screen coordinates) when given: BeginPaint passes the update region.
HDC openWindowDC(HWND hwnd, bool client, const Region* paintClip);

}  // namespace korva::gdi
