// Internals of the SDL backend that its tests look at.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/win16/types.h"

namespace korva::display {

// Reads back what the native window of a layer window holds, one 0x00RRGGBB value a
// native pixel, and its size in native pixels.
bool sdlReadWindow(uint16_t window, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace korva::display
