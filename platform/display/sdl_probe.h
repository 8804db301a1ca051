// What the SDL backend decides before it opens a window: whether there is a display to
// show it on, and the scale at which the virtual screen fits that display.
#pragma once

#include <string>

namespace korva::display::sdlprobe {

struct Environment {
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* videoDriver = nullptr;     // SDL_VIDEODRIVER: a driver the user asked for
};

// Why no window can be shown, or empty when one can. `driverInUse` is SDL's video driver
// after it started, or null before. SDL falls back to an invisible offscreen window when
// it cannot reach a display; that counts as none unless the user asked for the driver.
std::string missingDisplay(const Environment& env, const char* driverInUse);

// The one line printed for a missing display, with how to run the program anyway.
std::string noDisplayMessage(const std::string& reason);

// The largest integer scale at which a `width` x `height` screen fits an area of
// `areaWidth` x `areaHeight`; 1 when even that does not fit.
int fitScale(int areaWidth, int areaHeight, int width, int height);

}  // namespace korva::display::sdlprobe
