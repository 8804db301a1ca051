#include "platform/mmsystem/service/service_main.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/server.h"
#include "platform/mmsystem/service/socket.h"

namespace {

using namespace korva::cdd;

// A log left by services started in the background is cut when it grows past this, at
// the start and while the service runs.
constexpr off_t kMaxLog = 1 << 20;

Server* gServer = nullptr;

void onSignal(int) {
    if (gServer) gServer->stop();
}

void usage(FILE* to) {
    std::fputs(
        "Usage: korva-cdd [--runtime-dir DIR] [--idle-exit-ms MS] [--ready-fd FD]\n"
        "The CD audio service of KORVA. The player and korva-cd start it when it is not\n"
        "running; it plays on after they close and ends by itself when idle.\n"
        "  --runtime-dir DIR   listen in DIR (default $XDG_RUNTIME_DIR/korva, without\n"
        "                      XDG_RUNTIME_DIR ~/.cache/korva)\n"
        "  --idle-exit-ms MS   end MS milliseconds after the last client has gone and\n"
        "                      nothing plays (default 60000; 0 never)\n"
        "  --ready-fd FD       write one line on FD once listening, then close it\n"
        "  --protocol-version N  speak protocol version N (1 to the newest), as the\n"
        "                      service of an older release did (for tests)\n",
        to);
}

bool parseNumber(const char* s, unsigned long long& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(s, &end, 10);
    return errno == 0 && *end == '\0' && s[0] != '-';
}

// Tells the starting client how it went, once.
struct Ready {
    int fd = -1;
    void say(std::string_view line) {
        if (fd < 0) return;
        std::string text(line);
        text += '\n';
        [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
        ::close(fd);
        fd = -1;
    }
};

struct Options {
    std::string dir;  // empty: the user's default runtime directory
    unsigned long long idleMs = 60000;
    uint16_t protocolVersion = kProtocolVersion;
};

// Reads the command line into `options` and `ready`; returns the exit code when the
// service must end at once (help asked for, or an argument it does not take).
std::optional<int> parseOptions(int argc, char** argv, Options& options, Ready& ready) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--runtime-dir" && value && *value) {
            options.dir = value;
            if (options.dir.front() != '/') {
                char cwd[4096];
                if (::getcwd(cwd, sizeof cwd)) options.dir = std::string(cwd) + "/" + options.dir;
            }
            ++i;
        } else if (a == "--idle-exit-ms" && parseNumber(value, n)) {
            options.idleMs = n;
            ++i;
        } else if (a == "--protocol-version" && parseNumber(value, n) && n >= 1 && n <= kProtocolVersion) {
            options.protocolVersion = static_cast<uint16_t>(n);
            ++i;
        } else if (a == "--ready-fd" && parseNumber(value, n) && n < 1024) {
            ready.fd = static_cast<int>(n);
            ::fcntl(ready.fd, F_SETFD, FD_CLOEXEC);
            ++i;
        } else {
            std::fprintf(stderr, "korva-cdd: bad argument '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }
    return std::nullopt;
}

// What a service that holds the lock and listens owns.
struct Opened {
    ServicePaths paths;
    UniqueFd lock;
    UniqueFd listener;
};

// Prepares the directory, takes the lock and listens. On failure, or when another
// service holds the lock, tells the starting client and returns the exit code.
std::optional<int> openService(const Options& options, Ready& ready, Opened& opened) {
    Status prepared = options.dir.empty() ? resolveServicePaths(opened.paths)
                                          : prepareServiceDir(options.dir, opened.paths);
    if (!prepared) {
        std::fprintf(stderr, "korva-cdd: %s\n", prepared.message.c_str());
        ready.say("error: " + prepared.message);
        return 1;
    }
    // A service started from a client's directory must not keep that directory busy;
    // every path it is given from now on is absolute.
    if (::chdir("/") != 0) std::fprintf(stderr, "korva-cdd: chdir /: %s\n", std::strerror(errno));
    if (Status locked = tryLock(opened.paths.lock, opened.lock); !locked) {
        std::fprintf(stderr, "korva-cdd: %s\n", locked.message.c_str());
        // Another service holds the lock; a lock file that cannot be had at all is a
        // failure the starting client reports, not a service to wait for.
        if (locked.code != EWOULDBLOCK) {
            ready.say("error: " + locked.message);
            return 1;
        }
        ready.say("running");
        return 0;
    }
    // The lock file names the service's pid, for a person (or a test) looking for it.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(opened.lock.get(), 0) != 0 || ::pwrite(opened.lock.get(), pid.data(), pid.size(), 0) < 0)
        std::fprintf(stderr, "korva-cdd: cannot write %s: %s\n", opened.paths.lock.c_str(),
                     std::strerror(errno));
    if (Status listening = listenAt(opened.paths.socket, opened.listener); !listening) {
        std::fprintf(stderr, "korva-cdd: %s\n", listening.message.c_str());
        ready.say("error: " + listening.message);
        return 1;
    }
    return std::nullopt;
}

// SIGTERM and SIGINT stop the server's loop; a client gone mid-write and a closed
// terminal do not end the service.
void installSignals(Server& server) {
    gServer = &server;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
}

// A log left by an earlier service started in the background is cut before it grows on.
void cutLongLog() {
    struct stat st {};
    if (::fstat(2, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxLog) {
        [[maybe_unused]] int cut = ::ftruncate(2, 0);
    }
}

}  // namespace

namespace korva::cdd {

int serviceMain(int argc, char** argv, DeviceOptions deviceOptions) {
    Options options;
    Ready ready;
    if (auto rc = parseOptions(argc, argv, options, ready)) return *rc;
    cutLongLog();
    Opened opened;
    if (auto rc = openService(options, ready, opened)) return *rc;

    auto device = DeviceService::create(std::move(deviceOptions));
    Server server(std::move(opened.listener), *device,
                  ServerOptions{.idleExitMs = options.idleMs, .maxLogBytes = kMaxLog,
                                .protocolVersion = options.protocolVersion});
    device->attach(server);
    installSignals(server);

    std::fprintf(stderr, "korva-cdd: pid %d listening on %s\n", static_cast<int>(::getpid()),
                 opened.paths.socket.c_str());
    ready.say("listening");
    int rc = server.run();
    // The socket goes before the lock: a client that finds no socket starts a new service,
    // and retries until this one has let go of the lock.
    ::unlink(opened.paths.socket.c_str());
    [[maybe_unused]] int cleared = ::ftruncate(opened.lock.get(), 0);
    gServer = nullptr;
    std::fprintf(stderr, "korva-cdd: pid %d ends\n", static_cast<int>(::getpid()));
    return rc;
}

}  // namespace korva::cdd
