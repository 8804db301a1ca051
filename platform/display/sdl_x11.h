// What SDL does not tell about the X server: where the pointer is now, and whether a
// window manager runs.
#pragma once

#include <SDL.h>

namespace korva::display::sdlx11 {

// The connection to the X server breaking (the server ended) is told to the program
// (displayLost) before Xlib ends it.
void endSessionWhenLost();

// The pointer's position in display pixels (the root window's), asked of the display
// server now; false when it cannot say.
bool pointerPosition(SDL_Window* window, int& x, int& y);

// Takes every pointer event of the display for the program (true) or gives them back:
// events over the program's own windows still go to them, the rest to `window`. False
// when the display refused. On X11 the display's own events come through SDL meanwhile
// (SDL_SYSWMEVENT), for motionOf.
bool grabPointer(SDL_Window* window, bool grab);

// Whether the window is an X11 one (its grab is the display's, not SDL's).
bool isX11(SDL_Window* window);

// A core pointer motion of the display taken while grabbed: where the pointer went, in
// display pixels, and the X window it was reported to (the program's window under the
// pointer, or the grabbing one). False for any other event. (Over its own windows SDL
// takes the motion as XInput2 events; the core ones come where it has selected none.)
bool motionOf(const SDL_Event& ev, int& x, int& y, unsigned long& xWindow);
// A button press or release of the display taken while grabbed: where the pointer was
// then, in display pixels. SDL's own event for it follows.
bool buttonOf(const SDL_Event& ev, int& x, int& y);
// The X window of an SDL window, 0 when it has none.
unsigned long xWindowOf(SDL_Window* window);

// Maps a window (a menu, an outline strip) without giving it the keyboard focus, which
// SDL does where no window manager runs. False when not on X11: show it through SDL then.
bool showWithoutFocus(SDL_Window* window);

// SDL wakes a waiting event loop from another thread with an X event sent, on a connection
// of its own, to one of the program's windows; a window destroyed meanwhile (a menu that
// closed) makes that request fail, and Xlib's default answer to an error is to end the
// program. Such failures are ignored from then on; every other error is handled as before.
void ignoreLateWakes();

// Whether a window manager runs on the window's display (false when not on X11).
bool windowManagerRunning(SDL_Window* window);

}  // namespace korva::display::sdlx11
