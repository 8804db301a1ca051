/*
 * Turns text commands arriving on a Unix socket into changes of one shared Faults object, and
 * gives a test the client side of that exchange. An accept thread starts a thread for each
 * connection, which reads a line, has it carried out and writes the answer before it reads the
 * next, so the commands of one connection take effect in order. Connections share the same Faults,
 * whose plain fields are changed under its lock.
 */
#include "tests/real/drive_faults/fault_control.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "platform/mmsystem/service/socket.h"

namespace korva::faults {
namespace {

using mm::testing::Faults;

// One line from `fd`, without its end; false at the end of the stream.
bool readLine(int fd, std::string& line) {
    // Reading a byte at a time leaves what follows the newline in the socket for the next call, so
    // no buffer is kept between calls. Text cut off by the end of the stream before its newline
    // counts as no line.
    line.clear();
    char c = 0;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

bool writeLine(int fd, const std::string& text) {
    std::string line = text + "\n";
    return cdd::sendAll(fd, std::vector<uint8_t>(line.begin(), line.end()));
}

std::string carryOut(Faults& f, const std::string& command) {
    std::istringstream in(command);
    std::string verb, what;
    in >> verb >> what;
    // This command and the gate and counter ones run before f.lock is taken, so a wait here does
    // not keep other connections from changing the faults.
    if (verb == "held") return f.readGate.awaitHeld() ? "held" : "not held";
    if (verb == "gate") {
        if (what == "shut") f.readGate.shut();
        else if (what == "open") f.readGate.open();
        else return "unknown";
        return "ok";
    }
    if (verb == "reads") return std::to_string(f.reads.load());
    if (verb == "asked") return "status " + std::to_string(f.statusAsked.load()) + " toc " + std::to_string(f.tocAsked.load());
    std::lock_guard g(f.lock);
    if (verb == "unreadable") {
        long from = 0, to = 0;
        std::istringstream first(what);
        // "unreadable 100 103" adds sectors 100, 101 and 102; "unreadable 5 5" adds none and is
        // still ok. Ranges add up, since no command takes a sector out again.
        if (!(first >> from) || !(in >> to) || from < 0 || to < from) return "unknown";
        for (long s = from; s < to; ++s) f.unreadable.insert(lsn_t(s));
        return "ok";
    }
    if (verb == "status") {
        struct Named {
            const char* name;
            int status;
            int error;
        } const states[] = {{"disc", CDS_DISC_OK, 0}, {"open", CDS_TRAY_OPEN, 0}, {"none", CDS_NO_DISC, 0},
                            {"gone", -1, ENOENT}, {"denied", -1, EACCES}};
        for (const Named& s : states)
            if (what == s.name) {
                f.status = s.status;
                f.error = s.error;
                // A disc put in is a new disc to the kernel.
                f.changed = s.status == CDS_DISC_OK;
                return "ok";
            }
        return "unknown";
    }
    if (verb == "mode" && (what == "audio" || what == "blank")) {
        f.mode = what == "audio" ? CDIO_DISC_MODE_CD_DA : CDIO_DISC_MODE_NO_INFO;
        return "ok";
    }
    if (verb == "session") {
        long start = 0;
        if (what == "unknown") f.lastSession.reset();
        else if (std::istringstream(what) >> start && start >= 0) f.lastSession = lsn_t(start);
        else return "unknown";
        return "ok";
    }
    if (verb == "toc" && (what == "ok" || what == "fail")) {
        f.tocFails = what == "fail";
        return "ok";
    }
    return "unknown";
}

}  // namespace

bool serveControl(const std::string& path, std::shared_ptr<Faults> faults) {
    auto listener = std::make_shared<cdd::UniqueFd>();
    if (!cdd::listenAt(path, *listener)) return false;
    // accept4 must block: on a non-blocking listener it would fail with EAGAIN while no client
    // waits, and the loop below would end on that.
    int flags = ::fcntl(listener->get(), F_GETFL);
    ::fcntl(listener->get(), F_SETFL, flags & ~O_NONBLOCK);
    // The detached threads outlive this call, so they share ownership of what they use.
    std::thread([listener, faults] {
        for (;;) {
            int fd = ::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            std::thread([fd, faults] {
                cdd::UniqueFd conn(fd);
                for (std::string line; readLine(conn.get(), line);)
                    if (!writeLine(conn.get(), carryOut(*faults, line))) break;
            }).detach();
        }
    }).detach();
    return true;
}

bool Control::connect(const std::string& path) { return bool(cdd::connectTo(path, fd_)); }

std::string Control::say(const std::string& command) {
    std::string answer;
    if (!fd_ || !writeLine(fd_.get(), command) || !readLine(fd_.get(), answer)) return "";
    return answer;
}

}  // namespace korva::faults
