// An icon as plain pixels, for a desktop that shows it outside the screen (a taskbar).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win16/types.h"

namespace korva::gdi {

// The icon's pixels as 0xAARRGGBB, row by row (32 x 32 for the icons of this layer),
// clear where it lets the background through. False for no icon.
bool iconPixels(HICON icon, std::vector<uint32_t>& argb);

}  // namespace korva::gdi
