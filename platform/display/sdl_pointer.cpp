// The pointer's position from the X server. SDL keeps a global pointer position of its
// own, but refreshes it only on some events, so during a drag it lags behind.
#include "platform/display/sdl_pointer.h"

#include <SDL_syswm.h>

#ifdef KORVA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace korva::display::sdlpointer {

bool position(SDL_Window* window, int& x, int& y) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY,
                          &mask)) {
            x = rootX;
            y = rootY;
            return true;
        }
        return false;
    }
#endif
    (void)window;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

}  // namespace korva::display::sdlpointer
