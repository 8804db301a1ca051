// A runtime directory of its own for a test that starts the CD audio service (korva-cdd),
// and the end of the service started in it when the test ends.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/testing/temp_dir.h"

namespace korva::testing {

// Ended, or a zombie waiting to be reaped.
inline bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

inline bool waitGone(pid_t pid, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (processGone(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Only a korva-cdd is ever signalled, even if the pid in a stale lock file was reused.
inline bool isService(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argv0;
    std::getline(in, argv0, '\0');
    return argv0.ends_with("korva-cdd");
}

// Sets XDG_RUNTIME_DIR to a fresh directory, and SDL's dummy audio driver for the service
// to inherit (no sound card is needed, playback still runs in time). At the end the
// service named by the lock file there is ended: it removes its socket as it goes, so it
// is waited for before the directory is cleared.
class ServiceRuntime {
public:
    ServiceRuntime() {
        if (dir_.path().empty()) return;
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~ServiceRuntime() {
        pid_t pid = servicePid();
        if (pid > 0 && !processGone(pid) && isService(pid)) {
            ::kill(pid, SIGTERM);
            if (!waitGone(pid, std::chrono::seconds(5))) ::kill(pid, SIGKILL);
        }
    }
    ServiceRuntime(const ServiceRuntime&) = delete;
    ServiceRuntime& operator=(const ServiceRuntime&) = delete;

    // Empty when the directory could not be made.
    const std::string& path() const { return dir_.path(); }

    // The running service's pid, from its lock file; 0 if none was started.
    pid_t servicePid() const {
        std::ifstream in(dir_.path() + "/korva/cdd.lock");
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }

private:
    TempDir dir_;
};

}  // namespace korva::testing
