// The longest stall of the player's message loop while a CD drive's read blocks: the player
// on the headless screen, its poll ticks asking the test-only CD audio service
// (tests/real/drive_faults), whose drive (the drive class of real drives on libcdio's
// BIN/CUE driver) has its first read held for HOLD seconds, as a drive spinning up holds it.
// Prints each tick's wall time while the disc plays freely and while the read is held.
// Usage: drive_stall_bench [HOLD-SECONDS]   (built beside the fault service)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

#include "app/state.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/service/client_backend.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/spawn.h"
#include "platform/testing/harness.h"
#include "platform/win16.h"
#include "resources/ids.h"
#include "status/poll.h"
#include "tests/real/drive_faults/fault_control.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall times of the ticks run while `going` holds, in ms.
template <class Fn>
std::vector<double> ticksWhile(korva::testing::Harness& h, Fn going) {
    // The clock is read inside the call, so the time taken to hand the work to the harness is not
    // counted. The condition is checked only between ticks: a tick that blocks past the deadline
    // is still recorded whole.
    std::vector<double> ms;
    while (going() && ms.size() < 100000) {
        h.call([&] {
            auto t0 = Clock::now();
            pollTick(state.hMainWnd);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ms;
}

// The times are taken by value, as they are sorted here. Of 400 ticks the median is index 200, the
// p99 index 396 and the longest index 399; with 100 ticks or fewer the p99 is the longest itself.
void row(const char* what, std::vector<double> ms) {
    // Without this the indexing and back() below would read from an empty vector.
    if (ms.empty()) return (void)std::printf("| %-40s | no ticks |\n", what);
    std::sort(ms.begin(), ms.end());
    std::printf("| %-40s | %6zu | %8.3f | %8.3f | %8.3f |\n", what, ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 99 / 100], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0, which leaves the first two rows without ticks.
    double hold = argc > 1 ? std::atof(argv[1]) : 2.0;
    namespace fs = std::filesystem;
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char dirTemplate[] = "/tmp/korva-stallbench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string run = dir + "/run";
    mkdir(run.c_str(), 0700);
    // The environment is set before the service starts, since a child process takes its parent's
    // environment as it is at the start.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string control = run + "/faults.sock";
    setenv(korva::faults::kControlVariable, control.c_str(), 1);
    {
        // Three tracks of 30 s at 75 sectors a second: 6750 sectors, matching the starts 00:00,
        // 00:30 and 01:00 in the cue sheet.
        std::vector<char> bin(size_t(3 * 30 * 75) * 2352);
        for (size_t i = 0; i < bin.size(); ++i) bin[i] = char(i * 7 + i / 2352);
        std::ofstream(dir + "/disc.bin", std::ios::binary).write(bin.data(), std::streamsize(bin.size()));
        std::ofstream(dir + "/disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 00:30:00\n"
                                            "  TRACK 03 AUDIO\n    INDEX 01 01:00:00\n";
        std::ofstream(dir + "/KORVA.INI") << "[Settings]\r\nOnlineLookup=0\r\n";
    }
    korva::cdd::ServicePaths paths;
    korva::kernel::Status<> ok = korva::cdd::resolveServicePaths(paths);
    if (ok) ok = korva::cdd::startService(paths, KORVA_FAULT_SERVICE, 0, std::chrono::seconds(30));
    korva::faults::Control faults;
    // The connection is tried only when the service has started.
    if (!ok || !faults.connect(control)) {
        std::fprintf(stderr, "drive_stall_bench: the fault service does not start: %s\n", ok.message.c_str());
        return 1;
    }
    // The paths, the drive and the backend are all set before the harness runs WinMain, which
    // loads the settings and sets up the window.
    korva::kernel::testing::setModulePath(dir + "/korva");
    korva::kernel::testing::setRuntimeDir(run);
    korva::cdd::setClientDrive(dir + "/disc.cue", dir);
    korva::cdd::useServiceBackend();

    korva::testing::Harness harness([] {
        static char commandLine[] = "";
        // The previous instance must be null: WinMain returns at once for any other value.
        return WinMain(HINSTANCE(1), HINSTANCE(), commandLine, SW_SHOWNORMAL);
    });
    bool ready = false;
    // The service works in real time, so each round also sleeps 10 ms: at least 5 s in all before
    // giving up. The state is read through the harness, not directly from this thread.
    for (int i = 0; i < 500 && !ready; ++i) {
        harness.advance(500);
        harness.call([&] { ready = state.discReady && state.numTracks == 3; });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stays 0 when the lock file gives no number, and the kill at the end is then skipped; kill
    // with 0 would signal this program's whole process group.
    long service = 0;
    std::ifstream(paths.lock) >> service;
    if (!ready) {
        std::fprintf(stderr, "drive_stall_bench: the player never showed the disc\n");
        return 1;
    }

    // The deadline is fixed when the condition is made, not at the first tick, so each condition
    // serves for one row.
    auto forAWhile = [](double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        return [end] { return Clock::now() < end; };
    };
    std::printf("The player's poll tick against the fault service (pid %ld); a read held %.1f s\n\n", service, hold);
    std::printf("| %-40s | ticks  | median ms | p99 ms  | longest ms |\n", "while");
    std::printf("|---|---|---|---|---|\n");
    harness.call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDC_PLAY, 0); });
    row("the disc plays", ticksWhile(harness, forAWhile(hold)));
    harness.call([] { SendMessage(state.hMainWnd, WM_COMMAND, IDC_STOP, 0); });

    // The order matters: the play is stopped, the gate shut, and only then a track chosen, so that
    // the new play's read meets a shut gate.
    faults.say("gate shut");
    harness.call([] { SendMessage(state.hMainWnd, WM_COMMAND, trackButtonId(2), 0); });
    // Without a read waiting at the gate, the next row would measure an undisturbed drive.
    if (faults.say("held") != "held") {
        std::fprintf(stderr, "drive_stall_bench: no read reached the gate\n");
        return 1;
    }
    row("a drive read is held at the gate", ticksWhile(harness, forAWhile(hold)));
    // Opened only after the held row is complete, so none of its ticks fall in the time after the
    // release.
    faults.say("gate open");
    row("the read let through: the play goes on", ticksWhile(harness, forAWhile(1.0)));

    harness.call([] {
        SendMessage(state.hMainWnd, WM_COMMAND, IDC_STOP, 0);
        SendMessage(state.hMainWnd, WM_CLOSE, 0, 0);
    });
    harness.advance(1000);
    // The service is a process of its own, so closing the player's window is not relied on to end
    // it.
    if (service > 0) kill(static_cast<pid_t>(service), SIGTERM);
    std::error_code ignored;
    // The form with an error code does not throw, so files that cannot be removed do not spoil a
    // finished run; kill does not wait for the service to exit.
    fs::remove_all(dir, ignored);
    return 0;
}
