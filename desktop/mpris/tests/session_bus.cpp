/*
 * Runs a dbus-daemon for a test, runs shell commands against it and records its signals through
 * dbus-monitor. SessionBus puts the daemon's address in DBUS_SESSION_BUS_ADDRESS, which the child
 * processes of run and Monitor inherit, so it has to be constructed before a bus client starts and
 * outlive it. SessionBus itself uses run to launch the daemon and read back its address and PID.
 * Monitor shares nothing with its child but the output file, which text and count read afresh on
 * each call.
 */
#include "desktop/mpris/tests/session_bus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korva::mpris::testing {

namespace {

// A session bus's configuration that admits every user and lets each call any other.
std::string sharedBusConfig(const std::string& socket) {
    return "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + socket + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

SessionBus::SessionBus(Users users) {
    // Copied before setenv below replaces it; hadPrevious_ keeps a variable set to an empty string
    // apart from an unset one, so the destructor can restore either.
    if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        hadPrevious_ = true;
        previous_ = v;
    }
    std::string options = "--session";
    if (users == Users::all) {
        // mkdtemp fills in the X's in place, so this must be a writable array. It makes the
        // directory with mode 0700; without the chmod other users could not reach the socket
        // inside.
        char dir[] = "/tmp/korva-shared-bus-XXXXXX";
        if (!::mkdtemp(dir) || ::chmod(dir, 0755) != 0) return;
        dir_ = dir;
        std::ofstream(dir_ + "/bus.conf") << sharedBusConfig(dir_ + "/socket");
        options = "--config-file=" + dir_ + "/bus.conf";
    }
    // With --fork the launching process exits and the daemon lives on, so run returns. The two
    // getline calls rely on the address being printed before the PID.
    Output out = run("dbus-daemon " + options + " --fork --nopidfile --print-address=1 --print-pid=1");
    std::istringstream lines(out.text);
    std::string pid;
    std::getline(lines, address_);
    std::getline(lines, pid);
    if (out.status != 0 || address_.empty() || pid.empty()) return;
    pid_ = std::atoi(pid.c_str());
    // The daemon makes its socket with the umask's permissions: others must be able to write.
    if (!dir_.empty() && ::chmod((dir_ + "/socket").c_str(), 0777) != 0) address_.clear();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    if (hadPrevious_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

Output run(const std::string& command) {
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, the same as one that could not
    // start.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!out.text.empty() && out.text.back() == '\n') out.text.pop_back();
    return out;
}

Monitor::Monitor(const std::string& file) : file_(file) {
    pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) ::_exit(127);
        ::dup2(fd, 1);
        ::execlp("dbus-monitor", "dbus-monitor", "--session", "type='signal'", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Up to 1000 waits of 10 ms, so about 10 s before the child is stopped and ok() turns false.
    pid_ = child;
    // Watching once it has its own name on the bus.
    for (int i = 0; i < 1000 && count("NameAcquired") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (count("NameAcquired") == 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

Monitor::~Monitor() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

std::string Monitor::text() const {
    std::ifstream in(file_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts text matches, not parsed messages: each "member=Seeked" in the output adds one.
int Monitor::count(const std::string& member) const {
    std::string all = text(), needle = "member=" + member;
    int n = 0;
    for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace korva::mpris::testing
