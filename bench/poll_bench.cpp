// What one tick of the status poll costs against a playing CD audio service: the player's
// own pollTick on its window (headless screen), the demo disc playing in korva-cdd. Prints
// the wall time and the CPU time of this process and of the service per tick.
// Usage: poll_bench [TICKS]   (korva-cdd must lie beside this program)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>

#include "app/state.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/testing/harness.h"
#include "platform/win16.h"
#include "resources/ids.h"
#include "status/poll.h"

namespace {

// Counts user and system time of the whole process, so the harness and its threads are included
// along with the player.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a process from /proc (user + system).
double cpuOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from after the last closing one.
    size_t close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Field 0 here is the process state, which puts user time at 11 and system time at 12, both in
    // clock ticks.
    for (int i = 0; rest >> field; ++i) {
        if (i == 11) utime = std::atol(field.c_str());
        if (i == 12) stime = std::atol(field.c_str());
    }
    // With 100 clock ticks a second, 250 ticks give 2.5 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    int ticks = argc > 1 ? std::atoi(argv[1]) : 20000;
    // A writable array is needed because mkdtemp puts the final name in place of the X's.
    char dirTemplate[] = "/tmp/korva-pollbench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string run = dir + "/run";
    mkdir(run.c_str(), 0700);
    // The directories and the drive are set before the harness starts the player, whose creation
    // already opens the CD device.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    korva::kernel::testing::setModulePath(dir + "/korva");
    korva::kernel::testing::setRuntimeDir(run);
    korva::cdd::setClientDrive("demo", dir);
    korva::cdd::useServiceBackend();

    korva::testing::Harness harness([] {
        static char commandLine[] = "";
        return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
    });
    bool playing = false;
    harness.call([&] {
        // Polls by hand until the disc is ready, giving up after 100 rounds, about two seconds of
        // sleeping.
        for (int i = 0; i < 100 && !state.discReady; ++i) {
            pollTick(state.hMainWnd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        SendMessage(state.hMainWnd, WM_COMMAND, IDC_PLAY, 0);
        pollTick(state.hMainWnd);
        playing = state.playing == 1;
    });
    // Stays 0 if the lock file cannot be read, which the test below treats as a failure; a process
    // id of 0 must not reach kill, where it would mean the whole process group.
    long service = 0;
    std::ifstream(run + "/korva/cdd.lock") >> service;
    if (!playing || service <= 0) {
        std::fprintf(stderr, "poll_bench: the demo disc does not play (service %ld)\n", service);
        return 1;
    }

    // All ticks run inside one harness call, so the cost of that call is spread over them instead
    // of being added to each. The last column scales to the player's 500 ms timer: 0.5 CPU seconds
    // over 20000 ticks is 25 µs a tick, and at two ticks a second 0.005 % of a core.
    auto measure = [&](const char* what, auto body) {
        double cpu0 = cpuSeconds(), svc0 = cpuOf(service);
        auto t0 = std::chrono::steady_clock::now();
        harness.call([&] {
            for (int i = 0; i < ticks; ++i) body();
        });
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = cpuSeconds() - cpu0, svc = cpuOf(service) - svc0;
        std::printf("| %-34s | %8.1f | %8.1f | %8.1f | %7.3f |\n", what, wall / ticks * 1e6, cpu / ticks * 1e6,
                    svc / ticks * 1e6, (cpu + svc) / ticks * 2 * 100);
    };
    std::printf("%d ticks, the demo disc playing in korva-cdd (pid %ld)\n\n", ticks, service);
    std::printf("| %-34s | wall µs  | this µs  | cdd µs   | %% core at 2 ticks/s |\n", "per tick");
    std::printf("|---|---|---|---|---|\n");
    measure("pollTick (playing)", [] { pollTick(state.hMainWnd); });
    // Repeats only questions to the devices, three MCI status items and the volume, so the
    // difference from the row above shows what the rest of a tick costs.
    measure("its four device questions alone", [] {
        MCI_STATUS_PARMS st{};
        for (DWORD item : {MCI_STATUS_MODE, MCI_STATUS_MEDIA_PRESENT, MCI_STATUS_POSITION}) {
            st.dwItem = item;
            mciSendCommand(state.cdDevice, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &st);
        }
        DWORD v = 0;
        auxGetVolume(state.auxDevice, &v);
    });

    harness.call([] {
        SendMessage(state.hMainWnd, WM_COMMAND, IDC_STOP, 0);
        SendMessage(state.hMainWnd, WM_CLOSE, 0, 0);
    });
    // The service is a separate process and is ended by signal, before its directory is removed.
    kill(static_cast<pid_t>(service), SIGTERM);
    std::error_code ignored;
    // With an error code passed in, a failed removal is ignored instead of throwing.
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
