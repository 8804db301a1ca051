// The program's entry on Linux: picks the display, starts the layer and runs WinMain.
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/entry/start_hooks.h"
#include "platform/kernel/instance_lock.h"
#include "platform/mmsystem/beep_sound.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/mmsystem/service/drive_argument.h"
#include "platform/user/loop.h"
#include "platform/user/window.h"
#include "platform/win16.h"

namespace {

// SIGTERM and SIGHUP end the session: the program is told as Windows told it at its end
// (its settings are saved) and then leaves. A thread waits for the signals, so that no
// window code runs in a signal handler.
void watchSessionEnd() {
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([] {
        int sig = 0;
        if (sigwait(&signals, &sig) == 0) {
            korva::display::InputEvent ev;
            ev.kind = korva::display::InputEvent::Kind::endSession;
            korva::display::pushInput(ev);
        }
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    watchSessionEnd();
    // A second copy leaves at once and never needs a display.
    HINSTANCE previous = korva::kernel::previousInstance();
    if (!previous) {
        if (!korva::display::sdlBackend.open()) return 2;
        korva::display::setBackend(korva::display::sdlBackend);
        korva::mm::installBeepSound();
    }
    korva::user::layerStart();
    // The disc plays in the CD audio service, so it goes on when the program has ended.
    korva::cdd::useServiceBackend();
    // A disc image named on the command line plays for this run, as a drive setting would.
    if (argc > 1) korva::cdd::useDriveArgument(argv[1]);
    if (!previous) korva::entry::runStartHooks();
    static char commandLine[] = "";
    int rc = WinMain(HINSTANCE(1), previous, commandLine, SW_SHOWNORMAL);
    if (!previous) korva::display::sdlBackend.close();
    return rc;
}
