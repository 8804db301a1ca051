// Where the pointer is on the display, asked of the display itself.
#pragma once

#include <SDL.h>

namespace korva::display::sdlpointer {

// The pointer's position in display pixels (the root window's), asked of the display
// server now; false when it cannot say.
bool position(SDL_Window* window, int& x, int& y);

}  // namespace korva::display::sdlpointer
