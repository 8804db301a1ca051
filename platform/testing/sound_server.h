// A sound server of a test's own for hearing what the sound output plays: PulseAudio, or
// PipeWire's pulse server, with a null sink, run as a user of its own when the test is root;
// and the helpers that start and stop its processes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korva::testing {

// --- processes -----------------------------------------------------------------------

// Starts `args` with stdout and stderr to `log` (else nowhere) and `env` added; it dies
// with this process. Its pid.
inline pid_t spawn(std::vector<std::string> args, const std::string& log = {},
                   const std::vector<std::string>& env = {}) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* out = log.empty() ? "/dev/null" : log.c_str();
    if (!std::freopen(out, "ab", stdout) || !std::freopen(out, "ab", stderr)) _exit(127);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
}

inline void stopProcess(pid_t pid, int sig = SIGTERM) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

inline bool runs(const std::string& command) { return std::system(command.c_str()) == 0; }

inline bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// --- the sound server ------------------------------------------------------------------

enum class ServerKind { PulseAudio, PipeWire };

inline const char* serverName(ServerKind k) { return k == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire"; }

// A sound server with a null sink "nullsink" at 44100 Hz, run as `nobody` when this
// process is root (the servers refuse root), in a home of its own under `dir`. Clients
// of this process (and its children) reach it through PULSE_SERVER.
class SoundServer {
public:
    ~SoundServer() { stop(); }

    static bool installed(ServerKind k) {
        if (!runs("command -v pactl >/dev/null")) return false;
        if (k == ServerKind::PulseAudio) return runs("command -v pulseaudio >/dev/null");
        return runs("command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && "
                    "command -v wireplumber >/dev/null && command -v dbus-daemon >/dev/null");
    }

    bool start(ServerKind kind, const std::string& dir, std::string& why) {
        kind_ = kind;
        home_ = dir + "/server";
        std::filesystem::create_directories(home_ + "/run");
        if (::geteuid() == 0) {
            if (!runs("chown -R nobody:nogroup '" + home_ + "' && chmod 755 '" + dir + "'")) {
                why = "cannot give the server's home to nobody";
                return false;
            }
            asUser_ = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        }
        env_ = {"HOME=" + home_, "XDG_RUNTIME_DIR=" + home_ + "/run"};
        if (kind == ServerKind::PulseAudio) {
            socket_ = home_ + "/pulse.sock";
        } else {
            socket_ = home_ + "/run/pulse/native";
            std::string conf = home_ + "/.config/pipewire/pipewire.conf.d";
            std::filesystem::create_directories(conf);
            std::ofstream(conf + "/rate.conf")
                << "context.properties = { default.clock.rate = 44100 default.clock.allowed-rates = [ 44100 ] }\n";
            // The null sink made by the pulse server as it starts, so that it is there
            // before any client comes, after a restart too.
            std::string pulseConf = home_ + "/.config/pipewire/pipewire-pulse.conf.d";
            std::filesystem::create_directories(pulseConf);
            std::ofstream(pulseConf + "/null-sink.conf")
                << "pulse.cmd = [ { cmd = \"load-module\" args = \"module-null-sink sink_name=nullsink "
                   "format=s16le rate=44100 channels=2\" flags = [ ] } ]\n";
            if (::geteuid() == 0) runs("chown -R nobody:nogroup '" + home_ + "'");
            // A session bus of its own for the session manager.
            std::string busFile = home_ + "/bus";
            pid_t bus = spawn(as({"dbus-daemon", "--session", "--nofork", "--print-address=1"}), busFile);
            pids_.push_back(bus);
            std::string address;
            if (!waitUntil([&] {
                    std::ifstream in(busFile);
                    return bool(std::getline(in, address)) && !address.empty();
                }, std::chrono::seconds(10))) {
                why = "the session bus did not start";
                return false;
            }
            env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        }
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        if (!launch()) {
            why = std::string(serverName(kind)) + " did not start (see " + home_ + "/server.log)";
            return false;
        }
        return true;
    }

    // Kills the server that clients talk to at once, as a crash would: PulseAudio, or
    // PipeWire's pulse server (the graph and the session manager stay).
    void kill() {
        stopProcess(pids_.back(), SIGKILL);
        pids_.pop_back();
    }
    // Starts it again after kill(), without waiting for it: a client that keeps trying is
    // let in as soon as it is up.
    void restart() {
        if (kind_ == ServerKind::PulseAudio)
            launch(false);
        else
            pids_.push_back(spawn(as({"pipewire-pulse"}), home_ + "/server.log"));
    }

    void stop() {
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) stopProcess(*it);
        pids_.clear();
    }

private:
    std::vector<std::string> as(std::vector<std::string> args) {
        std::vector<std::string> all = asUser_;
        all.push_back("env");
        all.insert(all.end(), env_.begin(), env_.end());
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    bool launch(bool wait = true) {
        std::string log = home_ + "/server.log";
        std::filesystem::remove(socket_);
        if (kind_ == ServerKind::PulseAudio) {
            pids_.push_back(spawn(as({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                      "--log-target=stderr", "-L", "module-null-sink sink_name=nullsink rate=44100",
                                      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_}),
                                  log));
        } else {
            pids_.push_back(spawn(as({"pipewire"}), log));
            if (!waitUntil([&] { return std::filesystem::exists(home_ + "/run/pipewire-0"); }, std::chrono::seconds(10))) return false;
            pids_.push_back(spawn(as({"wireplumber"}), log));
            pids_.push_back(spawn(as({"pipewire-pulse"}), log));
        }
        if (!wait) return true;
        if (!waitUntil([] { return runs("pactl info >/dev/null 2>&1"); }, std::chrono::seconds(20))) return false;
        if (kind_ == ServerKind::PipeWire) {
            if (!waitUntil([] { return runs("pactl set-default-sink nullsink 2>/dev/null"); }, std::chrono::seconds(10))) return false;
            waitUntil([] { return runs("pactl get-default-sink 2>/dev/null | grep -qx nullsink"); }, std::chrono::seconds(10));
        }
        return true;
    }

    ServerKind kind_ = ServerKind::PulseAudio;
    std::string home_, socket_;
    std::vector<std::string> asUser_, env_;
    std::vector<pid_t> pids_;  // the bus, then the server's processes; the last one clients reach
};

}  // namespace korva::testing
