// korva-scenario FILE...: runs each scenario script against the player and prints
// "N passed, N failed" over all of them; exit status 1 when anything failed.
//
// Each script runs in a child process of its own, so that the player's state record and
// the layer's tables start fresh for it, and a script that brings the program down is
// reported as a failure of that script while the others still run.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/scenario/runner.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: korva-scenario [--keep] FILE...\n"
                 "  runs each scenario script; --keep leaves each program directory in place\n");
}

bool readAll(int fd, void* buffer, size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Runs one script in a child; its totals come back through a pipe.
korva::scenario::Totals runInChild(const std::string& file, const korva::scenario::RunOptions& options) {
    int fds[2];
    if (::pipe(fds) != 0) {
        std::printf("%s:0: expected a pipe to the script's process, got %s\n", file.c_str(), std::strerror(errno));
        return {0, 1};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) {
        std::printf("%s:0: expected a process for the script, got %s\n", file.c_str(), std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return {0, 1};
    }
    if (pid == 0) {
        ::close(fds[0]);
        korva::scenario::Totals t = korva::scenario::runScriptFile(file, options);
        std::fflush(stdout);
        std::fflush(stderr);
        int counts[2] = {t.passed, t.failed};
        ssize_t n = ::write(fds[1], counts, sizeof counts);
        ::_exit(n == static_cast<ssize_t>(sizeof counts) ? 0 : 3);
    }
    ::close(fds[1]);
    int counts[2] = {0, 0};
    bool got = readAll(fds[0], counts, sizeof counts);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got) return {counts[0], counts[1]};
    std::string how = WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                                strsignal(WTERMSIG(status)) + ")"
                                          : "exit status " + std::to_string(WEXITSTATUS(status));
    std::printf("%s:0: expected the script to run to its end, got its process ended by %s\n", file.c_str(),
                how.c_str());
    return {counts[0], counts[1] + 1};
}

}  // namespace

int main(int argc, char** argv) {
    korva::scenario::RunOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--keep") options.keepDirectory = true;
        else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        usage();
        return 2;
    }
    korva::scenario::Totals total;
    for (const std::string& f : files) {
        korva::scenario::Totals t = runInChild(f, options);
        total.passed += t.passed;
        total.failed += t.failed;
    }
    std::printf("%d passed, %d failed\n", total.passed, total.failed);
    return total.failed ? 1 : 0;
}
