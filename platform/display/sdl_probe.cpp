/*
 * Decides from the environment and SDL's chosen driver whether windows can be seen, and picks the
 * whole-number scale for the virtual screen.
 */
#include "platform/display/sdl_probe.h"

#include <algorithm>
#include <string_view>

namespace korva::display::sdlprobe {

namespace {

bool isSet(const char* v) { return v != nullptr && *v != '\0'; }

bool isInvisible(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

}  // namespace

std::string missingDisplay(const Environment& env, const char* driverInUse) {
    // A driver the user asked for settles the matter, even an invisible one.
    if (isSet(env.videoDriver)) return {};
    if (!isSet(env.display) && !isSet(env.waylandDisplay)) return "DISPLAY is not set";
    if (driverInUse != nullptr && isInvisible(driverInUse)) {
        std::string name = isSet(env.display) ? env.display : env.waylandDisplay;
        return "cannot open display " + name;
    }
    return {};
}

std::string noDisplayMessage(const std::string& reason) {
    return "korva: no display found (" + reason + "); run it on a desktop, or under a virtual one: xvfb-run -a ./run.sh";
}

int fitScale(int areaWidth, int areaHeight, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    // The tighter direction decides: 3840x2160 over 1024x768 gives 3 and 2, so 2.
    return std::max(1, std::min(areaWidth / width, areaHeight / height));
}

}  // namespace korva::display::sdlprobe
