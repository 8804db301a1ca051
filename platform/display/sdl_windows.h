// The SDL backend's native windows: one for each visible top-level window of the layer,
// at its place on the screen, and the thin strips that show a drag outline drawn on the
// desktop. Used by the backend's thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace korva::display::sdlwindows {

// Native positions are the virtual screen's times `scale`, from the display's origin.
void setGeometry(int originX, int originY, int scale);
int scale();

// Brings the native windows in line with the layer's list and copies what changed on the
// screen into the windows it touches. True when some window has been drawn.
bool present();
// Destroys every native window.
void closeAll();

// What a native window shows, for mapping its events back to the screen.
struct Found {
    uint16_t id = 0;  // the layer's window; 0 for an outline strip
    int originX = 0, originY = 0;  // its top-left corner on the virtual screen
};
bool find(Uint32 sdlWindowId, Found& out);
// The window must be drawn whole at the next present (it was exposed or resized).
void redrawWhole(Uint32 sdlWindowId);
// Whether a window event about the focus or the position came from the desktop, not as
// the echo of what this backend itself asked for a moment ago.
bool focusFromDesktop(Uint32 sdlWindowId);
// A main window the desktop minimised: the layer minimises it to its icon window, which
// the backend then shows again.
bool minimizedByDesktop(Uint32 sdlWindowId);
bool moveFromDesktop(Uint32 sdlWindowId, int nativeX, int nativeY, int& screenX, int& screenY);
// While a window holds the pointer, or just after the backend moved the window, the
// pointer's position comes from the display itself (native pixels from the display's
// origin): the events already queued for a window that moved are relative to where it
// was. False when the window's own coordinates hold.
bool pointerFromDisplay(Uint32 sdlWindowId, int& nativeX, int& nativeY, bool button = false);
// While a window holds the pointer through the X server, SDL follows it only while it is
// over one of the program's windows (it gives up after its first motion elsewhere): the
// display's own motion events over the rest of the desktop are taken as well.
// grabbedMotion gives one's position (native pixels from the display's origin) and the
// layer window under the pointer, if any; false for other events. pointerHeld tells
// whether the pointer is held at all.
bool pointerHeld();
bool grabbedMotion(const SDL_Event& ev, int& nativeX, int& nativeY, Found& over);
// A button of the display while the pointer is held there: the position it was pressed or
// let go at is kept for SDL's event that follows (asked of the display later, the pointer
// may have moved on). False for other events.
bool grabbedButton(const SDL_Event& ev);
// SDL gives the pointer back whenever a window gains or loses the focus or shows; the
// layer's hold of it is taken again after such events.
void renewGrab();

// Test hook: the pixels a layer window's native window holds, 0x00RRGGBB a native pixel.
bool read(uint16_t id, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace korva::display::sdlwindows
