// The program's entry on Linux: picks the display, starts the layer and runs WinMain.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/display/backend.h"
#include "platform/display/input.h"
#include "platform/entry/command_line.h"
#include "platform/entry/disc_handoff.h"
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
// window code runs in a signal handler. A second signal ends the program at once, whatever
// the first one's way out waits on (a drive, a display that does not answer).
void watchSessionEnd() {
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([] {
        int sig = 0;
        if (sigwait(&signals, &sig) != 0) return;
        std::fprintf(stderr, "korva: the session ends (SIG%s)\n", sigabbrev_np(sig));
        korva::display::InputEvent ev;
        ev.kind = korva::display::InputEvent::Kind::endSession;
        korva::display::pushInput(ev);
        if (sigwait(&signals, &sig) != 0) return;
        std::fprintf(stderr, "korva: ended at once by a second signal (SIG%s)\n", sigabbrev_np(sig));
        // The signal's own end, as if it had never been caught.
        std::signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        std::raise(sig);
        std::_Exit(128 + sig);
    }).detach();
}

// A usage mistake: one line and the usage on standard error, before any window.
int refuse(const std::string& error) {
    std::fprintf(stderr, "korva: %s\n%s", error.c_str(), korva::entry::usage());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    korva::entry::CommandLine line = korva::entry::parseCommandLine(argc, argv);
    if (!line.error.empty()) return refuse(line.error);
    if (line.help || line.version) {
        std::fputs(line.help ? korva::entry::usage() : korva::entry::versionLine(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    korva::cdd::DriveArgument disc;
    if (line.disc) {
        disc = korva::cdd::driveArgument(*line.disc);
        if (!disc.error.empty()) return refuse(disc.error);
    }
    watchSessionEnd();
    // A second copy leaves at once and never needs a display.
    HINSTANCE previous = korva::kernel::previousInstance();
    // The copy that runs takes the disc over, and comes to the front.
    int handed = previous ? korva::entry::handToRunningCopy(line.disc) : 0;
    if (!previous) {
        korva::entry::takeDroppedFiles();
        if (!korva::display::sdlBackend.open()) return 2;
        korva::display::setBackend(korva::display::sdlBackend);
        korva::mm::installBeepSound();
    }
    korva::user::layerStart();
    // The disc plays in the CD audio service, so it goes on when the program has ended.
    korva::cdd::useServiceBackend();
    // A disc image named on the command line plays for this run, as a drive setting would.
    if (line.disc) korva::cdd::useDriveArgument(disc);
    if (!previous) {
        korva::entry::takeHandedDiscs();
        korva::entry::startProgramParts();
    }
    static char commandLine[] = "";
    int rc = WinMain(HINSTANCE(1), previous, commandLine, SW_SHOWNORMAL);
    if (!previous) korva::display::sdlBackend.close();
    return handed ? handed : rc;
}
