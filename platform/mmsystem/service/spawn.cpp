/*
 * Starts the service as a process detached from the client, waits for its report, and ends it by
 * pid. startService prepares the arguments, the log and a pipe before it forks twice; the
 * grandchild becomes the service in execService, while the client reads the pipe until end of file
 * and turns the text into a StartResult. As the service is then no child of the client, endService
 * cannot reap it and learns of its end by polling through gone, after isService has checked what
 * the pid runs.
 */
#include "platform/mmsystem/service/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/mmsystem/service/unique_fd.h"

#ifndef KORVA_CDD_BUILD_PATH
#define KORVA_CDD_BUILD_PATH ""
#endif

namespace korva::cdd {

namespace {

// readlink adds no terminator, so the string is built from the returned length. For
// /opt/k/bin/player the result is /opt/k/bin.
std::string selfDirectory() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool executable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Runs in the grandchild between fork and exec: async-signal-safe calls only.
[[noreturn]] void execService(int devNull, int logFd, int readyFd, char* const argv[]) {
    ::dup2(devNull, 0);
    ::dup2(logFd, 1);
    ::dup2(logFd, 2);
    // dup2 clears close-on-exec on the copy, but does nothing when both numbers are equal. A pipe
    // already at 3 would then close at exec and the client would read end of file instead of the
    // report, so the flag is cleared by hand.
    if (readyFd == 3) ::fcntl(3, F_SETFD, 0);
    else ::dup2(readyFd, 3);
    ::close_range(4, ~0U, 0);
    // Exec keeps the signal mask and ignored signals. A SIGTERM blocked in the client would stay
    // blocked in the service, and endService could end it only with SIGKILL.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(argv[0], argv);
    // Reached only when exec fails. The "error: " prefix is the one startService strips from a
    // report, so the client sees this as the reason of the failure.
    static const char msg[] = "error: cannot run korva-cdd\n";
    [[maybe_unused]] auto n = ::write(3, msg, sizeof msg - 1);
    ::_exit(127);
}

// Ended, or a zombie left for its parent to reap.
bool gone(pid_t pid) {
    // Signal 0 only probes. A failure other than ESRCH, such as EPERM, means that the process
    // exists.
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return true;
    char text[512];
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // The state letter follows the name in parentheses, which may itself hold spaces and
    // parentheses, so the last ')' is sought: "12 (a) b) Z 1" gives Z.
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] == 'Z';
}

// Looks before it checks the time, so even a zero wait gets one look.
bool waitGone(pid_t pid, std::chrono::milliseconds within) {
    auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (gone(pid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Only a korva-cdd is ever signalled, should the pid have been reused.
bool isService(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char argv0[PATH_MAX] = {};
    size_t n = std::fread(argv0, 1, sizeof argv0 - 1, f);
    std::fclose(f);
    // The arguments in cmdline are separated by NUL, so the text up to the first one is argv[0],
    // which startService sets to the executable's path.
    std::string_view name(argv0, strnlen(argv0, n));
    return name == "korva-cdd" || name.ends_with("/korva-cdd");
}

}  // namespace

bool endService(pid_t pid, bool now) {
    // To kill, zero and negative pids mean process groups, so they must not get past here.
    if (pid <= 0 || pid == ::getpid()) return false;
    // Must come before isService: a zombie's cmdline is empty, and it would be refused instead of
    // counted as ended.
    if (gone(pid)) return true;
    if (!isService(pid)) return false;
    if (!now) {
        ::kill(pid, SIGTERM);
        if (waitGone(pid, std::chrono::seconds(2))) return true;
    }
    // A stopped process ends at SIGKILL too; its end is not waited for long, the next
    // start waits for its lock.
    ::kill(pid, SIGKILL);
    return waitGone(pid, now ? std::chrono::milliseconds(200) : std::chrono::milliseconds(2000)) || now;
}

std::string locateService() {
    std::string beside = selfDirectory() + "/korva-cdd";
    if (executable(beside)) return beside;
    std::string built = KORVA_CDD_BUILD_PATH;
    if (executable(built)) return built;
    // With neither file executable, this path is still returned so that startService can name it
    // in its error.
    return beside;
}

StartResult startService(const ServicePaths& paths, const std::string& executablePath,
                         uint64_t idleExitMs, std::chrono::milliseconds limit, std::string& error) {
    std::string exe = executablePath.empty() ? locateService() : executablePath;
    if (!executable(exe)) {
        error = "the CD audio service " + exe + " is missing";
        return StartResult::Failed;
    }
    std::vector<std::string> args = {exe, "--runtime-dir", paths.dir, "--ready-fd", "3"};
    // Zero leaves the option out, so the service uses its own default of 60000 ms; it does not ask
    // for a service that never ends.
    if (idleExitMs > 0) {
        args.push_back("--idle-exit-ms");
        args.push_back(std::to_string(idleExitMs));
    }
    // Built before the fork, since the child may not allocate. The pointers lead into args, which
    // must stay unchanged until exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd log(::open(paths.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                        0600));
    if (!devNull || !log) {
        error = "cannot open " + paths.log + ": " + std::strerror(errno);
        return StartResult::Failed;
    }
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return StartResult::Failed;
    }
    UniqueFd readEnd(p[0]), writeEnd(p[1]);

    pid_t child = ::fork();
    if (child < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return StartResult::Failed;
    }
    if (child == 0) {
        // A new session, and a second fork so that the service is nobody's child here and
        // never gets a terminal.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        execService(devNull.get(), log.get(), writeEnd.get(), argv.data());
    }
    // While this copy stays open, the read below can never reach end of file, even after the
    // service has died.
    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The service writes one line on the pipe; EOF without it means it died first.
    std::string said;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Taken anew each round, so interruptions do not extend the limit: with 5000 ms and 1200
        // gone, poll gets 3800. Running out of time does not end the service, which may still come
        // up.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            error = "the CD audio service did not start in time (see " + paths.log + ")";
            return StartResult::Failed;
        }
        pollfd pfd{readEnd.get(), POLLIN, 0};
        int rc = ::poll(&pfd, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) continue;
        char buf[512];
        ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
        if (said.size() > 4096) break;
    }
    if (said.rfind("listening", 0) == 0) return StartResult::Listening;
    if (said.rfind("running", 0) == 0) return StartResult::AlreadyRunning;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    // Drops the 7 characters of the prefix: "error: listen" is reported as "the CD audio service:
    // listen".
    if (said.rfind("error: ", 0) == 0) said.erase(0, 7);
    error = said.empty() ? "the CD audio service ended at start (see " + paths.log + ")"
                         : "the CD audio service: " + said;
    return StartResult::Failed;
}

}  // namespace korva::cdd
