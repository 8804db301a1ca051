// Internals of the SDL backend that its tests look at.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/win16/types.h"

namespace korva::display {

// The part of the texture that a dirty rectangle updates: clipped to the screen, empty
// (zero size) when nothing is left.
SDL_Rect sdlUploadRect(const RECT& dirty, int width, int height);

// Reads back what the open window shows, one 0x00RRGGBB value a virtual-screen pixel.
bool sdlReadWindow(std::vector<uint32_t>& pixels);

}  // namespace korva::display
