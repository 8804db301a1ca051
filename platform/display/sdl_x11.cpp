// Asked of the X server directly. SDL keeps a global pointer position of its own but
// refreshes it only on some events, so during a drag it lags behind; and it does not say
// whether a window manager runs, which decides who gives the keyboard focus.
#include "platform/display/sdl_x11.h"

#include <SDL_syswm.h>

#include <cstdio>

#include "platform/display/input.h"

#ifdef KORVA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace korva::display::sdlx11 {

namespace {

#ifdef KORVA_HAVE_X11
// Every window query here goes through this check. A null window, a failed query or a window of
// another video driver gives false, and `info` may be read only after true. SDL_VERSION has to
// come first: SDL_GetWindowWMInfo checks that version before it fills the structure.
bool x11Of(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}
#endif

#ifdef KORVA_HAVE_X11
// The handler that onXError passes other errors on to; null until ignoreLateWakes has put onXError
// in its place.
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    // Both conditions are needed: a BadWindow from any other request, or another error from
    // X_SendEvent, still reaches the earlier handler.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

// Xlib ends the program when this returns: the program hears of it first.
int onXConnectionLost(Display* display) {
    std::fprintf(stderr, "korva: the display is gone (the connection to the X server %s broke)\n",
                 display ? XDisplayString(display) : "");
    std::fflush(stderr);
    // Called before the return, as no code of the program's normal flow runs after it.
    displayLost();
    return 0;
}
#endif

}  // namespace

void ignoreLateWakes() {
#ifdef KORVA_HAVE_X11
    // Installing twice would make XSetErrorHandler return onXError itself as the previous handler,
    // and the next error passed on would call it without end.
    static bool installed = false;
    if (installed) return;
    installed = true;
    previousHandler = XSetErrorHandler(onXError);
#endif
}

void endSessionWhenLost() {
#ifdef KORVA_HAVE_X11
    XSetIOErrorHandler(onXConnectionLost);
#endif
}

bool pointerPosition(SDL_Window* window, int& x, int& y) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    if (x11Of(window, info)) {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        // Gives False when the pointer is on another screen of the display than the window; x and
        // y are then left as they were. The root position is the one used, so the window's own
        // place does not matter.
        if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY,
                           &mask))
            return false;
        x = rootX;
        y = rootY;
        return true;
    }
#endif
    (void)window;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool grabPointer(SDL_Window* window, bool grab) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    if (x11Of(window, info)) {
        Display* display = info.info.x11.display;
        if (!grab) {
            XUngrabPointer(display, CurrentTime);
            // Xlib buffers the request: without the flush the pointer could stay held until
            // something else is sent.
            XFlush(display);
            SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
            return true;
        }
        // Turned on before the grab and off again if it is refused or released, so SDL queues raw
        // X events only while the pointer is held.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
        // The first True is what sends events over the program's own windows to those windows. The
        // asynchronous modes keep pointer and keyboard events flowing during the grab. The server
        // refuses if another client holds the pointer or the window is not viewable.
        bool ok = XGrabPointer(display, info.info.x11.window, True, events, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime) == GrabSuccess;
        XFlush(display);
        if (!ok) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        return ok;
    }
#endif
    return SDL_CaptureMouse(grab ? SDL_TRUE : SDL_FALSE) == 0;
}

bool isX11(SDL_Window* window) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    return x11Of(window, info);
#else
    (void)window;
    return false;
#endif
}

bool motionOf(const SDL_Event& ev, int& x, int& y, unsigned long& xWindow) {
#ifdef KORVA_HAVE_X11
    // The type is tested first, because `syswm` is the valid member of the event union only for
    // SDL_SYSWMEVENT, and the subsystem before the X11 part of the message is read.
    if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& xe = ev.syswm.msg->msg.x11.event;
    if (xe.type != MotionNotify) return false;
    x = xe.xmotion.x_root;
    y = xe.xmotion.y_root;
    xWindow = xe.xmotion.window;
    return true;
#else
    (void)ev, (void)x, (void)y, (void)xWindow;
    return false;
#endif
}

bool buttonOf(const SDL_Event& ev, int& x, int& y) {
#ifdef KORVA_HAVE_X11
    if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& xe = ev.syswm.msg->msg.x11.event;
    // Buttons 4 to 7 are the wheel's: SDL gives no button event for them.
    if ((xe.type != ButtonPress && xe.type != ButtonRelease) || (xe.xbutton.button >= 4 && xe.xbutton.button <= 7))
        return false;
    x = xe.xbutton.x_root;
    y = xe.xbutton.y_root;
    return true;
#else
    (void)ev, (void)x, (void)y;
    return false;
#endif
}

unsigned long xWindowOf(SDL_Window* window) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    if (x11Of(window, info)) return info.info.x11.window;
#endif
    (void)window;
    return 0;
}

bool showWithoutFocus(SDL_Window* window) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    if (!x11Of(window, info)) return false;
    // Raises and maps in one request and leaves the input focus alone.
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    return true;
#else
    (void)window;
    return false;
#endif
}

bool windowManagerRunning(SDL_Window* window) {
#ifdef KORVA_HAVE_X11
    SDL_SysWMinfo info;
    if (!x11Of(window, info)) return false;
    Display* display = info.info.x11.display;
    // True asks for the atom only if it already exists: when no client has ever used the name, no
    // window can carry the property and the answer is no.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Success alone proves nothing: a missing property also gives Success, with type None and
    // count 0. So the type and the single item are checked too.
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

}  // namespace korva::display::sdlx11
