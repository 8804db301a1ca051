// The program's entry on Linux: picks the display, starts the layer and runs WinMain.
#include <cstdio>

#include "platform/display/backend.h"
#include "platform/kernel/instance_lock.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/user/loop.h"
#include "platform/user/window.h"
#include "platform/win16.h"

int main(int, char**) {
    // A second copy leaves at once and never needs a display.
    HINSTANCE previous = korva::kernel::previousInstance();
    if (!previous) {
        if (!korva::display::sdlBackend.open()) return 2;
        korva::display::setBackend(korva::display::sdlBackend);
        korva::user::installBeepSound();
    }
    korva::user::layerStart();
    // The disc plays in the CD audio service, so it goes on when the program has ended.
    korva::cdd::useServiceBackend();
    static char commandLine[] = "";
    int rc = WinMain(HINSTANCE(1), previous, commandLine, SW_SHOWNORMAL);
    if (!previous) korva::display::sdlBackend.close();
    return rc;
}
