#include "platform/user/front.h"

#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// The window that takes the input: `main`, or while it is disabled the visible window it
// owns (a dialog, a message box), and so on while that one is disabled too.
HWND inputWindow(HWND main) {
    HWND w = main;
    for (int depth = 0; depth < 8 && !IsWindowEnabled(w); ++depth) {
        HWND owned = 0;
        for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t && !owned; t = GetWindow(t, GW_HWNDNEXT))
            if (t != w && IsWindowVisible(t) && GetWindow(t, GW_OWNER) == w) owned = t;
        if (!owned) break;
        w = owned;
    }
    return w;
}

}  // namespace

HWND mainWindow() {
    for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t; t = GetWindow(t, GW_HWNDNEXT)) {
        const Window* w = win(t);
        if (w && !w->destroying && !w->owner && w->cls && !w->cls->system) return t;
    }
    return 0;
}

void bringToFront(HWND main) {
    if (!main || !IsWindow(main)) return;
    HWND input = inputWindow(main);
    if (IsIconic(main)) ShowWindow(main, SW_RESTORE);
    else ShowWindow(main, input == main ? SW_SHOW : SW_SHOWNA);
    // Over other programs' windows too, the window with the input on top and active.
    if (input != main) SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(input);
}

}  // namespace korva::user
